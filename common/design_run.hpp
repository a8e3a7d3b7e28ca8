// One run of a design tool: the whole dialogue from " File input? " on,
// filling a horn model in question order, and the files written from it
// at the end.  The programs, the whole-run tests and the sweeps all go
// through it; a sweep gives the dialogue replaced answers
// (PromptedInput::replaceAnswer) and reads the model's figures afterwards.
// A run keeps no state outside its dialogue and model and opens every file
// in the dialogue's folder (Io::dir), so several can go at once.
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "horn_model.hpp"
#include "prompted_input.hpp"
#include "question.hpp"
#include "run.hpp"

namespace horn {

using DesignRun = void (*)(PromptedInput& in, HornModel& m);

// A design tool as every program that runs it sees it.  Each tool folder
// defines one, `<tool>Tool` (coneflare.hpp: coneflareTool).
struct DesignTool {
    std::string_view name;  // the program's name, in its reports
    DesignRun run;
    std::span<const Question> questions;  // every question it can ask, in dialogue order
    std::string_view summary;             // what it designs and writes, the usage's second line
};

// The run on the console of `io`, with a fresh model.
void runDesign(Io& io, DesignRun run);

// The same as a flow for runTool; "--help" or "--version" as the only
// argument shows the usage or the version instead (answerUsageRequest).
std::function<void(Io&)> designFlow(const DesignTool& tool);

// `main` of a design tool: the real console, the arguments, the current
// folder; the exit status.
int designMain(const DesignTool& tool, int argc, char** argv);

}  // namespace horn
