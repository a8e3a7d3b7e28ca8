#include "file_error.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

#include "run.hpp"
#include "text_io.hpp"

namespace horn {

namespace fs = std::filesystem;

namespace {

// A reason quoted from a file may hold anything: no control character
// reaches the terminal, and a long line is cut.
std::string printable(std::string_view text) {
    constexpr std::size_t kLongest = 160;
    std::string out;
    for (char c : text) {
        if (out.size() >= kLongest) {
            out += "...";
            break;
        }
        const unsigned char u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u == 0x7f) ? '?' : c;
    }
    return out;
}

}  // namespace

void refuseFile(const std::string& file, const std::string& reason) {
    throw RunError(printable(file) + ": " + printable(reason));
}

std::string atLine(int line) { return "line " + std::to_string(line) + ": "; }

std::string readWholeFile(const fs::path& path, const std::string& shownName) {
    // A name read from a file may hold a NUL, which would end the name
    // that the system opens: another file would be read.
    if (path.native().find('\0') != std::string::npos)
        refuseFile(shownName, "cannot be read (a file name cannot hold a NUL character)");
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (fs::is_directory(st)) refuseFile(shownName, "is a folder, not a file");
    std::string why;
    std::optional<std::string> text = readInputFile(path.string(), kHornFileLimit, why);
    if (!text) refuseFile(shownName, "cannot be read (" + why + ")");
    return std::move(*text);
}

bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

}  // namespace horn
