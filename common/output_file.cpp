#include "output_file.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>

#include "run.hpp"

namespace horn {

std::string fileReport(std::string_view cause, int unit, std::string_view name) {
    return std::string(cause) + ", unit " + std::to_string(unit) + ", file " + std::string(name);
}

void checkFileName(const std::string& name, int unit) {
    if (name.find('\0') == std::string::npos) return;
    std::string shown;
    for (char c : name) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
    throw RunError(fileReport("open failure (NUL character in the file name)", unit, shown));
}

OutputFile::OutputFile(const std::filesystem::path& dir, const std::string& name, int unit)
    : target_(dir / name), name_(name), unit_(unit) {
    namespace fs = std::filesystem;
    makeRoom(kWriteChunk + 1024);
    checkFileName(name, unit);
    std::error_code ec;
    fs::file_status st = fs::status(target_, ec);
    if (fs::is_directory(st)) throw RunError(fileReport("open failure (is a directory)", unit, name));
    // A pipe or a device is no file to write a horn into: opening a pipe
    // waits for a reader, and the finished file would replace the node.
    if (fs::exists(st) && !fs::is_regular_file(st))
        throw RunError(fileReport("open failure (not a regular file)", unit, name));
    if (fs::exists(st)) {
        // May the existing file be written?  Opened for appending, so that
        // nothing of it is lost by the test.
        std::FILE* probe = std::fopen(target_.c_str(), "ab");
        if (!probe) throw RunError(fileReport("permission to access file denied", unit, name));
        std::fclose(probe);
    }
    // The temporary file beside it: a new file ("x" mode creates only a file
    // that does not exist), so that no file of the user's is ever replaced
    // or removed but the one named.
    for (int attempt = 0;; ++attempt) {
        temp_ = target_;
        temp_ += attempt == 0 ? std::string(".part") : ".part" + std::to_string(attempt);
        file_ = std::fopen(temp_.c_str(), "wbx");
        if (file_) {
            // The text is written in pieces as large as it comes.
            std::setvbuf(file_, nullptr, _IONBF, 0);
            break;
        }
        if (errno != EEXIST || attempt == 99) throw RunError(fileReport("open failure", unit, name));
    }
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : target_(std::move(other.target_)),
      temp_(std::move(other.temp_)),
      name_(std::move(other.name_)),
      unit_(other.unit_),
      text_(std::move(other.text_)),
      used_(std::exchange(other.used_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      file_(std::exchange(other.file_, nullptr)),
      done_(other.done_) {
    other.done_ = true;
}

OutputFile::~OutputFile() {
    if (file_) std::fclose(file_);
    if (!done_) {
        std::error_code ec;
        std::filesystem::remove(temp_, ec);
    }
}

void OutputFile::makeRoom(std::size_t n) {
    if (used_ != 0) writeText();
    // Left uninitialized: only the pages written into are ever touched.
    if (n > capacity_) {
        text_ = std::make_unique_for_overwrite<char[]>(n);
        capacity_ = n;
    }
}

void OutputFile::appendLine(std::initializer_list<std::string_view> pieces) {
    for (std::string_view piece : pieces) {
        std::memcpy(room(piece.size()), piece.data(), piece.size());
        used_ += piece.size();
    }
    std::memcpy(room(2), "\r\n", 2);
    used_ += 2;
    if (used_ >= kWriteChunk) writeText();
}

void OutputFile::writeText() {
    if (std::fwrite(text_.get(), 1, used_, file_) != used_)
        throw RunError(fileReport("write failure", unit_, name_));
    used_ = 0;
}

void OutputFile::finish() {
    if (done_ || !file_) return;
    writeText();
    if (std::fclose(std::exchange(file_, nullptr)) != 0)
        throw RunError(fileReport("write failure", unit_, name_));
}

void OutputFile::commit() {
    if (done_) return;
    finish();
    std::error_code ec;
    std::filesystem::rename(temp_, target_, ec);
    if (ec) throw RunError(fileReport("write failure (" + ec.message() + ")", unit_, name_));
    done_ = true;
}

}  // namespace horn
