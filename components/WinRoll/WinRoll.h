#pragma once
// TWinRoller: a roll button in the owner form's caption. A click clips the
// window to its caption strip with a window region; the next click shows it
// whole again. The roller installs its own window procedure on the owner's
// window and draws the button into the non-client area. The frame is painted
// around the button; only a new title (and an activation, on a system that
// ignores lParam -1 of WM_NCACTIVATE) paints the caption over it, until the
// button is copied back right after: on a composited desktop the covered
// button can show for one display refresh, and only rarely
// (PaintButtonAfter).
//
// Thread contract: main thread only: the setters (form code), OwnerWndProc
// (inside the owner window's message processing) and AppHook (inside the
// application window's). No locks.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "components/WinRoll/RollerGeometry.h"
#include "framework/Classes.h"
#include "framework/Forms.h"
#include "framework/ObjectInstance.h"

namespace winroll {

class EOwnerError : public vcl::Exception {
public:
    using vcl::Exception::Exception;
};

enum class TRollerMode { rmUnrolled, rmRolled };

using TRollerNotifyEvent = std::function<void(vcl::TObject* Sender, TRollerMode mode)>;

// Private messages; WM_USER is 0x400.
inline constexpr unsigned WM_ROLLERPAINT = 0x400 + 2000;   // to the owner, posted: repaint the button
inline constexpr unsigned WM_ROLLEREDGE = 0x400 + 2001;    // to the owner, posted: draw the strip's edge
inline constexpr unsigned WM_ROLLERREHOOK = 0x400 + 2002;  // to the application, lParam the roller
inline constexpr unsigned WM_ROLLERTRACK = 0x400 + 2003;   // to the owner, sent: track a press

class TWinRoller : public vcl::TComponent {
public:
    // Raises EOwnerError unless `owner` is a form; then nothing is left behind.
    explicit TWinRoller(vcl::TComponent* owner);
    ~TWinRoller() override;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    int RemainHeight() const { return FRemainHeight; }
    void SetRemainHeight(int value);
    bool Roller() const { return FRoller; }
    void SetRoller(bool value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);

    TRollerNotifyEvent OnRoller;

    // Where the button sits: Left and Right from the window's right edge,
    // Top and Bottom from its top.
    RollerRect ButtonRect() const { return FButtonRect; }

private:
    vcl::TForm& OwnerForm() const;
    void HookOwner();
    void UnhookOwner();
    bool AppHook(vcl::TMessage& message);
    void CalcButtonRect();
    int RolledHeight() const;
    void ApplyRollRegion();

    // Window layer (one source file per platform).
    bool InstallWndProc();  // false when the system refused it
    void RestoreWndProc();
    CaptionMetrics SystemMetrics() const;
    // The system's minimise button, as FButtonRect counts, where the system
    // tells where it really is.
    std::optional<RollerRect> MinimizeButton() const;
    int WindowWidth() const;
    void SetRollRegion(int width, int height);
    void RemoveRollRegion();
    void PaintButton();
    // Composes the button off-screen, runs `meanwhile` (a default handling
    // that paints the caption), then shows the button: the caption covers it
    // only for the time of one BitBlt.
    void PaintButtonAfter(const std::function<void()>& meanwhile);
    void OwnerWndProc(vcl::TMessage& message);
    void CallPrevWndProc(vcl::TMessage& message);
    bool HitButton(const vcl::TMessage& message, bool clientCoordinates) const;
    void TrackPress(vcl::TMessage& message);
    void TrackMove(vcl::TMessage& message);
    void TrackRelease(vcl::TMessage& message);
    void ClickOnCaption(vcl::TMessage& message);
    void ActivateFrame(vcl::TMessage& message);
    void PaintFrame(vcl::TMessage& message);
    void DrawRolledEdge();

    std::uintptr_t FPrevWndProc = 0;
    std::unique_ptr<vcl::TObjectInstance> FWndProcInstance;
    bool FEnabled = false;  // the form's stored value sets it
    bool FRoller = false;
    bool FVisible = true;
    int FRemainHeight = 0;
    RollerRect FButtonRect;
    bool FButtonDown = false;
    bool FTracking = false;
    bool FHooked = false;
    std::uintptr_t FOwnerWnd = 0;
};

}  // namespace winroll
