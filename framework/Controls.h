#pragma once
// Controls of the framework: each control holds its own state (bounds, text,
// lines) so that form logic runs without any window; the platform layer
// attaches a peer that mirrors the state into a real window and reports the
// user's changes back.
//
// Thread contract: main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/Classes.h"
#include "framework/ShownText.h"

namespace vcl {

enum class TAlign { alNone, alTop, alBottom, alClient };

struct TAnchors {
    bool Left = true, Top = true, Right = false, Bottom = false;
};

struct TFontDesc {
    std::string Name;
    int Height = 11;  // character height in pixels at 96 pixels per inch
};

struct TRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool operator==(const TRect&) const = default;
};

class TControl;

// Implemented by the platform layer for each control that has a window.
class ControlPeer {
public:
    virtual ~ControlPeer() = default;
    virtual void TextChanged() = 0;
    virtual void BoundsChanged() = 0;
    virtual void VisibleChanged() {}
    virtual void LineAppended() {}
    virtual void LinesCleared() {}
    virtual void ItemsChanged() {}
};

class TWinControl;

// Makes a control's text when it is read instead of when it changes: for a
// text that changes far more often than anyone sees it, such as the title's
// depth, line after line, while the window shows its texts at most every
// kMaxDelayMs (DeferredDisplay.h).
class TextMaker {
public:
    // Replaces `text` with the text as of now.
    virtual void MakeText(std::string& text) const = 0;

protected:
    ~TextMaker() = default;
};

class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    TWinControl* Parent() const { return parent_; }
    void SetParent(TWinControl* parent);

    const TRect& Bounds() const { return bounds_; }
    int Left() const { return bounds_.Left; }
    int Top() const { return bounds_.Top; }
    int Width() const { return bounds_.Width; }
    int Height() const { return bounds_.Height; }
    void SetBounds(int left, int top, int width, int height);
    void SetLeft(int left) { SetBounds(left, bounds_.Top, bounds_.Width, bounds_.Height); }
    void SetTop(int top) { SetBounds(bounds_.Left, top, bounds_.Width, bounds_.Height); }
    void SetWidth(int width) { SetBounds(bounds_.Left, bounds_.Top, width, bounds_.Height); }

    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);
    const TAnchors& Anchors() const { return anchors_; }
    void SetAnchors(TAnchors anchors) { anchors_ = anchors; }

    bool Visible() const { return visible_; }
    void SetVisible(bool visible);

    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int order) { tabOrder_ = order; }
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool stop) { tabStop_ = stop; }

    // Dialog-control identifier of the control's window.
    int ControlId() const { return controlId_; }
    void SetControlId(int id) { controlId_ = id; }

    // The control's own font, or none to use its parent's.
    const std::optional<TFontDesc>& OwnFont() const { return font_; }
    void SetFont(TFontDesc font) { font_ = std::move(font); }
    TFontDesc EffectiveFont() const;

    // Where the text comes from, and so how its window shows it.
    TextOrigin Origin = TextOrigin::Program;

    // Text of an edit, caption of a label, button, page or form.
    const std::string& Text() const {
        if (maker_) TakeMadeText();
        return text_;
    }
    // Copies into the text's own storage, which keeps its capacity for the
    // next text.
    void SetText(std::string_view text);
    // The text is made by `maker` when it is next read, by Text() or by the
    // window, from what `maker` holds then; a SetText before that replaces
    // it. Each call is a change, told to the window without the text made.
    // `maker` must stay until the text has been read or replaced.
    void SetTextMaker(const TextMaker& maker);
    // The user changed the text in the window: update without echoing back.
    // A window reports the text that SetText gives it as a change too, cut
    // at its first NUL byte; that report is not the user's and is ignored
    // (a peer that shows the text later ignores its own window's report).
    void TextFromUser(std::string text) {
        if (settingText_) return;
        maker_ = nullptr;
        text_ = std::move(text);
    }
    // The window moved or was resized by the user or the system.
    void BoundsFromPlatform(const TRect& bounds) { bounds_ = bounds; }

    // Scales the bounds, the anchor gaps and the own font by m / d (MulDiv
    // rounding), children included: a layout stored at one density shown at
    // another. Meant for a control that has no window yet.
    virtual void ChangeScale(int m, int d);

    ControlPeer* Peer() const { return peer_.get(); }
    void AttachPeer(std::unique_ptr<ControlPeer> peer) { peer_ = std::move(peer); }
    void DetachPeer() { peer_.reset(); }

protected:
    // Anchored controls keep their distances to the parent's edges: these are
    // taken when the control is placed, against the parent's client size then.
    friend class TWinControl;
    int rightGap_ = 0, bottomGap_ = 0;
    // While the peer is handed a change of the program's: what the window
    // reports meanwhile is an echo.
    bool settingText_ = false;

private:
    void TakeMadeText() const;
    void TellTextChanged();

    TWinControl* parent_ = nullptr;
    TRect bounds_;
    TAlign align_ = TAlign::alNone;
    TAnchors anchors_;
    bool visible_ = true;
    int tabOrder_ = -1;
    bool tabStop_ = false;
    int controlId_ = 0;
    std::optional<TFontDesc> font_;
    // Made on reading while a maker waits: a cache of the maker's text.
    mutable std::string text_;
    mutable const TextMaker* maker_ = nullptr;
    std::unique_ptr<ControlPeer> peer_;
};

class TWinControl : public TControl {
public:
    using TControl::TControl;

    const std::vector<TControl*>& Controls() const { return controls_; }
    // Children in tab order (ties and unset orders keep insertion order).
    std::vector<TControl*> ControlsInTabOrder() const;
    // Sibling order of the children's windows: the tab order, with each child
    // that has no tab order placed just before the next child in insertion
    // order that has one, so that a label precedes the control it names.
    std::vector<TControl*> ControlsInZOrder() const;

    // Client area size; containers with a frame or tabs override it.
    virtual int ClientWidth() const { return Width(); }
    virtual int ClientHeight() const { return Height(); }
    // Places aligned and anchored children for the current client size.
    virtual void Realign();
    // The children are scaled first, then placed again within the scaled
    // client area, so that rounding leaves no gaps between aligned children.
    void ChangeScale(int m, int d) override;

protected:
    // Moves a child without touching its anchor gaps.
    static void Place(TControl* child, const TRect& bounds);

private:
    friend class TControl;
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    std::vector<TControl*> controls_;
};

class TPanel : public TWinControl {
public:
    using TWinControl::TWinControl;
};

class TTabSheet : public TWinControl {
public:
    using TWinControl::TWinControl;
};

// Tabs across the top; the active sheet fills the display area below them.
class TPageControl : public TWinControl {
public:
    using TWinControl::TWinControl;
    std::vector<TTabSheet*> Pages() const;
    // Every sheet fills the display area.
    void Realign() override;
    TTabSheet* ActivePage() const { return activePage_; }
    void SetActivePage(TTabSheet* page);

    // Space taken by the tabs and the frame around the display area.
    struct Insets {
        int Left = 4, Top = 24, Right = 4, Bottom = 4;
    };
    const Insets& DisplayInsets() const { return insets_; }
    void SetDisplayInsets(Insets insets) { insets_ = insets; }
    void ChangeScale(int m, int d) override;

private:
    TTabSheet* activePage_ = nullptr;
    Insets insets_;
};

enum class TAlignment { taLeftJustify, taRightJustify };

class TLabel : public TControl {
public:
    using TControl::TControl;
    bool AutoSize = true;
    bool WordWrap = false;
    // A right-justified label that sizes itself keeps its right edge, so that
    // a label placed left of the control it names keeps its distance to it
    // whatever width its text takes (a denser screen's font grows by more or
    // less than the scale).
    TAlignment Alignment = TAlignment::taLeftJustify;
    // Sized to `width` x `height`, keeping the right edge when right-justified.
    void FitTo(int width, int height);
    // A right-justified label scales its right edge, not its width.
    void ChangeScale(int m, int d) override;
};

class TEdit : public TControl {
public:
    using TControl::TControl;
    // Shown greyed in the edit while its text is empty, also while it has
    // the focus; never part of the text. Set before the window is made.
    std::string TextHint;
};

// An edit with a drop-down list of texts to pick from; the user may also
// type any other text.
class TComboBox : public TControl {
public:
    using TControl::TControl;
    // Items the open list shows before it scrolls. Set before the window is made.
    int DropDownCount = 8;

    // As an edit's: shown greyed while the text is empty. Set before the window is made.
    std::string TextHint;

    const std::vector<std::string>& Items() const { return items_; }
    // Only offers texts: the text stays as it is, typed or picked.
    void SetItems(std::vector<std::string> items);

    // The list is about to open: a chance to bring its items up to date.
    TNotifyEvent OnDropDown;
    // Called by the platform layer when the user opens the list.
    void DropDown();

private:
    std::vector<std::string> items_;
};

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// Multi-line text: the lines are held here, the window mirrors them. They
// lie end to end in one buffer that Clear empties but keeps, so that a log
// which fills up and starts again allocates nothing per line.
class TMemo : public TControl {
public:
    using TControl::TControl;
    bool ReadOnly = false;
    bool WordWrap = true;
    TScrollStyle ScrollBars = TScrollStyle::ssNone;

    int LineCount() const { return static_cast<int>(lineEnds_.size()); }
    // Valid until the next Append or Clear.
    std::string_view Line(int index) const;
    // `tail`, if any, follows `line` on the same line: a mark of the
    // program's own after received bytes, without a string made for the two.
    void Append(std::string_view line, std::string_view tail = {});
    void Clear();

private:
    std::string lineText_;
    std::vector<std::size_t> lineEnds_;  // offset in lineText_ after each line
};

class TButton : public TControl {
public:
    using TControl::TControl;
    TNotifyEvent OnClick;
    void Click();
};

}  // namespace vcl
