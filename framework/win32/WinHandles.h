#pragma once
// RAII owners of the Win32 resources of the window layer, one per kind.
#include <windows.h>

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

class UniqueFont {
public:
    explicit UniqueFont(HFONT font) : font_(font) {}
    ~UniqueFont() {
        if (font_) DeleteObject(font_);
    }
    UniqueFont(UniqueFont&& other) noexcept : font_(std::exchange(other.font_, nullptr)) {}
    UniqueFont& operator=(UniqueFont&&) = delete;
    HFONT Get() const { return font_; }

private:
    HFONT font_;
};

// The DC of a window (or of the screen for a null window); ReleaseDC needs both.
class WindowDC {
public:
    explicit WindowDC(HWND window) : window_(window), dc_(GetDC(window)) {}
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
