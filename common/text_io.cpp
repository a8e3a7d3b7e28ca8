/*
 * Turns files, descriptors and strings held in memory into lines or whole texts, and hands
 * buffered output to a descriptor. Both ways of reading a file by its path go through
 * openInputFile, which gives either an open descriptor or a fault. readInputFile then takes the
 * whole text and closes the descriptor, while FdIn::open passes it to an FdIn that closes it when
 * destroyed. Faults in opening come back in InputFile, but a failure during FdIn::readLine is
 * thrown as InputFault.
 */
#include "text_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace horn {

// A line end closes a line and opens no new one, so "a\n\nb\n" gives "a", "" and "b". After a last
// line without a line end, pos_ lies one past the size, hence the test with >=.
bool TextLines::readLine(std::string& line) {
    if (pos_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', pos_);
    if (end == std::string::npos) end = text_.size();
    line.assign(text_, pos_, end - pos_);
    pos_ = end + 1;
    return true;
}

// Empty fields are kept: "a,,b" gives three fields, "a," two, and an empty line one empty field.
// Quotes have no special meaning.
std::vector<std::string> csvFields(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<std::string> fields;
    for (std::size_t at = 0;;) {
        const std::size_t comma = line.find(',', at);
        fields.emplace_back(
            line.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at));
        if (comma == std::string_view::npos) return fields;
        at = comma + 1;
    }
}

FdIn::~FdIn() {
    if (owned_) ::close(fd_);
}

InputFile openInputFile(const std::string& path, std::uint64_t limit) {
    InputFile f;
    // Without waiting: opening a pipe would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        f.fault = errno == ENOENT   ? InputFile::Fault::Missing
                  : errno == EISDIR ? InputFile::Fault::Folder
                                    : InputFile::Fault::Other;
        f.why = std::strerror(errno);
        return f;
    }
    struct stat st {};
    // The open descriptor is examined, not the path, so the checks hold for the very file that
    // will be read.
    if (::fstat(fd, &st) != 0) {
        f.fault = InputFile::Fault::Other;
        f.why = std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        f.fault = InputFile::Fault::Folder;
        f.why = std::strerror(EISDIR);
    } else if (!S_ISREG(st.st_mode)) {
        f.fault = InputFile::Fault::NotRegular;
        f.why = "not a regular file";
    } else if (static_cast<std::uint64_t>(st.st_size) > limit) {
        f.fault = InputFile::Fault::TooLarge;
        f.why = std::strerror(EFBIG);
    } else {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        // Reads may wait again from here, as O_NONBLOCK was needed for the open only. The caller
        // now owns the descriptor; with a fault, fd stays -1.
        f.fd = fd;
        return f;
    }
    ::close(fd);
    return f;
}

std::optional<std::string> readInputFile(const std::string& path, std::uint64_t limit, InputFile& file) {
    file = openInputFile(path, limit);
    if (file.fd < 0) return std::nullopt;
    std::string text;
    char block[65536];
    for (;;) {
        const ssize_t n = ::read(file.fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            file.fault = InputFile::Fault::Other;
            file.why = std::strerror(errno);
        }
        if (n <= 0) break;
        // The size is tested after each block, so a text of exactly `limit` bytes passes and at
        // most one block beyond it is held.
        text.append(block, static_cast<std::size_t>(n));
        // A file that grows while it is read is read to its bound only.
        if (text.size() > limit) {
            file.fault = InputFile::Fault::TooLarge;
            file.why = std::strerror(EFBIG);
            break;
        }
    }
    ::close(file.fd);
    file.fd = -1;
    if (file.fault != InputFile::Fault::None) return std::nullopt;
    return text;
}

std::optional<std::string> readInputFile(const std::string& path, std::uint64_t limit, std::string& why) {
    InputFile file;
    std::optional<std::string> text = readInputFile(path, limit, file);
    if (!text) why = file.why;
    return text;
}

std::unique_ptr<FdIn> FdIn::open(const std::string& path, std::uint64_t limit, InputFile& file) {
    file = openInputFile(path, limit);
    if (file.fd < 0) return nullptr;
    return std::make_unique<FdIn>(file.fd, true, limit);
}

// Text not yet returned starts at pos_, and scanned_ marks how far the search has come, so no byte
// is searched twice. With "ab" left over and "c\nd" read next, the search starts at 2, finds the
// end at 3, returns "abc" and sets both positions to 4.
bool FdIn::readLine(std::string& line) {
    for (;;) {
        const void* nl = scanned_ < buffer_.size()
                             ? std::memchr(buffer_.data() + scanned_, '\n', buffer_.size() - scanned_)
                             : nullptr;
        if (nl) {
            const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(nl) - buffer_.data());
            line.assign(buffer_, pos_, end - pos_);
            pos_ = scanned_ = end + 1;
            return true;
        }
        scanned_ = buffer_.size();
        if (end_) {
            if (pos_ >= buffer_.size()) return false;
            line.assign(buffer_, pos_, std::string::npos);  // a last line without its line end
            pos_ = scanned_ = buffer_.size();
            return true;
        }
        if (buffer_.size() - pos_ > kLineLimit) throw InputFault("line too long");
        // Keep what is left of the buffer and read more behind it.
        buffer_.erase(0, pos_);
        // scanned_ was just set to the buffer's size, which is never below pos_, so this cannot
        // wrap around.
        scanned_ -= pos_;
        pos_ = 0;
        char block[16384];
        ssize_t n;
        do {
            n = ::read(fd_, block, sizeof block);
        } while (n < 0 && errno == EINTR);
        if (n < 0) throw InputFault(std::strerror(errno));
        if (n == 0) {
            // The next turn of the loop still hands out a last line without its line end before
            // false is returned.
            end_ = true;
        } else {
            read_ += static_cast<std::uint64_t>(n);
            if (read_ > limit_) throw InputFault(std::strerror(EFBIG));
            buffer_.append(block, static_cast<std::size_t>(n));
        }
    }
}

// A write may take only part of the buffer, so the rest is offered again from `done`. The buffer
// is emptied even after a failed write, so that text is dropped and not repeated by the next
// flush.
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
