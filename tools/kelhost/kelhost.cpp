// kelhost.exe, a stand-in for the Kelmap application: one window that takes
// the commands of the stand-in kelapi.dll (KelapiProtocol.h), shows what it
// received and appends it to kelhost.log beside itself:
//   <microseconds> start | DepthOn | DepthOff | SetDepth <%.17g> |
//                  refused <command> <bytes> | exit
// "/delay:<ms>" on the command line makes it sleep that long before it
// handles each command, as a busy or hung host would.
#include <windows.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "tools/kelapi/KelapiProtocol.h"
#include "tools/kelapi/StandInLog.h"

namespace {

using namespace kelstandin;

constexpr char kHostVersion[] = "3.95.3 (stand-in)";

enum ControlId : int { kStateId = 101, kDepthId, kCountId };
constexpr UINT_PTR kShowTimer = 1;
constexpr UINT kShowDelayMs = 20;
static_assert(kVersionControlId > kCountId);

struct HostState {
    bool depthOn = false;
    bool anyDepth = false;
    double lastDepth = 0;
    unsigned long depthCount = 0;
    DWORD delayMs = 0;
    std::string logPath;
    bool showPending = false;  // the window shows an older state
};

HostState state;

void Log(const std::string& text) { AppendLogLine(state.logPath, MonotonicMicroseconds(), text); }

std::string FormatMetres(double metres) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, metres, std::chars_format::fixed, 2);
    return std::string(buffer, result.ptr) + " m";
}

void ShowState(HWND window) {
    SetDlgItemTextA(window, kStateId, state.depthOn ? "On" : "Off");
    SetDlgItemTextA(window, kDepthId, state.anyDepth ? FormatMetres(state.lastDepth).c_str() : "none");
    SetDlgItemTextA(window, kCountId, std::to_string(state.depthCount).c_str());
}

void AddRow(HWND window, int row, const char* caption, int valueId, const char* value) {
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
    const auto font = reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT));
    const int top = 12 + row * 24;
    HWND label = CreateWindowExA(0, "STATIC", caption, WS_CHILD | WS_VISIBLE, 12, top, 110, 20, window, nullptr,
                                 instance, nullptr);
    HWND field = CreateWindowExA(0, "STATIC", value, WS_CHILD | WS_VISIBLE, 130, top, 160, 20, window,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(valueId)), instance, nullptr);
    SendMessageA(label, WM_SETFONT, font, FALSE);
    SendMessageA(field, WM_SETFONT, font, FALSE);
}

BOOL OnCreate(HWND window) {
    AddRow(window, 0, "Depth function:", kStateId, "");
    AddRow(window, 1, "Last depth:", kDepthId, "");
    AddRow(window, 2, "Depths received:", kCountId, "");
    AddRow(window, 3, "Version:", kVersionControlId, kHostVersion);
    ShowState(window);
    Log("start");
    return TRUE;
}

// TRUE tells the library the command was taken.
LRESULT OnCopyData(HWND window, const COPYDATASTRUCT& data) {
    if (state.delayMs) Sleep(state.delayMs);
    if (data.dwData == kCommandDepthOn && data.cbData == 0) {
        state.depthOn = true;
        Log("DepthOn");
    } else if (data.dwData == kCommandDepthOff && data.cbData == 0) {
        state.depthOn = false;
        Log("DepthOff");
    } else if (data.dwData == kCommandSetDepth && data.cbData == sizeof(double)) {
        std::memcpy(&state.lastDepth, data.lpData, sizeof(double));
        state.anyDepth = true;
        ++state.depthCount;
        Log("SetDepth " + FormatExact(state.lastDepth));
    } else {
        Log("refused " + std::to_string(data.dwData) + ' ' + std::to_string(data.cbData));
        return FALSE;
    }
    // Shown within kShowDelayMs rather than at every depth: a depth at a time
    // would spend the caller's wait on painting.
    if (!std::exchange(state.showPending, true)) SetTimer(window, kShowTimer, kShowDelayMs, nullptr);
    return TRUE;
}

void OnDestroy() {
    Log("exit");
    PostQuitMessage(0);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        return OnCreate(window) ? 0 : -1;
    case WM_COPYDATA:
        return OnCopyData(window, *reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    case WM_TIMER:
        if (wParam != kShowTimer) break;
        KillTimer(window, kShowTimer);
        state.showPending = false;
        ShowState(window);
        return 0;
    case WM_DESTROY:
        OnDestroy();
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

DWORD DelayFromCommandLine(const char* commandLine) {
    const char* option = std::strstr(commandLine, "/delay:");
    return option ? std::strtoul(option + 7, nullptr, 10) : 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show) {
    state.delayMs = DelayFromCommandLine(commandLine);
    state.logPath = PathBesideModule(nullptr, "kelhost.log");

    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kHostWindowClass;
    if (!RegisterClassA(&windowClass)) return 1;

    RECT frame{0, 0, 300, 112};
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    AdjustWindowRect(&frame, style, FALSE);
    HWND window =
        CreateWindowExA(0, kHostWindowClass, kHostWindowTitle, style, CW_USEDEFAULT, CW_USEDEFAULT,
                        frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    if (!window) return 1;
    ShowWindow(window, show);
    UpdateWindow(window);

    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}
