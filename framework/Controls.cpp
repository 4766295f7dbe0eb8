/*
 * Keeps the controls' state and passes changes to the peer when one is attached, so the logic runs
 * with or without windows. Layout travels downwards: a new size, alignment or child calls Realign,
 * which moves children through Place, and Place realigns a child that is itself a container.
 * SetBounds records the distances to the parent's right and bottom edges that Realign later
 * restores, so a control anchored there needs its parent before its bounds.
 */
#include "framework/Controls.h"
#include "framework/ScopedFlag.h"

#include <algorithm>
#include <utility>

#include "framework/SysUtils.h"

namespace vcl {

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl() {
    peer_.reset();  // the window goes before the control leaves its parent
    if (parent_) parent_->RemoveControl(this);
}

void TControl::SetParent(TWinControl* parent) {
    if (parent_ == parent) return;
    if (parent_) parent_->RemoveControl(this);
    parent_ = parent;
    if (parent_) parent_->InsertControl(this);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    TRect r{left, top, width, height};
    // Taken even when the bounds are unchanged, since the parent's client size may differ by now:
    // left 300 and width 80 in a client width of 400 give a right gap of 20.
    if (parent_) {
        rightGap_ = parent_->ClientWidth() - (left + width);
        bottomGap_ = parent_->ClientHeight() - (top + height);
    }
    if (r == bounds_) return;
    bounds_ = r;
    if (peer_) peer_->BoundsChanged();
    if (auto* container = dynamic_cast<TWinControl*>(this)) container->Realign();
}

void TControl::SetAlign(TAlign align) {
    align_ = align;
    if (parent_) parent_->Realign();
}

void TControl::SetVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    if (peer_) peer_->VisibleChanged();
}

TFontDesc TControl::EffectiveFont() const {
    for (const TControl* c = this; c; c = c->parent_)
        if (c->font_) return *c->font_;
    return TFontDesc{"MS Sans Serif", 11};
}

void TControl::SetText(std::string_view text) {
    // A waiting maker's text may differ from the one kept: a change anyway.
    if (!std::exchange(maker_, nullptr) && text == text_) return;
    text_.assign(text);
    TellTextChanged();
}

void TControl::SetTextMaker(const TextMaker& maker) {
    // While one waits, the window has been told already.
    if (std::exchange(maker_, &maker)) return;
    TellTextChanged();
}

// The maker is cleared before it runs, so later reads use the stored text until another maker is
// set. Needs a waiting maker; Text() checks for one.
void TControl::TakeMadeText() const { std::exchange(maker_, nullptr)->MakeText(text_); }

void TControl::TellTextChanged() {
    if (!peer_) return;
    const ScopedFlag setting(settingText_);
    peer_->TextChanged();
}

void TControl::ChangeScale(int m, int d) {
    bounds_ = {MulDiv(bounds_.Left, m, d), MulDiv(bounds_.Top, m, d), MulDiv(bounds_.Width, m, d),
               MulDiv(bounds_.Height, m, d)};
    rightGap_ = MulDiv(rightGap_, m, d);
    bottomGap_ = MulDiv(bottomGap_, m, d);
    if (font_) font_->Height = MulDiv(font_->Height, m, d);
}

void TWinControl::ChangeScale(int m, int d) {
    // Own bounds go first: a right-justified label's ChangeScale calls SetBounds, which takes its
    // gaps against this control's client size, already scaled by then.
    TControl::ChangeScale(m, d);
    for (TControl* c : controls_) c->ChangeScale(m, d);
    Realign();
}

std::vector<TControl*> TWinControl::ControlsInTabOrder() const {
    std::vector<TControl*> ordered = controls_;
    std::stable_sort(ordered.begin(), ordered.end(), [](const TControl* a, const TControl* b) {
        auto key = [](const TControl* c) { return c->TabOrder() < 0 ? INT32_MAX : c->TabOrder(); };
        return key(a) < key(b);
    });
    return ordered;
}

std::vector<TControl*> TWinControl::ControlsInZOrder() const {
    // Inserted as label (no order), edit (1), button (0), memo (no order): the label is held for
    // the edit, the memo stays in pending, and the result is button, label, edit, memo.
    std::vector<std::pair<TControl*, std::vector<TControl*>>> leading;  // ordered child, the ones before it
    std::vector<TControl*> pending;
    for (TControl* c : controls_) {
        if (c->TabOrder() < 0) {
            pending.push_back(c);
        } else {
            leading.emplace_back(c, std::move(pending));
            // A moved-from vector has no guaranteed content, so it is emptied before reuse.
            pending.clear();
        }
    }
    std::vector<TControl*> ordered;
    ordered.reserve(controls_.size());
    for (TControl* c : ControlsInTabOrder()) {
        auto it = std::find_if(leading.begin(), leading.end(), [c](const auto& entry) { return entry.first == c; });
        if (it == leading.end()) continue;
        ordered.insert(ordered.end(), it->second.begin(), it->second.end());
        ordered.push_back(c);
    }
    ordered.insert(ordered.end(), pending.begin(), pending.end());
    return ordered;
}

void TWinControl::InsertControl(TControl* control) {
    controls_.push_back(control);
    Realign();
}

// Siblings keep their places until the next Realign.
void TWinControl::RemoveControl(TControl* control) { std::erase(controls_, control); }

// Unlike SetBounds this leaves the gaps alone, so a squeezed control recovers: anchored left and
// right, with left 100 and right gap 20, it gets width 0 in a client width of 50 and 280 again in
// 400.
void TWinControl::Place(TControl* c, const TRect& r) {
    if (r == c->bounds_) return;
    c->bounds_ = r;
    if (c->peer_) c->peer_->BoundsChanged();
    if (auto* container = dynamic_cast<TWinControl*>(c)) container->Realign();
}

// Top and bottom strips are taken first, in insertion order; the client
// control gets what is left; anchored controls keep their gaps.
void TWinControl::Realign() {
    int top = 0, bottom = ClientHeight();
    const int width = ClientWidth();
    auto place = &TWinControl::Place;
    for (TControl* c : controls_) {
        if (c->Align() == TAlign::alTop) {
            place(c, {0, top, width, c->Height()});
            top += c->Height();
        } else if (c->Align() == TAlign::alBottom) {
            bottom -= c->Height();
            place(c, {0, bottom, width, c->Height()});
        }
    }
    // A second pass, because the height left over is known only after the strips are placed,
    // wherever the client control stands in the list.
    for (TControl* c : controls_) {
        if (c->Align() == TAlign::alClient) {
            place(c, {0, top, width, std::max(0, bottom - top)});
        } else if (c->Align() == TAlign::alNone) {
            TRect r = c->Bounds();
            const TAnchors& a = c->Anchors();
            // Anchored on both sides the control stretches, on the right alone it moves: in a
            // width of 500 with right gap 20, left 100 gives width 380, while a kept width of 80
            // gives left 400.
            if (a.Right) {
                if (a.Left)
                    r.Width = std::max(0, width - c->rightGap_ - r.Left);
                else
                    r.Left = width - c->rightGap_ - r.Width;
            }
            if (a.Bottom) {
                if (a.Top)
                    r.Height = std::max(0, ClientHeight() - c->bottomGap_ - r.Top);
                else
                    r.Top = ClientHeight() - c->bottomGap_ - r.Height;
            }
            place(c, r);
        }
    }
}

void TLabel::FitTo(int width, int height) {
    const int left = Alignment == TAlignment::taRightJustify ? Left() + Width() - width : Left();
    SetBounds(left, Top(), width, height);
}

void TLabel::ChangeScale(int m, int d) {
    // Taken before the base call overwrites the bounds. At 4 / 3, left 2 and width 2 each round to
    // 3, which would end at 6; the edge at 4 scales to 5, so the width becomes 2.
    const int right = MulDiv(Left() + Width(), m, d);
    TControl::ChangeScale(m, d);
    if (Alignment == TAlignment::taRightJustify) SetBounds(Left(), Top(), right - Left(), Height());
}

std::vector<TTabSheet*> TPageControl::Pages() const {
    std::vector<TTabSheet*> pages;
    for (TControl* c : Controls())
        if (auto* page = dynamic_cast<TTabSheet*>(c)) pages.push_back(page);
    return pages;
}

void TPageControl::Realign() {
    // With the default insets, 400 x 300 gives 392 x 272 at (4, 24); hidden sheets are sized too.
    const TRect area{insets_.Left, insets_.Top, std::max(0, Width() - insets_.Left - insets_.Right),
                     std::max(0, Height() - insets_.Top - insets_.Bottom)};
    for (TTabSheet* page : Pages()) Place(page, area);
}

void TPageControl::ChangeScale(int m, int d) {
    // Insets go first, because the base call ends in Realign, which reads them.
    insets_ = {MulDiv(insets_.Left, m, d), MulDiv(insets_.Top, m, d), MulDiv(insets_.Right, m, d),
               MulDiv(insets_.Bottom, m, d)};
    TWinControl::ChangeScale(m, d);
}

void TPageControl::SetActivePage(TTabSheet* page) {
    activePage_ = page;
    for (TTabSheet* p : Pages()) p->SetVisible(p == page);
}

std::string_view TMemo::Line(int index) const {
    const std::size_t begin = index == 0 ? 0 : lineEnds_[index - 1];
    return std::string_view(lineText_).substr(begin, lineEnds_[index] - begin);
}

void TMemo::Append(std::string_view line, std::string_view tail) {
    lineText_.append(line);
    if (!tail.empty()) lineText_.append(tail);
    lineEnds_.push_back(lineText_.size());
    // Told last, so that the peer finds the new line already counted.
    if (Peer()) Peer()->LineAppended();
}

void TMemo::Clear() {
    lineText_.clear();
    lineEnds_.clear();
    if (Peer()) Peer()->LinesCleared();
}

void TComboBox::SetItems(std::vector<std::string> items) {
    // An equal list leaves the window's list untouched.
    if (items == items_) return;
    items_ = std::move(items);
    if (!Peer()) return;
    // A window that refills its list empties its edit and reports that as
    // typing; the text is the model's and is put back.
    const ScopedFlag refilling(settingText_);
    Peer()->ItemsChanged();
}

void TComboBox::DropDown() {
    if (OnDropDown) OnDropDown(this);
}

void TButton::Click() {
    if (OnClick) OnClick(this);
}

}  // namespace vcl
