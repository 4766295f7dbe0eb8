#pragma once
// Forms, the application object and the screen.
//
// Thread contract: everything here belongs to the main thread.
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "framework/Controls.h"
#include "framework/Messages.h"

namespace vcl {

enum class TFormStyle { fsNormal, fsStayOnTop, fsMDIChild };
enum class TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

enum class TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };

// The standard caption buttons a form asks for.
class TBorderIcons {
public:
    TBorderIcons(std::initializer_list<TBorderIcon> icons) {
        for (TBorderIcon icon : icons) bits_ |= Bit(icon);
    }
    bool Contains(TBorderIcon icon) const { return (bits_ & Bit(icon)) != 0; }
    bool operator==(const TBorderIcons&) const = default;

private:
    static unsigned Bit(TBorderIcon icon) { return 1u << static_cast<unsigned>(icon); }
    unsigned bits_ = 0;
};

struct TPoint {
    int X = 0, Y = 0;
    bool operator==(const TPoint&) const = default;
};

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    const std::string& Caption() const { return Text(); }
    void SetCaption(std::string_view caption) { SetText(caption); }
    void SetCaptionMaker(const TextMaker& maker) { SetTextMaker(maker); }

    TFormStyle FormStyle = TFormStyle::fsNormal;
    TBorderStyle BorderStyle = TBorderStyle::bsSizeable;
    TBorderIcons BorderIcons{TBorderIcon::biSystemMenu, TBorderIcon::biMinimize, TBorderIcon::biMaximize};

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    // The user pressed a mouse button or a key in the form's window (its
    // caption and frame included) or in one of its controls; runs before
    // the control itself sees the press.
    TNotifyEvent OnUserInput;
    // Called by the platform layer for each such press.
    void UserInput();
    // The system has woken from sleep: once a wake, however many of its
    // notices arrive.
    TNotifyEvent OnResume;

    // A power-management notice, by its broadcast code (PBT_ values).
    void PowerBroadcast(std::uintptr_t event);
    // A device arrived or went, or the system's tree of devices changed:
    // once per such notice, which a port's arrival or departure brings.
    TNotifyEvent OnDeviceChange;
    // A device notice, by its event code (DBT_ values).
    void DeviceChange(std::uintptr_t event);

    // Outer size minus the client area: frame and caption. The platform sets
    // the real figures once the window exists.
    struct Frame {
        int Width = 8, Height = 27;
    };
    const Frame& FrameSize() const { return frame_; }
    void SetFrameSize(Frame frame) { frame_ = frame; }
    int ClientWidth() const override { return Width() - frame_.Width; }
    int ClientHeight() const override { return Height() - frame_.Height; }

    // Runs OnCreate / OnDestroy; an error that escapes is shown in the
    // framework's error box and the rest of the handler is skipped.
    void DoCreate();
    void DoDestroy();  // once: a form's shut-down never runs twice

    // The platform's window of this form, 0 while it has none.
    std::uintptr_t Handle() const { return handle_; }
    void SetHandle(std::uintptr_t handle) { handle_ = handle; }
    // The form's window, made now (hidden, at the form's bounds and styles)
    // when it has none yet; 0 where the platform has no windows. The layout
    // is scaled to the screen's density first.
    std::uintptr_t HandleNeeded();

    // The density the layout's pixels are at: 96 as stored, the screen's
    // once ScaleToScreen has run.
    int PixelsPerInch() const { return pixelsPerInch_; }
    // Scales the form, its controls and their fonts from PixelsPerInch to
    // the screen's density; once, as the pixels are then the screen's.
    void ScaleToScreen();
    // Gives the form its own font first, so that the default font scales too.
    void ChangeScale(int m, int d) override;

    // A point in the client area in screen coordinates.
    TPoint ClientToScreen(TPoint point) const;
    // The MDI client window of an MDI parent form; the framework makes none.
    std::uintptr_t ClientHandle() const { return 0; }

private:
    // The platform's part of HandleNeeded.
    void CreateHandle();
    void RunNoticeHandler(TNotifyEvent handler, const char* name);

    Frame frame_;
    std::uintptr_t handle_ = 0;
    bool destroyHandled_ = false;
    bool resumedAutomatically_ = false;  // this wake's first notice has been seen
    int pixelsPerInch_ = 96;
};

// Sees the application window's messages before it does; true when handled.
using TWindowHook = std::function<bool(TMessage& message)>;

class TApplication {
public:
    // Caption of the framework's message boxes: the executable's name
    // without its extension, unless set.
    const std::string& Title() const { return title_; }
    void SetTitle(std::string title) { title_ = std::move(title); }

    // The executable's full path as the platform reports it.
    const std::string& ExeName() const { return exeName_; }
    void SetExeName(std::string path) { exeName_ = std::move(path); }

    // Reads the executable's path, the title and the screen size, and marks
    // the calling thread as the main thread.
    void Initialize();

    // Builds the main form, gives it its windows and runs its OnCreate.
    // `reference` points at the form before it is built, so that its
    // components and handlers may use it from the start.
    template <class Form>
    void CreateForm(Form*& reference) {
        void* storage = ::operator new(sizeof(Form));
        reference = static_cast<Form*>(storage);
        Form* form;
        try {
            form = ::new (storage) Form(nullptr);
        } catch (...) {
            reference = nullptr;
            ::operator delete(storage);
            throw;
        }
        mainForm_.reset(form);
        CreateFormWindows(*form);
        form->DoCreate();
    }
    TForm* MainForm() const { return mainForm_.get(); }

    // Shows the main form and runs the message loop until it closes, then
    // runs its OnDestroy and frees it.
    void Run();

    // Dispatches the window messages that are waiting and runs the pending
    // synchronised calls, then returns.
    void ProcessMessages();

    // The application's own window (never shown), 0 where there is none.
    std::uintptr_t Handle() const;

    // Hooks are identified by their owner; each message goes to the hooks in
    // registration order until one handles it.
    void HookMainWindow(const void* owner, TWindowHook hook);
    void UnhookMainWindow(const void* owner);
    bool RunMainWindowHooks(TMessage& message);

    // Shows an error that a handler let escape, in the framework's error box;
    // during EndSession nothing is shown (see there).
    void ShowException(const std::exception& error);
    // Shows the exception being handled, of any type; for the catch (...) of
    // a callback that the system calls, where nothing may unwind.
    void ShowCurrentException(const char* where);

    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }
    // For a process that runs the message loop more than once (the native tests).
    void ClearTerminated() { terminated_ = false; }

    // Frees the main form as the end of Run does: OnDestroy, then the form.
    void DestroyMainForm();

    // The user's session ends (logoff, shutdown): the process may be ended as
    // soon as the platform's notice has been answered, so the main form's
    // OnDestroy runs now, once; the message loop then ends as on a close.
    // Meanwhile no error box is shown: it would hold up the end of the
    // session, and no one is left to read it.
    void EndSession();
    // True while EndSession runs the main form's OnDestroy.
    bool EndingSession() const { return endingSession_; }

private:
    void CreateFormWindows(TForm& form);

    std::string title_;
    std::string exeName_;
    bool terminated_ = false;
    bool endingSession_ = false;
    std::unique_ptr<TForm> mainForm_;
    std::vector<std::pair<const void*, TWindowHook>> hooks_;
};

struct TScreen {
    int Width = 1024;  // primary display, pixels
    int Height = 768;
    int PixelsPerInch = 96;  // the display's density as the program sees it
};

extern TApplication* Application;
extern TScreen* Screen;

}  // namespace vcl
