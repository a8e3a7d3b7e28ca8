// The shipped examples of the design tools built with this tree
// (design_tools.hpp), for the tests of the programs that read the tools'
// files (flareview, flaresim).  Header only: the test target that includes
// it links horn_tools.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "design_tools.hpp"
#include "whole_run.hpp"

namespace horn::testing {

// examples/<tool>-<case>.rpl of every tool built: the <tool>-<case> names.
inline std::vector<std::string> exampleCases(const std::filesystem::path& source) {
    std::vector<std::string> cases;
    for (const auto& e : std::filesystem::directory_iterator(source / "examples")) {
        const std::string stem = e.path().stem().string();
        if (e.path().extension() == ".rpl" && findDesignTool(stem.substr(0, stem.find('-'))))
            cases.push_back(stem);
    }
    std::sort(cases.begin(), cases.end());
    return cases;
}

// Replays example `c` as the examples workflow does, in `dir` with the
// example's files copied there first.
inline RunResult replayExample(const std::filesystem::path& source, const std::string& c,
                               const std::filesystem::path& dir) {
    for (const auto& e : std::filesystem::directory_iterator(source / "examples"))
        if (e.path().stem() == c) std::filesystem::copy_file(e.path(), dir / e.path().filename());
    const DesignTool& tool = *findDesignTool(c.substr(0, c.find('-')));
    return runInProcess(std::string(tool.name), designFlow(tool), "y\n" + c + ".rpl\n", {}, dir);
}

}  // namespace horn::testing
