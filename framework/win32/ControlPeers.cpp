#include "framework/win32/ControlPeers.h"

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <utility>

#include "framework/Forms.h"
#include "framework/ShownText.h"
#include "framework/win32/ContainerPeers.h"
#include "framework/win32/WindowPeer.h"

namespace vcl::win32 {
namespace {

std::string WindowText(HWND window) {
    std::string text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// An auto-sized label takes the size of its text: the width of one line, or
// the height of the wrapped text at its current width. A wrapped label of a
// fixed size only grows to the height of its text: on a denser screen the
// font's line height may round up past the label's scaled height.
void FitLabel(TLabel& label, HFONT font) {
    if (!label.AutoSize && !label.WordWrap) return;
    WindowDC dc(nullptr);
    SelectedObject selected(dc.Get(), font);
    const std::string& text = label.Text();
    int width = label.Width(), height = 0;
    if (label.WordWrap || text.find('\n') != std::string::npos) {
        RECT bounds{0, 0, label.WordWrap ? label.Width() : 0, 0};
        const UINT wrap = label.WordWrap ? DT_WORDBREAK : 0;
        DrawTextA(dc.Get(), text.c_str(), static_cast<int>(text.size()), &bounds,
                  DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | wrap);
        width = bounds.right;
        height = bounds.bottom;
    } else {
        SIZE extent{};
        GetTextExtentPoint32A(dc.Get(), text.c_str(), static_cast<int>(text.size()), &extent);
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc.Get(), &metrics);
        width = extent.cx;
        height = metrics.tmHeight;
    }
    if (!label.AutoSize) {
        if (height <= label.Height()) return;
        width = label.Width();
    }
    label.FitTo(width, height);
}

// The cue banner takes UTF-16 text; ours is in the ANSI code page. Common
// controls 6 only, which the manifest asks for; older ones ignore it.
void SetCueBanner(HWND edit, UINT message, const std::string& text) {
    const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (length <= 0) return;
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), length);
    // An edit's banner may stay while it has the focus; a combo box's has no such choice.
    SendMessageW(edit, message, message == EM_SETCUEBANNER, reinterpret_cast<LPARAM>(wide.c_str()));
}

class LabelPeer : public WindowPeer {
public:
    LabelPeer(TLabel& label, HWND window, HFONT font) : WindowPeer(label, window), label_(label), font_(font) {}
    void TextChanged() override {
        WindowPeer::TextChanged();
        FitLabel(label_, font_);
    }

private:
    TLabel& label_;
    HFONT font_;
};

class EditPeer : public WindowPeer {
public:
    using WindowPeer::WindowPeer;
    void Command(int code) override {
        if (code == EN_CHANGE && !ShowingText()) Control().TextFromUser(WindowText(Handle()));
    }
};

// An editable drop-down list. Its window is as high as the field and the
// open list together; Windows gives the field the height of its font.
class ComboPeer : public WindowPeer {
public:
    ComboPeer(TComboBox& combo, HWND window, HFONT font)
        : WindowPeer(combo, window),
          combo_(combo),
          font_(font),
          editWatch_(EditOf(window), &WatchEdit, reinterpret_cast<DWORD_PTR>(this)) {
        // Common controls 6 size the open list by this, older ones by the window's height.
        SendMessageA(window, CB_SETMINVISIBLE, static_cast<WPARAM>(combo.DropDownCount), 0);
        BoundsChanged();
        FillList();
        // A combo box makes its edit without the window's text.
        Show();
    }

    void BoundsChanged() override {
        const TRect& r = Control().Bounds();
        const auto itemHeight = static_cast<int>(SendMessageA(Handle(), CB_GETITEMHEIGHT, 0, 0));
        SetWindowPos(Handle(), nullptr, r.Left, r.Top, r.Width, r.Height + combo_.DropDownCount * itemHeight + 2,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    void ItemsChanged() override {
        DWORD start = 0, end = 0;
        SendMessageA(Handle(), CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        SendMessageA(Handle(), CB_RESETCONTENT, 0, 0);
        FillList();
        // Emptying the list emptied the edit too.
        Show();
        SendMessageA(Handle(), CB_SETEDITSEL, 0, MAKELPARAM(start, end));
    }
    void Command(int code) override {
        if (code == CBN_EDITCHANGE)
            EditChanged();
        else if (code == CBN_DROPDOWN)
            combo_.DropDown();
    }

private:
    static HWND EditOf(HWND combo) {
        COMBOBOXINFO info{};
        info.cbSize = sizeof info;
        return GetComboBoxInfo(combo, &info) ? info.hwndItem : nullptr;
    }
    // Typing is announced (CBN_EDITCHANGE), but a text set from outside, an
    // item picked or the text completed to an item when the list opens
    // reaches the edit as WM_SETTEXT and is announced partly or not at all.
    static LRESULT CALLBACK WatchEdit(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                      DWORD_PTR peer) {
        const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
        if (message == WM_SETTEXT) {
            try {
                reinterpret_cast<ComboPeer*>(peer)->EditChanged();
            } catch (...) {
                Application->ShowCurrentException("a window procedure");
            }
        }
        return result;
    }
    void EditChanged() {
        if (!ShowingText()) Control().TextFromUser(WindowText(Handle()));
    }

    void FillList() {
        WindowDC dc(Handle());
        SelectedObject selected(dc.Get(), font_);
        int width = Control().Width();
        for (const std::string& item : combo_.Items()) {
            const std::string shown = ShownText(item, Control().Origin);
            SendMessageA(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
            SIZE extent{};
            GetTextExtentPoint32A(dc.Get(), shown.c_str(), static_cast<int>(shown.size()), &extent);
            width = std::max(width, static_cast<int>(extent.cx) + GetSystemMetrics(SM_CXVSCROLL) + 8);
        }
        // However narrow the field, the open list shows its items whole.
        SendMessageA(Handle(), CB_SETDROPPEDWIDTH, static_cast<WPARAM>(width), 0);
    }

    TComboBox& combo_;
    HFONT font_;
    WindowSubclass editWatch_;
};

class MemoPeer : public WindowPeer {
public:
    MemoPeer(TMemo& memo, HWND window) : WindowPeer(memo, window), memo_(memo) {
        // Without this the edit stops taking text at 30,000 characters.
        SendMessageA(window, EM_SETLIMITTEXT, 0, 0);
        SetWindowTextA(window, ShownLines(
                                   0, memo.LineCount(), [&memo](int i) { return memo.Line(i); }, memo.Origin)
                                   .c_str());
        shown_ = memo.LineCount();
    }

    // The window holds the lines; the memo's Text is not shown separately.
    void TextChanged() override {}

    // Lines reach the window in batches, each batch in one replacement at its end.
    void LineAppended() override { ShowLater(*this); }
    void LinesCleared() override {
        shown_ = 0;
        cleared_ = true;
        ShowLater(*this);
    }
    void Show() override {
        const std::string text = ShownLines(
            shown_, memo_.LineCount(), [this](int i) { return memo_.Line(i); }, memo_.Origin);
        if (std::exchange(cleared_, false)) {
            SetWindowTextA(Handle(), text.c_str());
        } else if (!text.empty()) {
            const int end = GetWindowTextLengthA(Handle());
            SendMessageA(Handle(), EM_SETSEL, end, end);
            SendMessageA(Handle(), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
        }
        shown_ = memo_.LineCount();
    }

    // A read-only edit asks for the static colours; the log stays white.
    HBRUSH CtlColor(UINT message, HDC dc) override {
        if (message != WM_CTLCOLORSTATIC || !memo_.ReadOnly) return nullptr;
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return GetSysColorBrush(COLOR_WINDOW);
    }

private:
    TMemo& memo_;
    int shown_;             // the model's lines that the window holds
    bool cleared_ = false;  // the window's text is to be replaced whole
};

class ButtonPeer : public WindowPeer {
public:
    ButtonPeer(TButton& button, HWND window) : WindowPeer(button, window), button_(button) {}
    void Command(int code) override {
        if (code == BN_CLICKED) button_.Click();
    }

private:
    TButton& button_;
};

DWORD MemoStyle(const TMemo& memo) {
    DWORD style = ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
    if (!memo.WordWrap) style |= ES_AUTOHSCROLL;
    if (memo.ReadOnly) style |= ES_READONLY;
    if (memo.ScrollBars == TScrollStyle::ssVertical || memo.ScrollBars == TScrollStyle::ssBoth) style |= WS_VSCROLL;
    if (memo.ScrollBars == TScrollStyle::ssHorizontal || memo.ScrollBars == TScrollStyle::ssBoth) style |= WS_HSCROLL;
    return style;
}

std::unique_ptr<WindowPeer> MakePeer(TControl& control, HWND parent, HFONT font) {
    if (auto* container = dynamic_cast<TWinControl*>(&control)) return MakeContainerPeer(*container, parent, font);
    if (auto* label = dynamic_cast<TLabel*>(&control)) {
        FitLabel(*label, font);
        const DWORD style = SS_NOPREFIX | (label->WordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP);
        HWND window = CreateControlWindow(control, parent, "STATIC", style, 0, font);
        return std::make_unique<LabelPeer>(*label, window, font);
    }
    if (auto* memo = dynamic_cast<TMemo*>(&control)) {
        HWND window = CreateControlWindow(control, parent, "EDIT", MemoStyle(*memo), WS_EX_CLIENTEDGE, font);
        return std::make_unique<MemoPeer>(*memo, window);
    }
    if (auto* edit = dynamic_cast<TEdit*>(&control)) {
        HWND window = CreateControlWindow(control, parent, "EDIT", ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, font);
        if (window && !edit->TextHint.empty()) SetCueBanner(window, EM_SETCUEBANNER, edit->TextHint);
        return std::make_unique<EditPeer>(control, window);
    }
    if (auto* combo = dynamic_cast<TComboBox*>(&control)) {
        HWND window =
            CreateControlWindow(control, parent, "COMBOBOX", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL, 0, font);
        if (window && !combo->TextHint.empty()) SetCueBanner(window, CB_SETCUEBANNER, combo->TextHint);
        return std::make_unique<ComboPeer>(*combo, window, font);
    }
    if (auto* button = dynamic_cast<TButton*>(&control)) {
        HWND window = CreateControlWindow(control, parent, "BUTTON", BS_PUSHBUTTON, 0, font);
        return std::make_unique<ButtonPeer>(*button, window);
    }
    return nullptr;
}

}  // namespace

void CreateChildWindows(TWinControl& parent, HWND parentWindow, FontCache& fonts) {
    for (TControl* child : parent.ControlsInZOrder()) {
        std::unique_ptr<WindowPeer> peer = MakePeer(*child, parentWindow, fonts.Get(child->EffectiveFont()));
        if (!peer) continue;
        HWND window = peer->Handle();
        child->AttachPeer(std::move(peer));
        if (auto* container = dynamic_cast<TWinControl*>(child)) CreateChildWindows(*container, window, fonts);
    }
}

}  // namespace vcl::win32
