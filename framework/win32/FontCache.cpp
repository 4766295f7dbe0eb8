#include "framework/win32/FontCache.h"

namespace vcl::win32 {

HFONT FontCache::Get(const TFontDesc& font) {
    auto key = std::make_pair(font.Name, font.Height);
    auto it = fonts_.find(key);
    if (it == fonts_.end()) {
        // A negative height asks for the character height, as the layout states it.
        HFONT created =
            CreateFontA(-font.Height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, font.Name.c_str());
        if (!created) return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        it = fonts_.emplace(std::move(key), UniqueFont(created)).first;
    }
    return it->second.Get();
}

}  // namespace vcl::win32
