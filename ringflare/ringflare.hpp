// The ringflare run: questions, design, the corrugated profile, and the
// TOR file for GRASP or the exterior rows for CHAMP.
#pragma once

#include "run.hpp"

namespace horn {

inline constexpr const char* kRingflare = "ringflare";

void ringflareFlow(Io& io);

}  // namespace horn
