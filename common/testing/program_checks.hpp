// Checks shared by the tests of the programs that read the design tools'
// files and take options (flareview, flaresim).
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "run.hpp"

namespace horn::testing {

// The names of the files in a folder.
std::set<std::string> fileNames(const std::filesystem::path& dir);

// A run the program must refuse: the files of the folder, the arguments,
// the one-line report.
struct Refusal {
    std::string what;
    std::map<std::string, std::string> files;
    std::vector<std::string> args;
    std::string report;
};

// Each refusal names the file and the reason in one line, ends with status
// 1 and writes nothing: no output, no temporary file, and the file
// `keptName` (an older output, written before the run) untouched.
void checkRefusals(const std::string& program, const std::function<void(Io&)>& flow,
                   const std::vector<Refusal>& cases, const std::string& keptName);

// --help shows the usage (beginning with `usageStart`), --version the
// program's name and version 1.x; neither writes a file.
void checkHelpAndVersion(const std::string& program, const std::function<void(Io&)>& flow,
                         const std::string& usageStart);

}  // namespace horn::testing
