// What a sweep needs of a design tool: its name, the keys of its questions
// and one run of its dialogue from a replay file with some answers
// replaced, in a folder of its own, over its own console buffers (runs go
// on in parallel threads and never touch the real console).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "horn_model.hpp"
#include "prompted_input.hpp"
#include "question.hpp"

namespace horn::sweep {

// A question of the tool, by its short stable key.
struct QuestionKey {
    std::string key;
    std::string prompt;
    std::string label;  // in words, "the design frequency"
    std::string unit;   // of its answer, "GHz"; kLengthAnswer for the run's length unit; empty for none
};

using horn::DesignFigure;

struct RunRequest {
    std::string replay;                                        // the replay file, named as typed
    std::filesystem::path inputDir;                            // where the files the run reads are found
    std::vector<std::pair<std::string, std::string>> answers;  // key, answer text
    std::filesystem::path dir;                                 // the run's folder, created
};

struct RunOutcome {
    int status = 0;       // the tool's exit status: 0, 1 or 2
    std::string console;  // the console transcript
    std::string report;   // the error report or the stop's reason and line; empty after a normal end
    std::string errors;   // the error stream as the tool shows it: warnings, report or stop reason
    std::vector<std::string> warnings;     // the warnings of a normal end, without "<tool>: warning: "
    std::vector<DesignFigure> figures;     // the model's, as far as the run designed the horn
    std::vector<std::string> askedKeys;    // the keys of the questions asked, in order
    std::vector<AnswerShape> askedShapes;  // what each of their answers held
    std::vector<std::string> files;        // the output files named, as opened (relative to the run's folder)
    std::string lengthUnit;                // the run's length unit, "mm"; empty before it was answered
    double frequency = 0;                  // the design frequency, GHz; 0 before it was answered
};

struct SweepTool {
    std::string name;
    std::vector<QuestionKey> keys;
    std::function<RunOutcome(const RunRequest&)> run;  // safe to call from several threads at once
};

// The design tools this flaresweep was built with; null for another name.
const SweepTool* findSweepTool(std::string_view name);
// Their names, in the order of the tool family.
std::vector<std::string> sweepToolNames();

}  // namespace horn::sweep
