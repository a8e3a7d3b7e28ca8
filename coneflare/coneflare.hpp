// The coneflare run: questions, design, the TOR file.
#pragma once

#include <span>

#include "horn_model.hpp"
#include "prompted_input.hpp"
#include "question.hpp"
#include "run.hpp"

namespace horn {

inline constexpr const char* kConeflare = "coneflare";

// The run on the console of `io`.
void coneflareFlow(Io& io);

// The whole dialogue over `in`, filling `m` in question order, and the
// files written from it at the end.
void coneflareRun(PromptedInput& in, HornModel& m);

// Every question of the dialogue, in the order they can be asked.
std::span<const Question> coneflareQuestions();

}  // namespace horn
