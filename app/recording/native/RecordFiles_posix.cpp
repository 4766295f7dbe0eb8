/*
 * Puts the recorder's files on POSIX descriptors. PosixFiles makes the folder and creates each
 * file, handing it over as a PosixFile that owns its descriptor; the writer then appends batches
 * and closes it. Failures come back as a result and the system's text for the error.
 */
#include "app/recording/RecordFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "framework/native/FileWrites.h"

namespace recording {

namespace {

std::string ErrnoText(int error) { return std::generic_category().message(error); }

class PosixFile final : public RecordFile {
public:
    explicit PosixFile(vcl::native::UniqueFd fd) : fd_(std::move(fd)) {}

    bool Append(std::string_view bytes, std::string& error) override {
        if (vcl::native::WriteAll(fd_.Get(), bytes)) return true;
        error = ErrnoText(errno);
        return false;
    }
    bool Close(std::string& error) override {
        const bool synced = ::fsync(fd_.Get()) == 0;
        // Kept now, since closing may set errno anew. The descriptor is closed even when the sync
        // failed, and a close error is told first.
        const int syncError = errno;
        if (!fd_.Close()) {
            error = ErrnoText(errno);
            return false;
        }
        if (!synced) error = ErrnoText(syncError);
        return synced;
    }

private:
    vcl::native::UniqueFd fd_;
};

class PosixFiles final : public RecordFiles {
public:
    std::string PathIn(const std::string& folder, std::string_view name) const override {
        std::string path = folder;
        // "/a" and "/a/" both give "/a/name"; an empty folder leaves the name relative.
        if (!path.empty() && path.back() != '/') path += '/';
        return path.append(name);
    }

    bool MakeFolder(const std::string& folder, std::string& error) override {
        std::error_code failure;
        std::filesystem::create_directories(folder, failure);
        // A folder that already exists is no failure, but a path that is something else is.
        if (failure || !std::filesystem::is_directory(folder, failure)) {
            error = failure ? failure.message() : ErrnoText(ENOTDIR);
            return false;
        }
        return true;
    }

    Created CreateNew(const std::string& path, std::unique_ptr<RecordFile>& file, std::string& error) override {
        // O_EXCL makes check and creation one step, so an existing file is never opened; Exists
        // sends the writer to the next name.
        vcl::native::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644));
        if (!fd.Valid()) {
            if (errno == EEXIST) return Created::Exists;
            error = ErrnoText(errno);
            return Created::Failed;
        }
        file = std::make_unique<PosixFile>(std::move(fd));
        return Created::Yes;
    }
};

}  // namespace

std::shared_ptr<RecordFiles> SystemRecordFiles() { return std::make_shared<PosixFiles>(); }

}  // namespace recording
