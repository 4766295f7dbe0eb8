#pragma once
// A stand-in for the host library that records every call in order.
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct HostCall {
    std::string name;
    std::string arg;  // the argument as text ("200", "3.11"), empty when there is none
    bool operator==(const HostCall&) const = default;
};

class HostRecorder {
public:
    HostRecorder();  // binds the recording functions into hostlink::Kel
    ~HostRecorder();
    HostRecorder(const HostRecorder&) = delete;
    HostRecorder& operator=(const HostRecorder&) = delete;

    std::vector<HostCall> calls;
    std::vector<double> depths;  // every kelSetDepth argument, exactly
    std::int32_t findKelResult = 0;
    const char* apiVersion = "1.0.0";
    const char* kelVersion = "3.95.3";
    bool throwOnSetDepth = false;
};

std::string FormatArg(double value);

}  // namespace testsupport
