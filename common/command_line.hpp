// The command line of the programs that take a file and options
// (flareview, flaresim): options from a table, each given at most once,
// its value as the next argument or, for a long option, after "="
// (--output=x.svg), -h/--help, --version, "--" before a file name that
// begins with "-", and one FILE (or several).  A fault is a usage error:
// the RunError "<text> (<program> --help shows the usage)".
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "run.hpp"

namespace horn {

// A table of these is built on every run before --version is answered:
// names and texts are views of literals (nothing allocated).
struct OptionSpec {
    std::array<std::string_view, 2> names;  // "-o", "--output" (or one name)
    std::string_view valueName;  // what its value is, for "option -o needs a file name"; "": takes none
    // The fault of giving it twice, "more than one output file"; "": it may
    // be given again.
    std::string_view twice;
    std::function<void(const std::string&)> set;  // takes the value
};

struct CommandLine {
    bool help = false, version = false;
    std::string file;                // the first FILE
    std::vector<std::string> files;  // every FILE, in order (at most one unless several are allowed)
};

[[noreturn]] void usageError(std::string_view program, const std::string& text);

CommandLine parseCommandLine(std::string_view program, const std::vector<std::string>& args,
                             std::span<const OptionSpec> options, bool severalFiles = false);

// A long option with its value in the same argument, "--out=DIR": the
// name and the value; none for any other argument.
std::optional<std::pair<std::string, std::string>> inlineValue(const std::string& arg);

// Writes the usage or "<program> <version>" when the command line asks for
// it; true when the run ends there.
bool answerHelpOrVersion(Io& io, const CommandLine& c, std::string_view program, std::string_view usage,
                         std::string_view version);

}  // namespace horn
