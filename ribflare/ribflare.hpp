// The ribflare run: questions, design, the TOR file.
#pragma once

#include "run.hpp"

namespace horn {

inline constexpr const char* kRibflare = "ribflare";

void ribflareFlow(Io& io);

}  // namespace horn
