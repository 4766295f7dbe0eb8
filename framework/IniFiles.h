#pragma once
// Settings files in the profile (INI) format.
//
// Every read and every write opens the file by its full path, does that one
// operation and releases the file; nothing is cached. Section and key names
// match without regard to ASCII case; other sections, keys, comments and
// lines are kept as they were. A write replaces the file atomically (a
// temporary file beside it, then a rename), so a crash or a full disk never
// leaves a half-written file. Lines are written with CR LF ends.
#include <string>

namespace vcl {

class TIniFile {
public:
    explicit TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

    const std::string& FileName() const { return fileName_; }

    // The value of `key` in `section`, or `defaultValue` when the file, the
    // section or the key is missing; a key with an empty value gives "".
    std::string ReadString(const std::string& section, const std::string& key, const std::string& defaultValue) const;

    // Creates the file, section or key as needed; a new key goes after the
    // last key of its section. The value is stored verbatim (a read trims its
    // blanks). A write that would not change the file leaves it alone.
    // Throws EIniFileException "Unable to write to <file name>", the file
    // untouched, when it cannot be written, or when the text could not be
    // read back as written: a CR or LF anywhere, a key holding '=' or
    // starting with '[' or ';'.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);

private:
    std::string fileName_;
};

}  // namespace vcl
