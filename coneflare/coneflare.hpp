// The coneflare run: questions, design, the TOR file.
#pragma once

#include "design_run.hpp"

namespace horn {

inline constexpr const char* kConeflare = "coneflare";

// The smooth conical horn: its run and its questions.
extern const DesignTool coneflareTool;

}  // namespace horn
