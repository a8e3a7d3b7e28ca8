// Whole files read and written as they are, for the tests and the fuzz
// targets.
#pragma once

#include <filesystem>
#include <string>

namespace horn::testing {

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& text);

// A fresh empty scratch folder of this process, for one test or fuzz target.
std::filesystem::path scratchDir(const std::string& name);

}  // namespace horn::testing
