#pragma once
// Where the recording goes unless the user names a folder: "Bathyra" in the
// user's Documents folder, never beside the program (which may be under
// Program Files). One source file per platform.
#include <string>

namespace recording {

// A path in the ANSI code page, as every path of the program is; empty when
// the Documents folder is unknown or has no such name (the caller then
// offers no folder). The folder itself is not made here.
std::string DefaultRecordFolder();

}  // namespace recording
