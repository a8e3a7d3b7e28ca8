#include "output_file.hpp"

#include <fstream>
#include <system_error>

#include "run.hpp"

namespace horn {

std::string fileReport(std::string_view cause, int unit, std::string_view name) {
    return std::string(cause) + ", unit " + std::to_string(unit) + ", file " + std::string(name);
}

OutputFile::OutputFile(const std::filesystem::path& dir, const std::string& name, int unit)
    : target_(dir / name), name_(name), unit_(unit) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::file_status st = fs::status(target_, ec);
    if (fs::is_directory(st)) throw RunError(fileReport("open failure (is a directory)", unit, name));
    if (fs::exists(st)) {
        // May the existing file be written?  Opened for appending, so that
        // nothing of it is lost by the test.
        std::ofstream probe(target_, std::ios::app);
        if (!probe) throw RunError(fileReport("permission to access file denied", unit, name));
    }
    temp_ = target_;
    temp_ += ".part";
    std::ofstream create(temp_, std::ios::binary | std::ios::trunc);
    if (!create) throw RunError(fileReport("open failure", unit, name));
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : target_(std::move(other.target_)),
      temp_(std::move(other.temp_)),
      name_(std::move(other.name_)),
      unit_(other.unit_),
      text_(std::move(other.text_)),
      done_(other.done_) {
    other.done_ = true;
}

OutputFile::~OutputFile() {
    if (!done_) {
        std::error_code ec;
        std::filesystem::remove(temp_, ec);
    }
}

void OutputFile::line(std::string_view text) {
    text_.append(text);
    text_.append("\r\n");
}

void OutputFile::commit() {
    if (done_) return;
    {
        std::ofstream out(temp_, std::ios::binary | std::ios::trunc);
        out.write(text_.data(), static_cast<std::streamsize>(text_.size()));
        out.close();
        if (!out) throw RunError(fileReport("write failure", unit_, name_));
    }
    std::error_code ec;
    std::filesystem::rename(temp_, target_, ec);
    if (ec) throw RunError(fileReport("write failure (" + ec.message() + ")", unit_, name_));
    done_ = true;
}

}  // namespace horn
