#pragma once
// Forms, the application object and the screen.
//
// Thread contract: everything here belongs to the main thread.
#include <memory>
#include <new>
#include <string>

#include "framework/Controls.h"

namespace vcl {

enum class TFormStyle { fsNormal, fsStayOnTop, fsMDIChild };
enum class TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    const std::string& Caption() const { return Text(); }
    void SetCaption(std::string caption) { SetText(std::move(caption)); }

    TFormStyle FormStyle = TFormStyle::fsNormal;
    TBorderStyle BorderStyle = TBorderStyle::bsSizeable;

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;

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
    void DoDestroy();

    // The platform's window of this form, 0 while it has none.
    std::uintptr_t Handle() const { return handle_; }
    void SetHandle(std::uintptr_t handle) { handle_ = handle; }

private:
    Frame frame_;
    std::uintptr_t handle_ = 0;
};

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

    // Shows an error that a handler let escape, in the framework's error box.
    void ShowException(const std::exception& error);

    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }
    // For a process that runs the message loop more than once (the native tests).
    void ClearTerminated() { terminated_ = false; }

    // Frees the main form as the end of Run does: OnDestroy, then the form.
    void DestroyMainForm();

private:
    void CreateFormWindows(TForm& form);

    std::string title_;
    std::string exeName_;
    bool terminated_ = false;
    std::unique_ptr<TForm> mainForm_;
};

struct TScreen {
    int Width = 1024;  // primary display, pixels
    int Height = 768;
};

extern TApplication* Application;
extern TScreen* Screen;

}  // namespace vcl
