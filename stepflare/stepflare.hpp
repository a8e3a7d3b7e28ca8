// The stepflare run: questions, design, the TOR file.
#pragma once

#include "run.hpp"

namespace horn {

inline constexpr const char* kStepflare = "stepflare";

void stepflareFlow(Io& io);

}  // namespace horn
