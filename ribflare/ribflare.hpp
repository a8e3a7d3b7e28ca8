// The ribflare run: questions, design, the TOR file.
#pragma once

#include "design_run.hpp"

namespace horn {

inline constexpr const char* kRibflare = "ribflare";

// The axially corrugated circular horn: its run and its questions.
extern const DesignTool ribflareTool;

}  // namespace horn
