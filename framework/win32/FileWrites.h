#pragma once
// A write to a file handle that takes every byte.
#include <windows.h>

#include <string_view>

namespace vcl::win32 {

// All of `data`, or false with GetLastError telling why.
inline bool WriteAll(HANDLE file, std::string_view data) {
    while (!data.empty()) {
        DWORD written = 0;
        if (!WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr)) return false;
        if (written == 0) {
            SetLastError(ERROR_WRITE_FAULT);  // a write that takes nothing would loop for ever
            return false;
        }
        data.remove_prefix(written);
    }
    return true;
}

}  // namespace vcl::win32
