// Windowless platform layer: no window procedure is installed; the window
// steps are recorded. The owner's window width is its form's.
#include <string>

#include "components/WinRoll/WinRoll.h"
#include "components/WinRoll/native/RollerSteps.h"

namespace winroll {

namespace native {

std::vector<std::string>& RollerSteps() {
    static std::vector<std::string> steps;
    return steps;
}

CaptionMetrics& NativeCaptionMetrics() {
    static CaptionMetrics metrics;
    return metrics;
}

std::optional<RollerRect>& NativeMinimizeButton() {
    static std::optional<RollerRect> button;
    return button;
}

bool& NativeHookFails() {
    static bool fails = false;
    return fails;
}

}  // namespace native

bool TWinRoller::InstallWndProc() {
    if (native::NativeHookFails()) return false;
    native::RollerSteps().push_back("hook");
    return true;
}

void TWinRoller::RestoreWndProc() {}

CaptionMetrics TWinRoller::SystemMetrics() const { return native::NativeCaptionMetrics(); }

std::optional<RollerRect> TWinRoller::MinimizeButton() const { return native::NativeMinimizeButton(); }

int TWinRoller::WindowWidth() const { return OwnerForm().Width(); }

void TWinRoller::SetRollRegion(int width, int height) {
    native::RollerSteps().push_back("region " + std::to_string(width) + " " + std::to_string(height));
}

void TWinRoller::RemoveRollRegion() {
    const vcl::TForm& form = OwnerForm();
    native::RollerSteps().push_back("region above " + std::to_string(form.Width()) + " " +
                                    std::to_string(-form.Height()));
    native::RollerSteps().push_back("no region");
}

void TWinRoller::PaintButton() { native::RollerSteps().push_back("paint"); }

}  // namespace winroll
