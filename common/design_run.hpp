// One run of a design tool: the whole dialogue from " File input? " on,
// filling a horn model in question order, and the files written from it
// at the end.  The programs, the whole-run tests and the sweeps all go
// through it; a sweep gives the dialogue replaced answers
// (PromptedInput::replaceAnswer) and reads the model's figures afterwards.
// A run keeps no state outside its dialogue and model and opens every file
// in the dialogue's folder (Io::dir), so several can go at once.
#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// One design without a console, for the programs that design horns
// themselves (the sweeps, an optimiser): the dialogue answered from a
// replay file and from answers given by the keys of the tool's questions
// (question.hpp), each in place of the next answer to its question; with
// no replay file every question is answered so.  The files the run names
// are written in `dir` (only inside it when `confined`, Io::confined), the
// files it reads found in `inputDir`.
struct DesignRequest {
    std::string replay;                                        // named as typed; empty: the answers alone
    std::vector<std::pair<std::string, std::string>> answers;  // key, answer text
    std::filesystem::path dir = ".";
    std::filesystem::path inputDir;
    bool confined = false;
};

struct DesignOutcome {
    int status = 0;       // the tool's exit status: 0, 1 or 2
    std::string console;  // the console transcript
    std::string errors;   // the error stream as the tool shows it: warnings, report or stop
    std::string report;   // one line: the report or the stop's reason and line; empty after a normal end
    std::vector<std::string> warnings;     // the warnings of a normal end, without "<tool>: warning: "
    HornModel model;                       // as far as the run designed the horn
    std::vector<std::string> askedKeys;    // the keys of the questions asked, in order
    std::vector<AnswerShape> askedShapes;  // what each of their answers held
    std::vector<std::string> files;        // the output files named, as opened (relative to `dir`)
};

DesignOutcome design(const DesignTool& tool, const DesignRequest& request);

// The horn of a design that must succeed: a run that does not end
// normally throws its report (a RunError "<tool>: <text>").
HornModel design(const DesignTool& tool, const std::vector<std::pair<std::string, std::string>>& answers,
                 const std::filesystem::path& dir);

// The same as a flow for runTool; "--help" or "--version" as the only
// argument shows the usage or the version instead (answerUsageRequest).
std::function<void(Io&)> designFlow(const DesignTool& tool);

// `main` of a design tool: the real console, the arguments, the current
// folder; the exit status.
int designMain(const DesignTool& tool, int argc, char** argv);

}  // namespace horn
