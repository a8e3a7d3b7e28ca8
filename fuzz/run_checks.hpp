// What every fuzz target that runs a whole program checks about the way
// the run ended, shared by the targets of the design tools' dialogues and
// of the readers of their files.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace horn::fuzz {

using Files = std::map<std::string, std::string>;  // file name -> contents

// One run of a program: its exit status, console and error report.
struct RunEnd {
    std::string program;
    int status = 0;
    std::string out, err;
};

// Reports the fault with the run's ending and stops the fuzzer.
[[noreturn]] void fault(const RunEnd& run, const std::string& what);

// Empties `dir` and writes `files` into it.
void fillFolder(const std::filesystem::path& dir, const Files& files);

// Every entry of a folder; one that is not a regular file reads as
// "<not a file>".
Files filesIn(const std::filesystem::path& dir);

// The files of `after` that are new or differ from `before`.
Files writtenFiles(const Files& before, const Files& after);

// An output file's temporary name: <name>.part-XXXXXX.
bool isTemporary(const std::string& name);

// Does `text` hold `word` as a whole word, in any case?
bool holdsWord(std::string_view text, std::string_view word);

// An error ending: exactly one line "<program>: <text>", and not an
// internal error.
void checkErrorReport(const RunEnd& run);

// After a run that did not end normally: every file of the folder as it
// was, nothing left behind, nothing removed.
void checkFolderUnchanged(const RunEnd& run, const Files& before, const Files& after);

}  // namespace horn::fuzz
