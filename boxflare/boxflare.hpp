// The boxflare run: questions, design or analysis of the pyramidal horn,
// pattern estimates, the mesh file and the TOR file.
#pragma once

#include "run.hpp"

namespace horn {

inline constexpr const char* kBoxflare = "boxflare";

void boxflareFlow(Io& io);

}  // namespace horn
