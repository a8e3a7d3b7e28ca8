// One run of a design tool: the whole dialogue from " File input? " on,
// filling a horn model in question order, and the files written from it
// at the end.  The tools' flows, the whole-run tests and the sweeps all go
// through it; a sweep gives the dialogue replaced answers
// (PromptedInput::replaceAnswer) and reads the model's figures afterwards.
// A run keeps no state outside its dialogue and model and opens every file
// in the dialogue's folder (Io::dir), so several can go at once.
#pragma once

#include "horn_model.hpp"
#include "prompted_input.hpp"
#include "run.hpp"

namespace horn {

using DesignRun = void (*)(PromptedInput& in, HornModel& m);

// The run on the console of `io`, with a fresh model.
void runDesign(Io& io, DesignRun run);

}  // namespace horn
