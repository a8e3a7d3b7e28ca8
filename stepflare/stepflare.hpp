// The stepflare run: questions, design, the TOR file.
#pragma once

#include "design_run.hpp"

namespace horn {

inline constexpr const char* kStepflare = "stepflare";

// The Potter horn: its run and its questions.
extern const DesignTool stepflareTool;

}  // namespace horn
