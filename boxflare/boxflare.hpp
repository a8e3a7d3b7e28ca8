// The boxflare run: questions, design or analysis of the pyramidal horn,
#pragma once

#include "design_run.hpp"

namespace horn {

inline constexpr const char* kBoxflare = "boxflare";

// The pyramidal horn: its run and its questions.
extern const DesignTool boxflareTool;

}  // namespace horn
