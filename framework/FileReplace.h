#pragma once
// Whole-file replacement that never leaves a half-written file behind.
#include <string>
#include <string_view>

namespace vcl {

// Writes `content` to a new, uniquely named file in the directory of
// `targetPath`, flushes it to disk and renames it over the target in one
// step. Returns false on any failure, a read-only target included; the
// target is then as it was and the temporary file is gone. Paths are byte strings in the ANSI code page.
bool ReplaceFileContent(const std::string& targetPath, std::string_view content);

}  // namespace vcl
