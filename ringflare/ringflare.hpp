// The ringflare run: questions, design, the corrugated profile, and the
#pragma once

#include "design_run.hpp"

namespace horn {

inline constexpr const char* kRingflare = "ringflare";

// The corrugated circular horn: its run and its questions.
extern const DesignTool ringflareTool;

}  // namespace horn
