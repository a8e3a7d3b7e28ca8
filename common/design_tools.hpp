// Every design tool of this build, for the programs that run any of them
// (flareview's tests, the sweeps).  The list is generated from HORN_TOOLS
// in CMakeLists.txt into the library horn_tools, which links every tool.
#pragma once

#include <span>
#include <string_view>

#include "design_run.hpp"

namespace horn {

// In the order of HORN_TOOLS.
std::span<const DesignTool* const> designTools();

// The tool of that name, or null.
inline const DesignTool* findDesignTool(std::string_view name) {
    for (const DesignTool* t : designTools())
        if (t->name == name) return t;
    return nullptr;
}

}  // namespace horn
