#include "framework/win32/ContainerPeers.h"

#include <commctrl.h>

#include <algorithm>

namespace vcl::win32 {
namespace {

constexpr const char* kPanelClass = "TPanel";
constexpr const char* kTabSheetClass = "TTabSheet";

LRESULT CALLBACK ContainerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

void RegisterContainerClass(const char* name, UINT style) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA existing{};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExA(instance, name, &existing)) return;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = ContainerWndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = name;
    RegisterClassExA(&wc);
}

int PageIndex(const TPageControl& pages, const TTabSheet* sheet) {
    const auto all = pages.Pages();
    auto it = std::find(all.begin(), all.end(), sheet);
    return it == all.end() ? -1 : static_cast<int>(it - all.begin());
}

// First control that Tab would reach inside `container`.
HWND FirstTabStop(HWND container) {
    for (HWND child = GetWindow(container, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const LONG style = GetWindowLongA(child, GWL_STYLE);
        if (!(style & WS_VISIBLE) || (style & WS_DISABLED)) continue;
        if (GetWindowLongA(child, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) {
            if (HWND inner = FirstTabStop(child)) return inner;
        } else if (style & WS_TABSTOP) {
            return child;
        }
    }
    return nullptr;
}

class PanelPeer : public WindowPeer {
public:
    using WindowPeer::WindowPeer;
    // The raised bevel of a panel.
    static void Paint(HDC dc, RECT bounds) { DrawEdge(dc, &bounds, BDR_RAISEDINNER, BF_RECT); }
};

class TabSheetPeer : public WindowPeer {
public:
    TabSheetPeer(TTabSheet& sheet, HWND window) : WindowPeer(sheet, window), sheet_(sheet) {
        if (sheet.Visible()) Select();
    }

    void TextChanged() override {
        WindowPeer::TextChanged();
        const int index = Index();
        if (index < 0) return;
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>(sheet_.Text().c_str());
        SendMessageA(GetParent(Handle()), TCM_SETITEMA, index, reinterpret_cast<LPARAM>(&item));
    }

    // The page control shows a sheet by making it the only visible one.
    void VisibleChanged() override {
        WindowPeer::VisibleChanged();
        if (sheet_.Visible()) Select();
    }

private:
    int Index() const {
        auto* pages = dynamic_cast<TPageControl*>(sheet_.Parent());
        return pages ? PageIndex(*pages, &sheet_) : -1;
    }
    void Select() {
        const int index = Index();
        if (index >= 0) SendMessageA(GetParent(Handle()), TCM_SETCURSEL, index, 0);
    }

    TTabSheet& sheet_;
};

class PageControlPeer : public WindowPeer {
public:
    PageControlPeer(TPageControl& pages, HWND window) : WindowPeer(pages, window), pages_(pages) {
        int index = 0;
        for (TTabSheet* sheet : pages.Pages()) {
            TCITEMA item{};
            item.mask = TCIF_TEXT;
            item.pszText = const_cast<char*>(sheet->Text().c_str());
            SendMessageA(window, TCM_INSERTITEMA, index++, reinterpret_cast<LPARAM>(&item));
        }
        UpdateInsets();
    }

    void BoundsChanged() override {
        WindowPeer::BoundsChanged();
        UpdateInsets();
    }

    bool Notify(const NMHDR& header, LRESULT& result) override {
        if (header.code != TCN_SELCHANGE) return false;
        const int index = static_cast<int>(SendMessageA(Handle(), TCM_GETCURSEL, 0, 0));
        const auto all = pages_.Pages();
        if (index >= 0 && index < static_cast<int>(all.size())) pages_.SetActivePage(all[index]);
        result = 0;
        return true;
    }

    void SelectNext(bool forward) {
        const auto all = pages_.Pages();
        if (all.empty()) return;
        const int count = static_cast<int>(all.size());
        const int current = PageIndex(pages_, pages_.ActivePage());
        const int next = current < 0 ? 0 : (current + (forward ? 1 : count - 1)) % count;
        const bool focusOnTabs = GetFocus() == Handle();
        pages_.SetActivePage(all[next]);
        if (focusOnTabs) return;
        // The focus was on the sheet that is now hidden.
        auto* sheetPeer = dynamic_cast<WindowPeer*>(all[next]->Peer());
        HWND target = sheetPeer ? FirstTabStop(sheetPeer->Handle()) : nullptr;
        FocusDialogControl(target ? target : Handle());
    }

private:
    // The display area below the tabs depends on the font and the tab rows.
    void UpdateInsets() {
        RECT client{};
        GetClientRect(Handle(), &client);
        if (client.right <= 0 || client.bottom <= 0) return;
        RECT display = client;
        SendMessageA(Handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
        const TPageControl::Insets insets{display.left, display.top, client.right - display.right,
                                          client.bottom - display.bottom};
        const auto& old = pages_.DisplayInsets();
        if (insets.Left == old.Left && insets.Top == old.Top && insets.Right == old.Right &&
            insets.Bottom == old.Bottom)
            return;
        pages_.SetDisplayInsets(insets);
        pages_.Realign();
    }

    TPageControl& pages_;
};

LRESULT CALLBACK ContainerWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (RouteParentMessage(window, message, wParam, lParam, result)) return result;
    if (message == WM_PAINT && dynamic_cast<PanelPeer*>(PeerOf(window))) {
        PaintDC dc(window);
        RECT bounds{};
        GetClientRect(window, &bounds);
        PanelPeer::Paint(dc.Get(), bounds);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

std::unique_ptr<WindowPeer> MakeContainerPeer(TWinControl& control, HWND parent, HFONT font) {
    if (auto* pages = dynamic_cast<TPageControl*>(&control)) {
        // A control parent, so that Tab reaches into the sheets (the tab strip
        // itself is then skipped by Tab; Ctrl+Tab and the arrow keys switch pages).
        HWND window = CreateControlWindow(control, parent, WC_TABCONTROLA, WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                                          WS_EX_CONTROLPARENT, font);
        return std::make_unique<PageControlPeer>(*pages, window);
    }
    if (auto* sheet = dynamic_cast<TTabSheet*>(&control)) {
        RegisterContainerClass(kTabSheetClass, 0);
        HWND window = CreateControlWindow(control, parent, kTabSheetClass, WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                                          WS_EX_CONTROLPARENT, font);
        return std::make_unique<TabSheetPeer>(*sheet, window);
    }
    // The bevel is drawn along the edges, so a resize repaints the whole panel.
    RegisterContainerClass(kPanelClass, CS_HREDRAW | CS_VREDRAW);
    HWND window =
        CreateControlWindow(control, parent, kPanelClass, WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT, font);
    return std::make_unique<PanelPeer>(control, window);
}

bool HandlePageKey(const MSG& message) {
    if (message.message != WM_KEYDOWN || message.wParam != VK_TAB || GetKeyState(VK_CONTROL) >= 0) return false;
    for (HWND window = GetFocus(); window; window = GetParent(window)) {
        if (auto* pages = dynamic_cast<PageControlPeer*>(PeerOf(window))) {
            pages->SelectNext(GetKeyState(VK_SHIFT) >= 0);
            return true;
        }
        if (!(GetWindowLongA(window, GWL_STYLE) & WS_CHILD)) break;
    }
    return false;
}

}  // namespace vcl::win32
