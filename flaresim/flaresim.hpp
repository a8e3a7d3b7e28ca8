// The flaresim run: the options, the horn set-up read, the far field
// computed by the chosen method, its figures on the console and the cut,
// CSV and picture files written.
#pragma once

#include <functional>

#include "run.hpp"

namespace horn {

inline constexpr const char* kFlaresim = "flaresim";

// flaresim FILE.tor [--method NAME] [--step DEG] [--edge-angle DEG]
// [-o PREFIX], --help, --version.
void flaresimFlow(Io& io);

// The same with a test hook called at each named point of the run's
// interrupt checks (stop_signals.hpp), to send a signal exactly there.
void flaresimFlowAt(Io& io, const std::function<void(const char* point)>& atPoint);

}  // namespace horn
