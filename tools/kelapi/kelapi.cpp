// Stand-in for kelapi.dll, the API library of Kelmap. It forwards depth on,
// depth off and depth values to the stand-in host kelhost.exe and appends
// every call, with its arguments and result, to kelapi.log beside itself:
//   <microseconds> <operation>[ <argument>] -> <result>[ <version text>]
// Results: 0 done; 1 host not running; 2 host gave no answer within the
// time-out; 3 host refused the command.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "hostlink/kelapi.h"
#include "tools/kelapi/KelapiProtocol.h"
#include "tools/kelapi/StandInLog.h"

extern "C" {
std::int32_t KELAPI_CALL kelAPIsetTimeout(std::int32_t timeout);
std::int32_t KELAPI_CALL kelFindKel();
std::int32_t KELAPI_CALL kelGetApiVersion(const char** text, std::int32_t* number);
std::int32_t KELAPI_CALL kelGetKelVersion(const char** text, std::int32_t* number);
std::int32_t KELAPI_CALL kelDepthOn();
std::int32_t KELAPI_CALL kelDepthOff();
std::int32_t KELAPI_CALL kelSetDepth(double metres);
}

// The exports must have exactly the types the program binds them to.
static_assert(std::is_same_v<decltype(&kelAPIsetTimeout), kelAPIsetTimeout_t>);
static_assert(std::is_same_v<decltype(&kelFindKel), kelFindKel_t>);
static_assert(std::is_same_v<decltype(&kelGetApiVersion), kelGetApiVersion_t>);
static_assert(std::is_same_v<decltype(&kelGetKelVersion), kelGetKelVersion_t>);
static_assert(std::is_same_v<decltype(&kelDepthOn), kelDepthOn_t>);
static_assert(std::is_same_v<decltype(&kelDepthOff), kelDepthOff_t>);
static_assert(std::is_same_v<decltype(&kelSetDepth), kelSetDepth_t>);

namespace {

using namespace kelstandin;

enum Result : std::int32_t { kDone = 0, kNoHost = 1, kNoAnswer = 2, kRefused = 3 };

constexpr char kApiVersion[] = "1.0.0 (stand-in)";
constexpr UINT kSendFlags = SMTO_ABORTIFHUNG | SMTO_BLOCK;

HMODULE thisModule = nullptr;
UINT timeoutMs = 1000;
// Owned by the library: the text handed out stays valid until the next
// kelGetKelVersion or until the library is unloaded.
char kelVersion[128];

const std::string& LogPath() {
    static const std::string path = PathBesideModule(thisModule, "kelapi.log");
    return path;
}

// One log line, stamped when the call began.
class CallRecord {
public:
    explicit CallRecord(const char* operation) : start_(MonotonicMicroseconds()), line_(operation) {}

    void Argument(const std::string& text) {
        line_ += ' ';
        line_ += text;
    }

    std::int32_t Finish(std::int32_t result, const std::string& detail = {}) {
        line_ += " -> ";
        line_ += std::to_string(result);
        if (!detail.empty()) {
            line_ += ' ';
            line_ += detail;
        }
        AppendLogLine(LogPath(), start_, line_);
        return result;
    }

private:
    std::uint64_t start_;
    std::string line_;
};

HWND FindHost() { return FindWindowA(kHostWindowClass, nullptr); }

// The host's window as last found: looking it up for every depth would cost
// more than sending the depth. A window that is gone is looked up again.
HWND knownHost = nullptr;

Result SendCommand(Command command, const void* data, DWORD size) {
    COPYDATASTRUCT message{command, size, const_cast<void*>(data)};
    for (bool fresh = false; !fresh;) {
        fresh = !knownHost;
        if (fresh) knownHost = FindHost();
        if (!knownHost) return kNoHost;
        DWORD_PTR answer = 0;
        SetLastError(ERROR_SUCCESS);
        if (SendMessageTimeoutA(knownHost, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&message), kSendFlags, timeoutMs,
                                &answer))
            return answer ? kDone : kRefused;
        if (GetLastError() != ERROR_INVALID_WINDOW_HANDLE) return kNoAnswer;
        knownHost = nullptr;
    }
    return kNoHost;
}

Result AskHostVersion() {
    const HWND host = FindHost();
    if (!host) return kNoHost;
    const HWND label = GetDlgItem(host, kVersionControlId);
    if (!label) return kRefused;
    char text[sizeof kelVersion] = {};
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutA(label, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), kSendFlags, timeoutMs,
                             &copied)) {
        return kNoAnswer;
    }
    std::memcpy(kelVersion, text, sizeof text);
    return kDone;
}

std::string Quoted(const char* text) { return text ? '"' + std::string(text) + '"' : "null"; }

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        thisModule = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

extern "C" {

std::int32_t KELAPI_CALL kelAPIsetTimeout(std::int32_t timeout) {
    CallRecord call("kelAPIsetTimeout");
    call.Argument(std::to_string(timeout));
    timeoutMs = timeout > 0 ? static_cast<UINT>(timeout) : 0;
    return call.Finish(kDone);
}

std::int32_t KELAPI_CALL kelFindKel() {
    CallRecord call("kelFindKel");
    return call.Finish(FindHost() ? kDone : kNoHost);
}

std::int32_t KELAPI_CALL kelGetApiVersion(const char** text, std::int32_t* number) {
    CallRecord call("kelGetApiVersion");
    if (text) *text = kApiVersion;
    if (number) *number = 0;
    return call.Finish(kDone, Quoted(kApiVersion));
}

std::int32_t KELAPI_CALL kelGetKelVersion(const char** text, std::int32_t* number) {
    CallRecord call("kelGetKelVersion");
    const Result result = AskHostVersion();
    const char* version = result == kDone ? kelVersion : nullptr;
    if (text) *text = version;
    if (number) *number = 0;
    return call.Finish(result, Quoted(version));
}

std::int32_t KELAPI_CALL kelDepthOn() {
    CallRecord call("kelDepthOn");
    return call.Finish(SendCommand(kCommandDepthOn, nullptr, 0));
}

std::int32_t KELAPI_CALL kelDepthOff() {
    CallRecord call("kelDepthOff");
    return call.Finish(SendCommand(kCommandDepthOff, nullptr, 0));
}

std::int32_t KELAPI_CALL kelSetDepth(double metres) {
    CallRecord call("kelSetDepth");
    call.Argument(FormatExact(metres));
    return call.Finish(SendCommand(kCommandSetDepth, &metres, sizeof metres));
}

}  // extern "C"
