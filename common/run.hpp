// The frame of one tool run: its console streams, arguments and working
// folder, and the three ways a run can end.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "text_io.hpp"

namespace horn {

// Everything a run touches outside itself.  `main` wires it to the real
// console; tests drive whole dialogues through string streams (StreamIo,
// stream_io.hpp) and a scratch folder.
class Io {
public:
    Io(TextIn& in, TextOut& out, TextOut& err, std::vector<std::string> args, std::filesystem::path dir)
        : in(in), out(out), err(err), args(std::move(args)), dir(std::move(dir)) {}
    Io(const Io&) = delete;
    Io& operator=(const Io&) = delete;

    TextIn& in;                     // console input
    TextOut& out;                   // console output (prompts, echoes, results)
    TextOut& err;                   // error reports
    std::vector<std::string> args;  // command-line arguments after the program name
    std::filesystem::path dir;      // folder in which relative file names are opened
    // Where relative names of files the run reads (the replay file, a list
    // file) are found instead, when not empty: a sweep writes each run's
    // files into a folder of its own and reads the user's files in place.
    std::filesystem::path inputDir;
    // Every output file inside `dir`: a name that leads out of it (an
    // absolute name, "..") is refused before anything is opened (a sweep's
    // runs, whose files must stay in each run's folder).
    bool confined = false;
    std::vector<std::string> outputs;   // the output files named so far, as opened
    std::string program;                // the tool's name in reports (set by runTool)
    bool terminal = false;              // the console input is a terminal (an operator types)
    std::vector<std::string> warnings;  // the warnings of the run so far (see warn)
};

// A doubtful design: the run goes on, and when it ends normally (exit
// status 0) the error stream shows "<program>: warning: <text>", one line
// for each warning in the order given.  A run that ends with an error
// report or a stop shows only that.
void warn(Io& io, std::string_view text);

// "--help" or "--version" as the only argument of a design tool: the short
// usage (`designs`, one line on what the tool designs and writes; the
// replay file, the exit statuses, the manual page) or the version on the
// console.  True when the request was answered and the run is over.
bool answerUsageRequest(Io& io, std::string_view designs);

// An error report: the run ends with exit status 1 after the one line
// "<program>: <text>" on the error stream.
class RunError : public std::runtime_error {
public:
    explicit RunError(const std::string& text) : std::runtime_error(text) {}
};

// The console line of a design stop.
inline constexpr const char* kStopLine = "Stop - Program terminated.";

// The design stop: the console shows "Stop - Program terminated." and the
// run ends with exit status 2.  The reason, with the values that led to it,
// goes to the error stream just before, as "<program>: <reason>".
class RunStop : public std::exception {
public:
    explicit RunStop(std::string reason) : reason_(std::move(reason)) {}
    const char* what() const noexcept override { return kStopLine; }
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

enum ExitStatus { kExitNormal = 0, kExitError = 1, kExitStop = 2 };

// Runs one tool's main flow and turns its ending into the exit status.
int runTool(std::string_view program, Io& io, const std::function<void(Io&)>& flow);

// SIGINT, SIGTERM and SIGHUP end the program at any moment: the output
// files not yet committed are removed (a set being moved into place is
// moved completely first), the error stream shows "<program>: interrupted
// (SIGINT)" and the exit status is 1.  With `first`, the first of them
// only sets *first, so that the program can end its work in order; a
// further one ends it so.  Installed once; later calls change nothing.
void endOnSignals(std::string_view program, std::atomic<bool>* first = nullptr);

// `main` of every tool: the real console, the arguments, the current
// folder; the signals end it (endOnSignals).
int runMain(std::string_view program, int argc, char** argv, const std::function<void(Io&)>& flow);

}  // namespace horn
