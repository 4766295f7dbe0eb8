#pragma once
// The recording's way to the disk: one interface, the system's files behind
// it (RecordFiles_win32.cpp, RecordFiles_posix.cpp) or a scripted stand-in
// in the tests. Paths are byte strings in the ANSI code page. Only the
// recorder's writer thread calls these; every call may block on the disk.
#include <memory>
#include <string>
#include <string_view>

namespace recording {

// A file open for appending, closed (without a word) with its owner.
class RecordFile {
public:
    virtual ~RecordFile() = default;
    // All of `bytes` to the system, or false with its reason in `error`.
    virtual bool Append(std::string_view bytes, std::string& error) = 0;
    // Onto the disk, then closed; false with the reason when the disk did not take it.
    virtual bool Close(std::string& error) = 0;
};

class RecordFiles {
public:
    enum class Created { Yes, Exists, Failed };

    virtual ~RecordFiles() = default;
    // The path of the file `name` in `folder`.
    virtual std::string PathIn(const std::string& folder, std::string_view name) const = 0;
    // The folder and any missing parent; true when it is there.
    virtual bool MakeFolder(const std::string& folder, std::string& error) = 0;
    // A file that did not exist before: never one that does, which gives
    // Exists and no error; Failed gives the reason in `error`. Others may
    // read it while it grows.
    virtual Created CreateNew(const std::string& path, std::unique_ptr<RecordFile>& file, std::string& error) = 0;
};

std::shared_ptr<RecordFiles> SystemRecordFiles();

}  // namespace recording
