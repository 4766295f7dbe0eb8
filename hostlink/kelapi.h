#pragma once
// The operations of kelapi.dll, the API library of the Kelmap chart
// application. All are stdcall with undecorated export names; all are called
// from the main thread only. Version texts belong to the library: callers
// copy them at once and never write or free them.
#include <cstdint>

#if defined(_WIN32)
#define KELAPI_CALL __stdcall
#else
#define KELAPI_CALL
#endif

extern "C" {
using kelAPIsetTimeout_t = std::int32_t(KELAPI_CALL*)(std::int32_t timeout);
// 0 while Kelmap is running, any other value when it is not.
using kelFindKel_t = std::int32_t(KELAPI_CALL*)();
using kelGetApiVersion_t = std::int32_t(KELAPI_CALL*)(const char** text, std::int32_t* number);
using kelGetKelVersion_t = std::int32_t(KELAPI_CALL*)(const char** text, std::int32_t* number);
using kelDepthOn_t = std::int32_t(KELAPI_CALL*)();
using kelDepthOff_t = std::int32_t(KELAPI_CALL*)();
using kelSetDepth_t = std::int32_t(KELAPI_CALL*)(double metres);
}

namespace hostlink {

// One table, bound once at start-up; every entry is set before the form exists.
struct KelApi {
    kelAPIsetTimeout_t kelAPIsetTimeout = nullptr;
    kelFindKel_t kelFindKel = nullptr;
    kelGetApiVersion_t kelGetApiVersion = nullptr;
    kelGetKelVersion_t kelGetKelVersion = nullptr;
    kelDepthOn_t kelDepthOn = nullptr;
    kelDepthOff_t kelDepthOff = nullptr;
    kelSetDepth_t kelSetDepth = nullptr;
};

extern KelApi Kel;

// The host's time-out in the library's own unit, sent ahead of each group of calls.
constexpr std::int32_t kHostTimeout = 200;

}  // namespace hostlink
