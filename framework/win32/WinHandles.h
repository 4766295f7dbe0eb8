#pragma once
// RAII owners of the Win32 resources of the window layer, one per kind.
#include <windows.h>
#include <commctrl.h>

#include <utility>

namespace vcl::win32 {

// A window destroyed with its owner (children go with it).
class UniqueWindow {
public:
    UniqueWindow() = default;
    explicit UniqueWindow(HWND window) : window_(window) {}
    ~UniqueWindow() { Reset(); }
    UniqueWindow(UniqueWindow&& other) noexcept : window_(std::exchange(other.window_, nullptr)) {}
    UniqueWindow& operator=(UniqueWindow&& other) noexcept {
        if (this != &other) {
            Reset();
            window_ = std::exchange(other.window_, nullptr);
        }
        return *this;
    }

    HWND Get() const { return window_; }
    // Gives up ownership without destroying (the window died with its parent).
    HWND Release() { return std::exchange(window_, nullptr); }
    void Reset(HWND window = nullptr) {
        if (window_) DestroyWindow(window_);
        window_ = window;
    }

private:
    HWND window_ = nullptr;
};

// A GDI object made here (font, bitmap, pen, region), deleted with its owner.
// Release() hands it on, as to SetWindowRgn, which then owns the region.
template <class Handle>
class UniqueGdiObject {
public:
    explicit UniqueGdiObject(Handle object) : object_(object) {}
    ~UniqueGdiObject() {
        if (object_) DeleteObject(object_);
    }
    UniqueGdiObject(UniqueGdiObject&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    UniqueGdiObject& operator=(UniqueGdiObject&&) = delete;
    Handle Get() const { return object_; }
    Handle Release() { return std::exchange(object_, nullptr); }

private:
    Handle object_;
};

using UniqueFont = UniqueGdiObject<HFONT>;
using UniqueBitmap = UniqueGdiObject<HBITMAP>;
using UniquePen = UniqueGdiObject<HPEN>;
using UniqueRegion = UniqueGdiObject<HRGN>;

// The DC of a window (or of the screen for a null window); ReleaseDC needs
// both. The whole-window DC (GetWindowDC) reaches the frame and caption too.
class WindowDC {
public:
    enum Area { Client, WholeWindow };
    explicit WindowDC(HWND window, Area area = Client)
        : window_(window), dc_(area == WholeWindow ? GetWindowDC(window) : GetDC(window)) {}
    ~WindowDC() {
        if (dc_) ReleaseDC(window_, dc_);
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    HDC Get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// A memory DC compatible with another.
class MemoryDC {
public:
    explicit MemoryDC(HDC compatible) : dc_(CreateCompatibleDC(compatible)) {}
    ~MemoryDC() {
        if (dc_) DeleteDC(dc_);
    }
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;
    HDC Get() const { return dc_; }

private:
    HDC dc_;
};

// A loaded library, freed with its owner: held by the routine that needs it,
// or moved to where it must stay loaded.
class LoadedModule {
public:
    LoadedModule() = default;
    explicit LoadedModule(HMODULE module) : module_(module) {}
    explicit LoadedModule(const char* name) : module_(LoadLibraryA(name)) {}
    ~LoadedModule() { Reset(); }
    LoadedModule(LoadedModule&& other) noexcept : module_(std::exchange(other.module_, nullptr)) {}
    LoadedModule& operator=(LoadedModule&& other) noexcept {
        if (this != &other) {
            Reset();
            module_ = std::exchange(other.module_, nullptr);
        }
        return *this;
    }
    HMODULE Get() const { return module_; }

private:
    void Reset() {
        if (module_) FreeLibrary(std::exchange(module_, nullptr));
    }

    HMODULE module_ = nullptr;
};

// A kernel handle (a file, a process, a snapshot), closed with its owner;
// empty at INVALID_HANDLE_VALUE, which CreateFile and the snapshots give on
// failure, and at null, which OpenProcess gives. For a file, Close tells
// whether the system took its last writes.
class UniqueKernelHandle {
public:
    explicit UniqueKernelHandle(HANDLE file = INVALID_HANDLE_VALUE) : file_(file) {}
    ~UniqueKernelHandle() { Close(); }
    UniqueKernelHandle(UniqueKernelHandle&& other) noexcept : file_(std::exchange(other.file_, INVALID_HANDLE_VALUE)) {}
    UniqueKernelHandle& operator=(UniqueKernelHandle&& other) noexcept {
        if (this != &other) {
            Close();
            file_ = std::exchange(other.file_, INVALID_HANDLE_VALUE);
        }
        return *this;
    }
    HANDLE Get() const { return file_; }
    bool Valid() const { return file_ != INVALID_HANDLE_VALUE && file_ != nullptr; }
    bool Close() { return !Valid() || CloseHandle(std::exchange(file_, INVALID_HANDLE_VALUE)) != 0; }

private:
    HANDLE file_;
};

// A subclass procedure on a window (common controls' SetWindowSubclass),
// removed with its owner, or at the window's WM_NCDESTROY when the window
// goes first.
class WindowSubclass {
public:
    WindowSubclass(HWND window, SUBCLASSPROC procedure, DWORD_PTR data)
        : window_(window), procedure_(procedure), data_(data) {
        SetWindowSubclass(window, &Procedure, Id(), reinterpret_cast<DWORD_PTR>(this));
    }
    ~WindowSubclass() { RemoveWindowSubclass(window_, &Procedure, Id()); }
    WindowSubclass(const WindowSubclass&) = delete;
    WindowSubclass& operator=(const WindowSubclass&) = delete;

private:
    // Each owner its own, so that a window may carry several.
    UINT_PTR Id() const { return reinterpret_cast<UINT_PTR>(this); }
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                      DWORD_PTR self) {
        const auto& owner = *reinterpret_cast<const WindowSubclass*>(self);
        if (message == WM_NCDESTROY) RemoveWindowSubclass(window, &Procedure, id);
        return owner.procedure_(window, message, wParam, lParam, id, owner.data_);
    }

    HWND window_;
    SUBCLASSPROC procedure_;
    DWORD_PTR data_;
};

// A GDI object selected into a DC, selected back out when the guard leaves scope.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    ~SelectedObject() {
        if (previous_) SelectObject(dc_, previous_);
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// The painting DC of a WM_PAINT.
class PaintDC {
public:
    explicit PaintDC(HWND window) : window_(window) { dc_ = BeginPaint(window, &paint_); }
    ~PaintDC() { EndPaint(window_, &paint_); }
    PaintDC(const PaintDC&) = delete;
    PaintDC& operator=(const PaintDC&) = delete;
    HDC Get() const { return dc_; }

private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC dc_;
};

}  // namespace vcl::win32
