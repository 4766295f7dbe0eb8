#pragma once
// POSIX file descriptors: their owner and a write that takes every byte.
#include <cerrno>
#include <unistd.h>

#include <string_view>
#include <utility>

namespace vcl::native {

// A file descriptor, closed with its owner; empty below 0. Close tells
// whether the system took the file's last writes.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    ~UniqueFd() { Close(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            Close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    bool Close() { return !Valid() || ::close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_;
};

// All of `data`, or false with errno telling why.
inline bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EIO;  // a write that takes nothing would loop for ever
        if (n <= 0) return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace vcl::native
