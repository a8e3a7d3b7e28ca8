// The coneflare run: questions, design, the TOR file.
#pragma once

#include "run.hpp"

namespace horn {

inline constexpr const char* kConeflare = "coneflare";

void coneflareFlow(Io& io);

}  // namespace horn
