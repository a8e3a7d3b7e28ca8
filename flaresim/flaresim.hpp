// The flaresim run: the options, the horn set-up read, the far field
// computed by the chosen method, its figures on the console and the cut,
// CSV and picture files written.
#pragma once

#include "run.hpp"

namespace horn {

inline constexpr const char* kFlaresim = "flaresim";

// flaresim FILE.tor [--method NAME] [--step DEG] [--edge-angle DEG]
// [-o PREFIX], --help, --version.
void flaresimFlow(Io& io);

}  // namespace horn
