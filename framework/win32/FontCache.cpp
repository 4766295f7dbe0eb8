#include "framework/win32/FontCache.h"

namespace vcl::win32 {

HFONT FontCache::Get(const TFontSpec& spec) {
    auto key = std::make_pair(spec.Name, spec.Height);
    auto it = fonts_.find(key);
    if (it == fonts_.end()) {
        // A negative height asks for the character height, as the layout states it.
        HFONT font = CreateFontA(-spec.Height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                 spec.Name.c_str());
        if (!font) return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        it = fonts_.emplace(std::move(key), UniqueFont(font)).first;
    }
    return it->second.Get();
}

}  // namespace vcl::win32
