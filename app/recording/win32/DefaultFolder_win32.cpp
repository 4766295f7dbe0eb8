#include "app/recording/DefaultFolder.h"

#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <memory>
#include <string_view>

namespace recording {

namespace {

struct TaskMemFree {
    void operator()(wchar_t* text) const { CoTaskMemFree(text); }
};

// The same path in the ANSI code page, or empty when a character has no
// exact equal there: a best-fit stand-in would name another folder.
std::string Ansi(const wchar_t* wide) {
    // A UTF-8 code page takes every character, and refuses the flags.
    const DWORD flags = GetACP() == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL lossy = FALSE;
    BOOL* const usedDefault = flags ? &lossy : nullptr;
    const int size = WideCharToMultiByte(CP_ACP, flags, wide, -1, nullptr, 0, nullptr, usedDefault);
    if (size <= 1 || lossy) return {};
    std::string ansi(static_cast<std::size_t>(size), '\0');
    if (WideCharToMultiByte(CP_ACP, flags, wide, -1, ansi.data(), size, nullptr, usedDefault) != size || lossy)
        return {};
    ansi.resize(static_cast<std::size_t>(size - 1));
    return ansi;
}

// The 8.3 form names the same folder in plain ASCII, where the volume keeps such names.
std::string ShortAnsi(const wchar_t* wide) {
    const DWORD size = GetShortPathNameW(wide, nullptr, 0);
    if (size == 0) return {};
    std::wstring shortPath(size, L'\0');
    const DWORD length = GetShortPathNameW(wide, shortPath.data(), size);
    if (length == 0 || length >= size) return {};
    shortPath.resize(length);
    return Ansi(shortPath.c_str());
}

}  // namespace

std::string DefaultRecordFolder() {
    wchar_t* found = nullptr;
    const HRESULT result = SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &found);
    const std::unique_ptr<wchar_t, TaskMemFree> documents(found);  // freed on failure too
    if (FAILED(result) || !documents) return {};
    std::string folder = Ansi(documents.get());
    if (folder.empty()) folder = ShortAnsi(documents.get());
    if (folder.empty()) return {};
    // Asked of the UTF-16 text: an ANSI byte 0x5C may end a double-byte character.
    const std::wstring_view wide(documents.get());
    if (wide.back() != L'\\') folder += '\\';
    return folder + "Bathyra";
}

}  // namespace recording
