// uiprobe: drives and inspects another process's windows through standard
// Win32 messages only, for the end-to-end tests under Wine.
//
// Output is line based. Texts are escaped so that one value stays on one
// line: backslash, CR, LF and TAB become \\, \r, \n and \t.
// Exit codes: 0 done, 1 window or control not found / timed out,
// 2 usage error, 3 the target did not answer.

#include <windows.h>
#include <commctrl.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "framework/win32/WinHandles.h"

namespace {

constexpr DWORD kFindMs = 3000;   // grace for commands that expect the window to exist
constexpr DWORD kWaitMs = 10000;  // default for the wait-* commands
constexpr UINT kAnswerMs = 2000;  // a target busier than this counts as hung
constexpr DWORD kPollMs = 50;

using namespace vcl::win32;

enum Exit { kOk = 0, kNotFound = 1, kUsage = 2, kNoAnswer = 3 };

std::string utf8(const std::wstring& w) {
    if (w.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

std::string escaped(const std::wstring& w) {
    std::string out;
    for (char c : utf8(w)) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
    return out;
}

void line(const std::string& s) {
    std::fwrite(s.data(), 1, s.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string hex(uintptr_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%lx", static_cast<unsigned long>(v));
    return buf;
}

std::string rectText(const RECT& r, char sep) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "%ld%c%ld%c%ld%c%ld", r.left, sep, r.top, sep, r.right, sep, r.bottom);
    return buf;
}

std::wstring className(HWND w) {
    wchar_t buf[256];
    int n = GetClassNameW(w, buf, 256);
    return std::wstring(buf, n > 0 ? size_t(n) : 0);
}

std::wstring caption(HWND w) {
    wchar_t buf[1024];
    int n = GetWindowTextW(w, buf, 1024);
    return std::wstring(buf, n > 0 ? size_t(n) : 0);
}

// WM_GETTEXT is marshalled across processes for standard controls; the
// time-out keeps a hung target from hanging the probe.
bool controlText(HWND w, std::wstring& text) {
    DWORD_PTR len = 0;
    if (!SendMessageTimeoutW(w, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &len)) return false;
    std::vector<wchar_t> buf(len + 2);
    DWORD_PTR got = 0;
    if (!SendMessageTimeoutW(w, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()), SMTO_ABORTIFHUNG,
                             kAnswerMs, &got))
        return false;
    text.assign(buf.data(), got < buf.size() ? size_t(got) : buf.size() - 1);
    return true;
}

struct TopSearch {
    std::wstring cls;
    std::wstring title;
    HWND found;
    HWND hidden;
};

BOOL CALLBACK matchTop(HWND w, LPARAM p) {
    auto* s = reinterpret_cast<TopSearch*>(p);
    if (className(w) != s->cls) return TRUE;
    if (!s->title.empty() && caption(w).find(s->title) == std::wstring::npos) return TRUE;
    if (IsWindowVisible(w)) {
        s->found = w;
        return FALSE;
    }
    if (!s->hidden) s->hidden = w;
    return TRUE;
}

// A visible window is preferred; a hidden one only where visibility is not asked for.
HWND findTop(const std::wstring& cls, const std::wstring& title, bool visibleOnly) {
    TopSearch s{cls, title, nullptr, nullptr};
    EnumWindows(matchTop, reinterpret_cast<LPARAM>(&s));
    if (s.found) return s.found;
    return visibleOnly ? nullptr : s.hidden;
}

HWND waitTop(const std::wstring& cls, const std::wstring& title, bool visibleOnly, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    for (;;) {
        if (HWND w = findTop(cls, title, visibleOnly)) return w;
        if (GetTickCount() - start >= timeoutMs) return nullptr;
        Sleep(kPollMs);
    }
}

struct IdSearch {
    int id;
    HWND found;
};

BOOL CALLBACK matchId(HWND w, LPARAM p) {
    auto* s = reinterpret_cast<IdSearch*>(p);
    if (GetDlgCtrlID(w) == s->id) {
        s->found = w;
        return FALSE;
    }
    return TRUE;
}

// Controls sit on pages and panels, so the ID is searched among all descendants.
HWND findControl(HWND top, int id) {
    IdSearch s{id, nullptr};
    EnumChildWindows(top, matchId, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

bool parseInt(const wchar_t* s, long& v) {
    wchar_t* end = nullptr;
    v = std::wcstol(s, &end, 0);
    return end != s && *end == L'\0';
}

// ---- commands ---------------------------------------------------------

struct Args {
    std::vector<std::wstring> v;
    size_t size() const { return v.size(); }
    const std::wstring& operator[](size_t i) const { return v[i]; }
    DWORD timeout(size_t i, DWORD def) const {
        long t = 0;
        return i < v.size() && parseInt(v[i].c_str(), t) && t >= 0 ? DWORD(t) : def;
    }
};

int notFound(const std::wstring& what) {
    std::fprintf(stderr, "uiprobe: not found: %s\n", utf8(what).c_str());
    return kNotFound;
}

// Until the program that owns w has run out of input to handle (the
// system's "input idle", set when its first thread's loop finds its queue
// empty) and has then answered two messages: a loop that puts up changed
// texts when it runs dry, as the program under test does, may answer the
// first in its look for messages just before that. Idle stays set through
// work that follows without a wait, and a handler that calls another process
// answers messages meanwhile: this is how a person would look, not a promise,
// and a test that reads what such work changed waits for the change.
bool settled(HWND w, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    auto left = [&] {
        const DWORD spent = GetTickCount() - start;
        return timeoutMs > spent ? timeoutMs - spent : 1;
    };
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    const UniqueKernelHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid));
    if (!process.Valid()) return false;
    bool idle = WaitForInputIdle(process.Get(), timeoutMs) == 0;
    DWORD_PTR ignored = 0;
    for (int i = 0; idle && i < 2; ++i) idle = SendMessageTimeoutW(w, WM_NULL, 0, 0, SMTO_NORMAL, left(), &ignored);
    return idle;
}

int waitIdle(HWND w, DWORD timeoutMs) {
    if (settled(w, timeoutMs)) return kOk;
    std::fprintf(stderr, "uiprobe: the program of %s did not wait for input within %lu ms\n",
                 utf8(className(w)).c_str(), static_cast<unsigned long>(timeoutMs));
    return kNoAnswer;
}

// A window whose state is read: as a person would see it once the program
// has handled what it had, or as it is when the program stays busy.
HWND readTop(const std::wstring& cls) {
    HWND w = waitTop(cls, L"", false, kFindMs);
    if (w) settled(w, kAnswerMs);
    return w;
}

int cmdWaitWindow(const Args& a) {
    std::wstring title = a.size() > 1 ? a[1] : L"";
    const DWORD start = GetTickCount();
    const DWORD timeoutMs = a.timeout(2, kWaitMs);
    HWND w = waitTop(a[0], title, true, timeoutMs);
    if (!w) return notFound(a[0] + L" " + title);
    const DWORD spent = GetTickCount() - start;
    if (int idle = waitIdle(w, timeoutMs > spent ? timeoutMs - spent : 0); idle != kOk) return idle;
    line(hex(reinterpret_cast<uintptr_t>(w)));
    return kOk;
}

int cmdWaitGone(const Args& a) {
    DWORD start = GetTickCount();
    DWORD timeoutMs = a.timeout(1, kWaitMs);
    while (findTop(a[0], L"", false)) {
        if (GetTickCount() - start >= timeoutMs) {
            std::fprintf(stderr, "uiprobe: still there: %s\n", utf8(a[0]).c_str());
            return kNotFound;
        }
        Sleep(kPollMs);
    }
    return kOk;
}

int cmdCaption(const Args& a) {
    HWND w = readTop(a[0]);
    if (!w) return notFound(a[0]);
    line(escaped(caption(w)));
    return kOk;
}

int cmdRect(const Args& a) {
    HWND w = readTop(a[0]);
    if (!w) return notFound(a[0]);
    RECT r{};
    GetWindowRect(w, &r);
    line(rectText(r, ' '));
    return kOk;
}

// The window region in window coordinates: "none" when the window has none,
// else its kind (simple or complex) and bounding box.
int cmdRegion(const Args& a) {
    HWND w = readTop(a[0]);
    if (!w) return notFound(a[0]);
    UniqueRegion region(CreateRectRgn(0, 0, 0, 0));
    const int kind = GetWindowRgn(w, static_cast<HRGN>(region.Get()));
    if (kind == ERROR) {
        line("none");
        return kOk;
    }
    RECT box{};
    GetRgnBox(static_cast<HRGN>(region.Get()), &box);
    line(std::string(kind == SIMPLEREGION    ? "simple "
                     : kind == COMPLEXREGION ? "complex "
                                             : "empty ") +
         rectText(box, ' '));
    return kOk;
}

// The caption metrics, one "NAME value" a line.
int cmdMetrics(const Args&) {
    const std::pair<const char*, int> metrics[] = {
        {"SM_CXFRAME", SM_CXFRAME},       {"SM_CYFRAME", SM_CYFRAME}, {"SM_CXDLGFRAME", SM_CXDLGFRAME},
        {"SM_CYDLGFRAME", SM_CYDLGFRAME}, {"SM_CXSIZE", SM_CXSIZE},   {"SM_CYSIZE", SM_CYSIZE},
        {"SM_CYCAPTION", SM_CYCAPTION},
    };
    for (const auto& [name, index] : metrics) line(std::string(name) + " " + std::to_string(GetSystemMetrics(index)));
    return kOk;
}

// Samples one pixel of the window, in window coordinates, `count` times
// `interval` ms apart: one "RRGGBB" a line, "-" where the pixel could not be
// read.
int cmdPixels(const Args& a) {
    long x = 0, y = 0, count = 0, interval = 0;
    if (!parseInt(a[1].c_str(), x) || !parseInt(a[2].c_str(), y) || !parseInt(a[3].c_str(), count) ||
        !parseInt(a[4].c_str(), interval) || count < 1 || interval < 0)
        return kUsage;
    HWND w = waitTop(a[0], L"", false, kFindMs);
    if (!w) return notFound(a[0]);
    std::string out;
    for (long i = 0; i < count; ++i) {
        if (i > 0) Sleep(DWORD(interval));
        WindowDC dc(w, WindowDC::WholeWindow);
        const COLORREF c = dc.Get() ? GetPixel(dc.Get(), int(x), int(y)) : CLR_INVALID;
        char text[8] = "-";
        if (c != CLR_INVALID)
            std::snprintf(text, sizeof text, "%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
        out += text;
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    return kOk;
}

struct Counter {
    std::wstring cls;
    int count;
};

BOOL CALLBACK countTop(HWND w, LPARAM p) {
    auto* c = reinterpret_cast<Counter*>(p);
    if (className(w) == c->cls) ++c->count;
    return TRUE;
}

// Hidden windows count too: "was a window ever created" is the question.
int cmdCount(const Args& a) {
    Counter c{a[0], 0};
    EnumWindows(countTop, reinterpret_cast<LPARAM>(&c));
    line(std::to_string(c.count));
    return kOk;
}

int cmdMove(const Args& a) {
    long x = 0, y = 0;
    if (!parseInt(a[1].c_str(), x) || !parseInt(a[2].c_str(), y)) return kUsage;
    HWND w = waitTop(a[0], L"", false, kFindMs);
    if (!w) return notFound(a[0]);
    return SetWindowPos(w, nullptr, int(x), int(y), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE) ? kOk : kNoAnswer;
}

int cmdResize(const Args& a) {
    long width = 0, height = 0;
    if (!parseInt(a[1].c_str(), width) || !parseInt(a[2].c_str(), height) || width < 0 || height < 0) return kUsage;
    HWND w = waitTop(a[0], L"", false, kFindMs);
    if (!w) return notFound(a[0]);
    return SetWindowPos(w, nullptr, 0, 0, int(width), int(height), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE)
               ? kOk
               : kNoAnswer;
}

int cmdInfo(const Args& a) {
    HWND w = readTop(a[0]);
    if (!w) return notFound(a[0]);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    RECT r{}, c{};
    GetWindowRect(w, &r);
    GetClientRect(w, &c);
    LONG ex = GetWindowLongW(w, GWL_EXSTYLE);
    line("hwnd " + hex(reinterpret_cast<uintptr_t>(w)));
    line("pid " + std::to_string(pid));
    line("style " + hex(DWORD(GetWindowLongW(w, GWL_STYLE))));
    line("exstyle " + hex(DWORD(ex)));
    line(std::string("topmost ") + ((ex & WS_EX_TOPMOST) ? "1" : "0"));
    line(std::string("visible ") + (IsWindowVisible(w) ? "1" : "0"));
    line("rect " + rectText(r, ' '));
    line("client " + std::to_string(c.right - c.left) + " " + std::to_string(c.bottom - c.top));
    line("caption " + escaped(caption(w)));
    return kOk;
}

int withControl(const Args& a, HWND& ctl) {
    long id = 0;
    if (!parseInt(a[1].c_str(), id)) return kUsage;
    HWND w = waitTop(a[0], L"", false, kFindMs);
    if (!w) return notFound(a[0]);
    ctl = findControl(w, int(id));
    if (!ctl) return notFound(a[0] + L" #" + a[1]);
    return kOk;
}

int cmdText(const Args& a) {
    HWND ctl = nullptr;
    if (int rc = withControl(a, ctl)) return rc;
    settled(ctl, kAnswerMs);
    std::wstring text;
    if (!controlText(ctl, text)) return kNoAnswer;
    line(escaped(text));
    return kOk;
}

// Screen coordinates, so that a test can click the control with real mouse input.
int cmdControlRect(const Args& a) {
    HWND ctl = nullptr;
    if (int rc = withControl(a, ctl)) return rc;
    RECT r{};
    if (!GetWindowRect(ctl, &r)) return kNoAnswer;
    line(rectText(r, ' '));
    return kOk;
}

int cmdWaitText(const Args& a) {
    HWND ctl = nullptr;
    if (int rc = withControl(a, ctl)) return rc;
    DWORD start = GetTickCount();
    DWORD timeoutMs = a.timeout(3, kWaitMs);
    std::wstring text;
    for (;;) {
        if (controlText(ctl, text) && text.find(a[2]) != std::wstring::npos) break;
        if (GetTickCount() - start >= timeoutMs) {
            std::fprintf(stderr, "uiprobe: text never contained it; last: %s\n", escaped(text).c_str());
            return kNotFound;
        }
        Sleep(kPollMs);
    }
    line(escaped(text));
    return kOk;
}

int sendText(HWND w, const std::wstring& text) {
    DWORD_PTR res = 0;
    if (!SendMessageTimeoutW(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, kAnswerMs,
                             &res))
        return kNoAnswer;
    return kOk;
}

int cmdSetText(const Args& a) {
    HWND ctl = nullptr;
    if (int rc = withControl(a, ctl)) return rc;
    return sendText(ctl, a[2]);
}

// The title as the program itself sets it: WM_SETTEXT to the top-level window.
int cmdSetCaption(const Args& a) {
    HWND w = waitTop(a[0], L"", false, kFindMs);
    if (!w) return notFound(a[0]);
    return sendText(w, a[1]);
}

// A plain integer answer, so it needs no marshalling across processes.
int cmdLimitText(const Args& a) {
    HWND ctl = nullptr;
    if (int rc = withControl(a, ctl)) return rc;
    DWORD_PTR limit = 0;
    if (!SendMessageTimeoutW(ctl, EM_GETLIMITTEXT, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &limit)) return kNoAnswer;
    line(std::to_string(static_cast<unsigned long>(limit)));
    return kOk;
}

// The items of a combo box's list, one a line. The system marshals the
// item texts of its own combo boxes across processes.
int cmdComboItems(const Args& a) {
    HWND ctl = nullptr;
    if (int rc = withControl(a, ctl)) return rc;
    DWORD_PTR count = 0;
    if (!SendMessageTimeoutW(ctl, CB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &count) || LRESULT(count) == CB_ERR)
        return kNoAnswer;
    for (WPARAM i = 0; i < count; ++i) {
        DWORD_PTR length = 0, got = 0;
        if (!SendMessageTimeoutW(ctl, CB_GETLBTEXTLEN, i, 0, SMTO_ABORTIFHUNG, kAnswerMs, &length) ||
            LRESULT(length) == CB_ERR)
            return kNoAnswer;
        std::vector<wchar_t> buf(length + 1);
        if (!SendMessageTimeoutW(ctl, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buf.data()), SMTO_ABORTIFHUNG,
                                 kAnswerMs, &got) ||
            LRESULT(got) == CB_ERR)
            return kNoAnswer;
        line(escaped(std::wstring(buf.data(), std::min<size_t>(got, length))));
    }
    return kOk;
}

// Where a click picks an item of a combo box's open list: the middle of the
// item, in screen coordinates. Only numbers are asked, so nothing needs
// marshalling.
int cmdComboItemPoint(const Args& a) {
    long index = 0;
    if (!parseInt(a[2].c_str(), index) || index < 0) return kUsage;
    HWND ctl = nullptr;
    if (int rc = withControl(a, ctl)) return rc;
    DWORD_PTR dropped = 0;
    if (!SendMessageTimeoutW(ctl, CB_GETDROPPEDSTATE, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &dropped)) return kNoAnswer;
    HWND list = dropped ? waitTop(L"ComboLBox", L"", true, kFindMs) : nullptr;
    if (!list) return notFound(L"the open list of #" + a[1]);
    DWORD_PTR top = 0, height = 0;
    if (!SendMessageTimeoutW(list, LB_GETTOPINDEX, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &top) ||
        !SendMessageTimeoutW(list, LB_GETITEMHEIGHT, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &height))
        return kNoAnswer;
    RECT client{};
    GetClientRect(list, &client);
    POINT point{client.right / 2, int((index - long(top)) * long(height) + long(height) / 2)};
    if (point.y < 0 || point.y >= client.bottom) return notFound(L"item " + a[2] + L" in view");
    ClientToScreen(list, &point);
    line(std::to_string(point.x) + " " + std::to_string(point.y));
    return kOk;
}

// Posted, not sent: a click handler may open a modal box and would otherwise
// keep the probe waiting until somebody closes it.
int cmdClick(const Args& a) {
    HWND ctl = nullptr;
    if (int rc = withControl(a, ctl)) return rc;
    return PostMessageW(ctl, BM_CLICK, 0, 0) ? kOk : kNoAnswer;
}

// A tab control tells its parent about a new page only when the user changes
// it; TCM_SETCURSEL does not notify, so the arrow keys are sent instead.
int cmdSelectTab(const Args& a) {
    HWND tabs = nullptr;
    if (int rc = withControl(a, tabs)) return rc;
    long want = 0;
    if (!parseInt(a[2].c_str(), want)) return kUsage;
    for (int step = 0; step < 64; ++step) {
        DWORD_PTR current = 0;
        if (!SendMessageTimeoutW(tabs, TCM_GETCURSEL, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &current)) return kNoAnswer;
        if (long(current) == want) return kOk;
        WPARAM key = long(current) < want ? VK_RIGHT : VK_LEFT;
        DWORD_PTR ignored = 0;
        if (!SendMessageTimeoutW(tabs, WM_KEYDOWN, key, 0, SMTO_ABORTIFHUNG, kAnswerMs, &ignored)) return kNoAnswer;
    }
    std::fprintf(stderr, "uiprobe: page %ld could not be selected\n", want);
    return kNotFound;
}

// Sends one message to the window and says what its thread then has
// captured: "capture 1" when the mouse is captured by that window.
int cmdSend(const Args& a) {
    long message = 0, wParam = 0, lParam = 0;
    if (!parseInt(a[1].c_str(), message) || !parseInt(a[2].c_str(), wParam) || !parseInt(a[3].c_str(), lParam))
        return kUsage;
    HWND w = waitTop(a[0], L"", false, kFindMs);
    if (!w) return notFound(a[0]);
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(w, UINT(message), WPARAM(wParam), LPARAM(lParam), SMTO_ABORTIFHUNG, kAnswerMs, &result))
        return kNoAnswer;
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    const bool captured = GetGUIThreadInfo(GetWindowThreadProcessId(w, nullptr), &thread) && thread.hwndCapture == w;
    line(std::string("capture ") + (captured ? "1" : "0"));
    return kOk;
}

int cmdClose(const Args& a) {
    HWND w = waitTop(a[0], L"", false, kFindMs);
    if (!w) return notFound(a[0]);
    return PostMessageW(w, WM_CLOSE, 0, 0) ? kOk : kNoAnswer;
}

void listChildren(HWND parent, int depth) {
    int index = 0;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT), ++index) {
        RECT r{};
        GetWindowRect(c, &r);
        RECT local = r;
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&local), 2);
        LONG style = GetWindowLongW(c, GWL_STYLE);
        std::wstring text;
        bool answered = controlText(c, text);
        std::string s = "id=" + std::to_string(GetDlgCtrlID(c));
        s += "\tparent=" + std::to_string(depth == 0 ? 0 : GetDlgCtrlID(parent));
        s += "\tdepth=" + std::to_string(depth);
        s += "\torder=" + std::to_string(index);
        s += "\tclass=" + escaped(className(c));
        s += std::string("\tvisible=") + (IsWindowVisible(c) ? "1" : "0");
        s += std::string("\tenabled=") + (IsWindowEnabled(c) ? "1" : "0");
        s += std::string("\ttabstop=") + ((style & WS_TABSTOP) ? "1" : "0");
        s += "\tstyle=" + hex(DWORD(style));
        s += "\trect=" + rectText(r, ',');
        s += "\tpos=" + std::to_string(local.left) + "," + std::to_string(local.top) + "," +
             std::to_string(r.right - r.left) + "," + std::to_string(r.bottom - r.top);
        RECT client{};
        GetClientRect(c, &client);
        s += "\tclient=" + std::to_string(client.right) + "," + std::to_string(client.bottom);
        s += "\ttext=" + (answered ? escaped(text) : std::string("\\?"));
        line(s);
        listChildren(c, depth + 1);
    }
}

int cmdChildren(const Args& a) {
    HWND w = readTop(a[0]);
    if (!w) return notFound(a[0]);
    listChildren(w, 0);
    return kOk;
}

// ---- text, modules and resources ------------------------------------------

// The size a text takes in a font of the given character height: one line,
// or wrapped at `wrap` pixels when that is not 0 (DrawText's measure).
int cmdTextExtent(const Args& a) {
    long height = 0, wrap = 0;
    if (!parseInt(a[1].c_str(), height) || !parseInt(a[2].c_str(), wrap) || height <= 0 || wrap < 0) return kUsage;
    WindowDC screen(nullptr);
    UniqueFont font(CreateFontW(-int(height), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                a[0].c_str()));
    if (!font.Get()) return kNoAnswer;
    SelectedObject sel(screen.Get(), font.Get());
    RECT r{0, 0, int(wrap), 0};
    const UINT flags = DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | (wrap ? DT_WORDBREAK : DT_SINGLELINE);
    DrawTextW(screen.Get(), a[3].c_str(), int(a[3].size()), &r, flags);
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen.Get(), &metrics);
    line(std::to_string(r.right) + " " + std::to_string(r.bottom) + " " + std::to_string(metrics.tmHeight));
    return kOk;
}

std::string fixedVersion(const std::wstring& path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    std::vector<char> data(size);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!size || !GetFileVersionInfoW(path.c_str(), 0, size, data.data()) ||
        !VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || !fixed)
        return "-";
    return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
           std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionLS));
}

// The modules loaded in the process of a window: path and file version, one a line.
int cmdModules(const Args& a) {
    HWND w = waitTop(a[0], L"", false, kFindMs);
    if (!w) return notFound(a[0]);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    const UniqueKernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid));
    if (!snapshot.Valid()) return kNoAnswer;
    MODULEENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Module32FirstW(snapshot.Get(), &entry); more; more = Module32NextW(snapshot.Get(), &entry))
        line(escaped(entry.szExePath) + "\t" + fixedVersion(entry.szExePath));
    return kOk;
}

// The system's handle table (Wine's GetProcessHandleCount answers 0 for
// every process; this table it fills in).
struct SystemHandleEntry {
    ULONG ownerPid;
    BYTE objectType;
    BYTE flags;
    USHORT value;
    PVOID object;
    ULONG access;
};
struct SystemHandles {
    ULONG count;
    SystemHandleEntry entries[1];
};
constexpr ULONG kSystemHandleInformation = 16;
constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);
using QuerySystemInformation = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);

// Handles the process holds, or -1 when the table cannot be read.
long HandlesOf(DWORD pid) {
    const auto query = reinterpret_cast<QuerySystemInformation>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (!query) return -1;
    std::vector<unsigned char> buffer(1 << 16);
    for (;;) {
        ULONG needed = 0;
        const LONG status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
        if (status == kInfoLengthMismatch) {
            buffer.resize(std::max<std::size_t>(buffer.size() * 2, needed));
            continue;
        }
        if (status < 0) return -1;
        break;
    }
    const auto* table = reinterpret_cast<const SystemHandles*>(buffer.data());
    long count = 0;
    for (ULONG i = 0; i < table->count; ++i)
        if (table->entries[i].ownerPid == pid) ++count;
    return count;
}

// What the process of a window holds: handles, threads and memory (private
// bytes and working set, in KiB), for the long-run measurements.
int cmdProcessStats(const Args& a) {
    HWND w = waitTop(a[0], L"", false, kFindMs);
    if (!w) return notFound(a[0]);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    const UniqueKernelHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
    if (!process.Valid()) return kNoAnswer;
    const long handles = HandlesOf(pid);
    const BOOL haveHandles = handles >= 0;
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    const BOOL haveMemory = GetProcessMemoryInfo(process.Get(), &memory, sizeof memory);
    if (!haveHandles || !haveMemory) return kNoAnswer;
    DWORD threads = 0;
    const UniqueKernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot.Valid()) return kNoAnswer;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot.Get(), &entry); more; more = Thread32Next(snapshot.Get(), &entry))
        if (entry.th32OwnerProcessID == pid) ++threads;
    line("handles " + std::to_string(handles) + " threads " + std::to_string(threads) + " private_kib " +
         std::to_string(memory.PagefileUsage / 1024) + " working_set_kib " +
         std::to_string(memory.WorkingSetSize / 1024));
    return kOk;
}

struct GroupIconEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};

// What an executable file carries: its version strings, its fixed version,
// its manifest (escaped, on one line) and the sizes of its main icon.
int cmdResources(const Args& a) {
    const std::wstring& path = a[0];
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    std::vector<char> data(size);
    if (!size || !GetFileVersionInfoW(path.c_str(), 0, size, data.data())) return notFound(path + L" version");
    struct Translation {
        WORD language, codePage;
    }* translation = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length) ||
        length < sizeof *translation)
        return notFound(path + L" translation");
    wchar_t block[64];
    std::swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\", translation->language, translation->codePage);
    for (const wchar_t* name : {L"FileDescription", L"FileVersion", L"InternalName", L"OriginalFilename",
                                L"ProductName", L"ProductVersion"}) {
        wchar_t* value = nullptr;
        if (VerQueryValueW(data.data(), (std::wstring(block) + name).c_str(), reinterpret_cast<void**>(&value),
                           &length) &&
            value)
            line(utf8(name) + " " + escaped(value));
    }
    line("Fixed " + fixedVersion(path));

    const vcl::win32::LoadedModule loaded(LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    const HMODULE module = loaded.Get();
    if (!module) return notFound(path);
    if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST)) {
        const char* text = static_cast<const char*>(LockResource(LoadResource(module, found)));
        std::string manifest(text ? text : "", text ? SizeofResource(module, found) : 0);
        line("manifest " + escaped(std::wstring(manifest.begin(), manifest.end())));
    }
    if (HRSRC found = FindResourceW(module, L"MAINICON", RT_GROUP_ICON)) {
        const auto* group = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
        std::string sizes = "icon";
        const WORD count = group ? *reinterpret_cast<const WORD*>(group + 4) : 0;
        for (WORD i = 0; i < count; ++i) {
            GroupIconEntry entry{};
            std::memcpy(&entry, group + 6 + i * 14, 14);
            sizes += " " + std::to_string(entry.width ? entry.width : 256);
        }
        line(sizes);
    }
    return kOk;
}

// ---- message boxes ------------------------------------------------------

struct BoxParts {
    std::vector<std::wstring> texts;
    HWND icon = nullptr;
    HWND ok = nullptr;
    std::vector<std::pair<int, std::wstring>> buttons;
};

BOOL CALLBACK collectBox(HWND w, LPARAM p) {
    auto* parts = reinterpret_cast<BoxParts*>(p);
    std::wstring cls = className(w);
    LONG style = GetWindowLongW(w, GWL_STYLE);
    std::wstring text;
    if (_wcsicmp(cls.c_str(), L"Static") == 0) {
        if ((style & SS_TYPEMASK) == SS_ICON) {
            // A box without an icon may still carry an empty icon control.
            DWORD_PTR icon = 0;
            if (SendMessageTimeoutW(w, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &icon) && icon &&
                IsWindowVisible(w))
                parts->icon = w;
        } else if (controlText(w, text) && !text.empty()) {
            parts->texts.push_back(text);
        }
    } else if (_wcsicmp(cls.c_str(), L"Button") == 0) {
        controlText(w, text);
        int id = GetDlgCtrlID(w);
        parts->buttons.emplace_back(id, text);
        if (id == IDOK) parts->ok = w;
    }
    return TRUE;
}

// The icon's kind is told by its colour on screen, as an icon handle cannot be
// read from another process: red is the error icon, yellow the warning, blue
// the information (and question) icon.
std::string iconKind(HWND icon) {
    RECT r{};
    GetWindowRect(icon, &r);
    int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return "present";
    WindowDC screen(nullptr);
    MemoryDC mem(screen.Get());
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    UniqueBitmap dib(CreateDIBSection(screen.Get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dib.Get() || !bits) return "present";
    {
        SelectedObject sel(mem.Get(), dib.Get());
        BitBlt(mem.Get(), 0, 0, w, h, screen.Get(), r.left, r.top, SRCCOPY);
    }
    GdiFlush();
    int red = 0, yellow = 0, blue = 0;
    auto* px = static_cast<const DWORD*>(bits);
    for (int i = 0; i < w * h; ++i) {
        int b = px[i] & 0xFF, g = (px[i] >> 8) & 0xFF, rd = (px[i] >> 16) & 0xFF;
        if (rd > 150 && g < 110 && b < 110)
            ++red;
        else if (rd > 170 && g > 150 && b < 110)
            ++yellow;
        else if (b > 150 && rd < 120)
            ++blue;
    }
    int least = w * h / 10;
    if (red >= least && red >= yellow && red >= blue) return "error";
    if (yellow >= least && yellow >= blue) return "warning";
    if (blue >= least) return "information";
    return "present";
}

int cmdMsgbox(const Args& a) {
    DWORD timeoutMs = a.timeout(0, kWaitMs);
    bool press = !(a.size() > 1 && a[1] == L"keep");
    DWORD start = GetTickCount();
    HWND box = waitTop(L"#32770", L"", true, timeoutMs);
    if (!box) return notFound(L"#32770");
    // A box is read once it has its text and buttons: on a loaded machine its
    // thread may not yet answer when the box is first seen.
    BoxParts parts;
    for (;;) {
        parts = BoxParts{};
        EnumChildWindows(box, collectBox, reinterpret_cast<LPARAM>(&parts));
        if ((!parts.texts.empty() && !parts.buttons.empty()) || !IsWindow(box) || GetTickCount() - start >= timeoutMs)
            break;
        Sleep(kPollMs);
    }
    DWORD pid = 0;
    GetWindowThreadProcessId(box, &pid);
    line("hwnd " + hex(reinterpret_cast<uintptr_t>(box)));
    line("pid " + std::to_string(pid));
    line("caption " + escaped(caption(box)));
    for (const auto& t : parts.texts) line("text " + escaped(t));
    std::string kind = "none";
    if (parts.icon) {
        // The box may not have painted yet when it is first seen.
        for (int i = 0; i < 20; ++i) {
            kind = iconKind(parts.icon);
            if (kind != "present") break;
            Sleep(kPollMs);
        }
    }
    line("icon " + kind);
    for (const auto& [id, text] : parts.buttons) line("button " + std::to_string(id) + " " + escaped(text));
    if (!press) return kOk;
    if (!parts.ok) {
        std::fprintf(stderr, "uiprobe: the box has no OK button\n");
        return kNotFound;
    }
    if (!PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(parts.ok)))
        return kNoAnswer;
    line("pressed OK");
    return kOk;
}

struct Command {
    const wchar_t* name;
    size_t minArgs;
    int (*run)(const Args&);
    const char* usage;
};

const Command kCommands[] = {
    {L"wait-window", 1, cmdWaitWindow,
     "wait-window <class> [title-substring [timeout ms]] (visible, and its program waiting for input)"},
    {L"wait-gone", 1, cmdWaitGone, "wait-gone <class> [timeout ms]"},
    {L"caption", 1, cmdCaption, "caption <class>"},
    {L"rect", 1, cmdRect, "rect <class>                      -> left top right bottom"},
    {L"info", 1, cmdInfo, "info <class>"},
    {L"metrics", 0, cmdMetrics, "metrics                           -> NAME value, caption metrics"},
    {L"pixels", 5, cmdPixels, "pixels <class> <x> <y> <count> <interval ms> -> RRGGBB per sample, window coordinates"},
    {L"region", 1, cmdRegion, "region <class>                    -> none | simple|complex|empty left top right bottom"},
    {L"count", 1, cmdCount, "count <class>                     -> top-level windows, hidden ones too"},
    {L"move", 3, cmdMove, "move <class> <left> <top>"},
    {L"resize", 3, cmdResize, "resize <class> <width> <height>   (outer size; the position stays)"},
    {L"text", 2, cmdText, "text <class> <control id>"},
    {L"wait-text", 3, cmdWaitText, "wait-text <class> <control id> <substring> [timeout ms]"},
    {L"set-text", 3, cmdSetText, "set-text <class> <control id> <text>"},
    {L"set-caption", 2, cmdSetCaption, "set-caption <class> <text>"},
    {L"limit-text", 2, cmdLimitText, "limit-text <class> <control id>   -> EM_GETLIMITTEXT, unsigned decimal"},
    {L"click", 2, cmdClick, "click <class> <control id>"},
    {L"combo-items", 2, cmdComboItems, "combo-items <class> <control id>  -> each item of the list, one a line"},
    {L"combo-item-point", 3, cmdComboItemPoint,
     "combo-item-point <class> <control id> <index> -> x y, screen, of the item in the open list"},
    {L"process-stats", 1, cmdProcessStats, "process-stats <class>  -> handles, threads, private and working set KiB"},
    {L"control-rect", 2, cmdControlRect, "control-rect <class> <control id> -> left top right bottom, screen"},
    {L"select-tab", 3, cmdSelectTab, "select-tab <class> <tab control id> <page index>"},
    {L"send", 4, cmdSend, "send <class> <message> <wParam> <lParam> -> capture 0|1, the window's thread's capture"},
    {L"close", 1, cmdClose, "close <class>"},
    {L"children", 1, cmdChildren, "children <class>"},
    {L"msgbox", 0, cmdMsgbox, "msgbox [timeout ms [keep]]"},
    {L"text-extent", 4, cmdTextExtent, "text-extent <font> <height> <wrap width or 0> <text> -> width height line"},
    {L"modules", 1, cmdModules, "modules <class>                   -> path<TAB>file version, per module"},
    {L"resources", 1, cmdResources, "resources <exe path>              -> version strings, manifest, icon sizes"},
};

int usage() {
    std::fprintf(stderr, "usage: uiprobe <command> ...\n");
    for (const auto& c : kCommands) std::fprintf(stderr, "  uiprobe %s\n", c.usage);
    std::fprintf(stderr, "  uiprobe serve <token>             commands from standard input, one a line\n");
    return kUsage;
}

int dispatch(const std::wstring& name, const Args& args) {
    for (const auto& c : kCommands) {
        if (name != c.name) continue;
        if (args.size() < c.minArgs) return usage();
        return c.run(args);
    }
    return usage();
}

// The inverse of escaped(), on one argument of a serve line.
std::wstring unescaped(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        switch (s[++i]) {
        case 'r':
            out += '\r';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        default:
            out += s[i];
        }
    }
    if (out.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, out.data(), int(out.size()), nullptr, 0);
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, out.data(), int(out.size()), w.data(), n);
    return w;
}

// One process for a whole test run: under Wine, and far more under the
// emulation of 32-bit programs, starting a process costs more than most
// commands. Each line is a command and its arguments, TAB-separated and
// escaped as the output is; after its output comes "<token> <exit code>",
// once what it said on standard error has been written. Ends at the end of
// the input.
int serve(const std::wstring& token) {
    _setmode(_fileno(stdin), _O_BINARY);  // a Ctrl-Z in a text would end a text-mode read
    const std::string done = utf8(token) + " ";
    std::string text;
    for (int c; (c = std::getchar()) != EOF;) {
        if (c != '\n') {
            text += char(c);
            continue;
        }
        std::vector<std::wstring> fields;
        for (size_t at = 0;;) {
            size_t tab = text.find('\t', at);
            fields.push_back(unescaped(text.substr(at, tab == std::string::npos ? tab : tab - at)));
            if (tab == std::string::npos) break;
            at = tab + 1;
        }
        text.clear();
        Args args;
        args.v.assign(fields.begin() + 1, fields.end());
        const int code = dispatch(fields[0], args);
        std::fflush(stderr);
        line(done + std::to_string(code));
    }
    return kOk;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // The programs under test are DPI aware: an unaware probe would see their
    // windows, and the system metrics, scaled back to 96 dots per inch; and
    // it sees the density that held when it started.
    SetProcessDPIAware();
    if (argc < 2) return usage();
    if (argc == 3 && std::wcscmp(argv[1], L"serve") == 0) return serve(argv[2]);
    Args args;
    for (int i = 2; i < argc; ++i) args.v.emplace_back(argv[i]);
    return dispatch(argv[1], args);
}
