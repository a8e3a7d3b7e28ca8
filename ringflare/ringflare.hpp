// The ringflare run: questions, design, the corrugated profile, and the
// TOR file for GRASP or the exterior rows for CHAMP.
#pragma once

#include <span>

#include "horn_model.hpp"
#include "prompted_input.hpp"
#include "question.hpp"
#include "run.hpp"

namespace horn {

inline constexpr const char* kRingflare = "ringflare";

// The run on the console of `io`.
void ringflareFlow(Io& io);

// The whole dialogue over `in`, filling `m` in question order, and the
// files written from it at the end.
void ringflareRun(PromptedInput& in, HornModel& m);

// Every question of the dialogue, in the order they can be asked.
std::span<const Question> ringflareQuestions();

}  // namespace horn
