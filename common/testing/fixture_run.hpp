// The whole-run cases of the programs that take files and options
// (flaresim, flaresweep): a case folder holds `args` (one argument a line),
// the input files, any notes that are not inputs, and `expected/`: the
// console transcript (console.out), the exit status (status), any error
// stream (stderr) and every file the run leaves in its folder, below it
// too.  HORN_REBASELINE=1 rewrites expected/ from the run: check its
// figures against the case's notes before committing it.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "whole_run.hpp"

namespace horn::testing {

struct FixtureProgram {
    // One run of the program in `dir` (which holds the inputs) with `args`.
    std::function<RunResult(const std::filesystem::path& dir, const std::vector<std::string>& args)> run;
    // The files of a case folder that are not inputs of the run.
    std::set<std::string> notInputs{"args"};
    // What differs between an expected and a written file, "" when they
    // agree; none: byte for byte.
    std::function<std::string(const std::string& expected, const std::string& written)> difference;
    // Further checks of the files the run wrote (without its console).
    std::function<void(const std::map<std::string, std::string>& written)> checkWritten;
};

// Every regular file below `dir`, by its name relative to it ("a/b.txt").
std::map<std::string, std::string> filesBelow(const std::filesystem::path& dir);

// Runs the case of `caseDir` in a scratch folder and compares (gtest
// assertions) what it wrote with expected/, or rewrites expected/.
void checkFixtureCase(const std::filesystem::path& caseDir, const FixtureProgram& program);

}  // namespace horn::testing
