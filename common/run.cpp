/*
 * Carries a tool's flow from the process's console to an exit status. The signal handlers go in
 * first, then the flow runs on an Io, and its normal return or its exception decides the status
 * and what the error stream shows. Warnings wait in the Io until the flow has returned. A signal
 * takes a separate path: it ends the process from the handler, past the catch clauses, using only
 * state stored before the handler was installed.
 */
#include "run.hpp"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>

#include "build_info.hpp"
#include "output_file.hpp"

namespace horn {

namespace {

void writeReport(TextOut& err, std::string_view program, std::string_view text) {
    std::string line(program);
    line += ": ";
    line += text;
    line += '\n';
    err.write(line);
}

// What the signal handler needs, set before it is installed.
char signalProgram[64];
std::atomic<bool>* firstSignal = nullptr;
std::atomic<bool> signalsInstalled{false};

// Writes the rest again after a short write and retries one cut off by a signal; other failures
// are dropped, as there is nowhere left to report them.
void writeAll(const char* text, std::size_t n) {
    while (n > 0) {
        const ssize_t k = ::write(2, text, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return;
        text += k;
        n -= static_cast<std::size_t>(k);
    }
}

// The signal may land in the middle of an allocation or a stream write, so the text is built in a
// stack buffer and _exit skips destructors and exit handlers.
extern "C" void onEndSignal(int sig) {
    // With a flag given, exchange returns false for the first signal, which only sets it; the next
    // one finds true and goes on to end the program.
    if (firstSignal && !firstSignal->exchange(true)) return;
    static std::atomic<bool> once{false};
    if (once.exchange(true)) return;  // a second signal while the first ends the program
    removeTemporariesOnSignal();
    const char* name = sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "SIGHUP";
    // The longest line fits: 63 characters of name, 17 + 7 + 17 of text and the newline make 105.
    char line[128];
    std::size_t n = 0;
    auto add = [&](const char* t) {
        for (; *t && n < sizeof line; ++t) line[n++] = *t;
    };
    add(signalProgram);
    add(": interrupted by ");
    add(name);
    if (!outputPlaced()) add("; nothing written");
    add("\n");
    writeAll(line, n);
    ::_exit(kExitError);
}

}  // namespace

void endOnSignals(std::string_view program, std::atomic<bool>* first) {
    if (signalsInstalled.exchange(true)) return;
    // A longer name is cut to 63 characters, leaving room for the terminating zero that the
    // handler's loop stops at.
    const std::size_t n = std::min(program.size(), sizeof signalProgram - 1);
    std::memcpy(signalProgram, program.data(), n);
    signalProgram[n] = '\0';
    firstSignal = first;
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    // Each of the three signals blocks the others while the handler runs, so they cannot nest in
    // one thread.
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, s);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
}

void warn(Io& io, std::string_view text) { io.warnings.push_back("warning: " + std::string(text)); }

bool answerUsageRequest(Io& io, std::string_view designs) {
    // Beside any other argument, "--help" and "--version" count as ordinary arguments.
    if (io.args.size() != 1) return false;
    const std::string& p = io.program;
    if (io.args[0] == "--version") {
        io.out.write(p + " " + HORN_VERSION + "\n");
        return true;
    }
    if (io.args[0] != "--help") return false;
    io.out.write("Usage: " + p + " [FILE...]\n" + std::string(designs) +
                 "\n"
                 "\n"
                 "It asks its questions on the console.  Answer y to \" File input? \" and name a\n"
                 "replay file to take the answers from that file instead: one answer per line,\n"
                 "in the order of the questions.  Each FILE completes a file name answered blank.\n"
                 "\n"
                 "Exit status: 0 normal end, files complete; 1 an error report on standard\n"
                 "error, nothing written; 2 \"Stop - Program terminated.\": the design cannot\n"
                 "proceed.  Warnings (\"" +
                 p +
                 ": warning: ...\") leave the status 0.\n"
                 "\n"
                 "See man " +
                 p +
                 ".  flareview(1) draws its files, flaresim(1) computes the far\n"
                 "field of its TOR file, and flaresweep(1) runs it over many answers.\n");
    return true;
}

int runTool(std::string_view program, Io& io, const std::function<void(Io&)>& flow) {
    io.program = std::string(program);
    int status = kExitNormal;
    try {
        flow(io);
        // Reached only when the flow returns; an exception skips the warnings.
        for (const std::string& w : io.warnings) writeReport(io.err, program, w);
    } catch (const RunStop& stop) {
        if (!stop.reason().empty()) {
            // The console so far, then the reason, then the stop line.
            io.out.flush();
            writeReport(io.err, program, stop.reason());
            io.err.flush();
        }
        io.out.write(stop.what());
        io.out.write("\n");
        status = kExitStop;
    } catch (const RunError& error) {
        // Flushed first so that the report follows the prompts already shown.
        io.out.flush();
        writeReport(io.err, program, error.what());
        status = kExitError;
    } catch (const std::bad_alloc&) {
        io.out.flush();
        writeReport(io.err, program, "out of memory: the run needs more memory than the machine gives it");
        status = kExitError;
    } catch (const std::exception& error) {
        io.out.flush();
        writeReport(io.err, program, std::string("internal error: ") + error.what());
        status = kExitError;
    }
    io.out.flush();
    io.err.flush();
    return status;
}

int runMain(std::string_view program, int argc, char** argv, const std::function<void(Io&)>& flow) {
    endOnSignals(program);
    FdIn console(0);
    FdOut out(1), err(2);
    Io io{console, out, err, {}, std::filesystem::path(".")};
    io.terminal = ::isatty(0) == 1;
    for (int i = 1; i < argc; ++i) io.args.emplace_back(argv[i]);
    return runTool(program, io, flow);
}

}  // namespace horn
