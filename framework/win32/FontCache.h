#pragma once
// One GDI font per distinct font of a form's controls, alive as long as the
// form's windows.
#include <windows.h>

#include <map>
#include <string>
#include <utility>

#include "framework/Controls.h"
#include "framework/win32/WinHandles.h"

namespace vcl::win32 {

class FontCache {
public:
    HFONT Get(const TFontDesc& font);

private:
    std::map<std::pair<std::string, int>, UniqueFont> fonts_;
};

}  // namespace vcl::win32
