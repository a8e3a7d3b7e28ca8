#include "text_io.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace horn {

bool TextLines::readLine(std::string& line) {
    if (pos_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', pos_);
    if (end == std::string::npos) end = text_.size();
    line.assign(text_, pos_, end - pos_);
    pos_ = end + 1;
    return true;
}

FdIn::~FdIn() {
    if (owned_) ::close(fd_);
}

std::unique_ptr<FdIn> FdIn::open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return nullptr;
    return std::make_unique<FdIn>(fd, true);
}

bool FdIn::readLine(std::string& line) {
    for (;;) {
        const void* nl =
            pos_ < buffer_.size() ? std::memchr(buffer_.data() + pos_, '\n', buffer_.size() - pos_) : nullptr;
        if (nl) {
            const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(nl) - buffer_.data());
            line.assign(buffer_, pos_, end - pos_);
            pos_ = end + 1;
            return true;
        }
        if (end_) {
            if (pos_ >= buffer_.size()) return false;
            line.assign(buffer_, pos_, std::string::npos);  // a last line without its line end
            pos_ = buffer_.size();
            return true;
        }
        // Keep what is left of the buffer and read more behind it.
        buffer_.erase(0, pos_);
        pos_ = 0;
        char block[16384];
        ssize_t n;
        do {
            n = ::read(fd_, block, sizeof block);
        } while (n < 0 && errno == EINTR);
        if (n <= 0)
            end_ = true;
        else
            buffer_.append(block, static_cast<std::size_t>(n));
    }
}

void FdOut::flush() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the console is gone: nothing more can be shown
        done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
}

}  // namespace horn
