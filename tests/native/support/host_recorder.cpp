#include "tests/native/support/host_recorder.h"

#include <cstdio>
#include <stdexcept>

#include "hostlink/kelapi.h"

namespace testsupport {

namespace {
HostRecorder* current = nullptr;

void Record(const char* name, std::string arg = {}) { current->calls.push_back({name, std::move(arg)}); }

std::int32_t SetTimeout(std::int32_t t) {
    Record("kelAPIsetTimeout", std::to_string(t));
    return 0;
}
std::int32_t FindKel() {
    Record("kelFindKel");
    return current->findKelResult;
}
std::int32_t ApiVersion(const char** text, std::int32_t* number) {
    Record("kelGetApiVersion");
    *text = current->apiVersion;
    *number = 0;
    return 0;
}
std::int32_t KelVersion(const char** text, std::int32_t* number) {
    Record("kelGetKelVersion");
    *text = current->kelVersion;
    *number = 0;
    return 0;
}
std::int32_t DepthOn() {
    Record("kelDepthOn");
    return 0;
}
std::int32_t DepthOff() {
    Record("kelDepthOff");
    return 0;
}
std::int32_t SetDepth(double metres) {
    Record("kelSetDepth", FormatArg(metres));
    current->depths.push_back(metres);
    if (current->throwOnSetDepth) throw std::runtime_error("host failed");
    return 0;
}
}  // namespace

std::string FormatArg(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

HostRecorder::HostRecorder() {
    current = this;
    hostlink::Kel = {SetTimeout, FindKel, ApiVersion, KelVersion, DepthOn, DepthOff, SetDepth};
}

HostRecorder::~HostRecorder() {
    hostlink::Kel = {};
    current = nullptr;
}

}  // namespace testsupport
