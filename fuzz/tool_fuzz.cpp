// Fuzz target of one tool's whole dialogue: the fuzzed bytes are the
// replay file, run in a scratch folder that also holds the tool's example
// input files and files "of an earlier run" under every file name that the
// seed replays use.  Whatever the replay file says, the run must end in one
// of three clean ways:
//   exit 0: every file it wrote (new or replaced) passes the structural
//           check (a horn outline among it) and reads back into a horn
//           model that writes it again byte for byte, and the error
//           stream holds warnings ("<tool>: warning: <text>") at most;
//   exit 1: one error report line, "<tool>: <text>", and every file of the
//           folder exactly as before: nothing replaced, nothing left behind;
//   exit 2: the console ends with the design stop, the error stream holds
//           its reason (one report line) at most, and the folder is as
//           before.
// Built once per tool with HORN_TOOL_HEADER, HORN_TOOL (its DesignTool)
// and HORN_TOOL_NAME.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include HORN_TOOL_HEADER
#include "round_trip.hpp"
#include "run.hpp"
#include "run_checks.hpp"
#include "stream_io.hpp"
#include "structure_check.hpp"
#include "test_files.hpp"
#include "tor_reader.hpp"

namespace {

namespace fs = std::filesystem;
using horn::fuzz::fault;
using horn::fuzz::Files;
using horn::fuzz::RunEnd;

constexpr const char* kReplayName = "fuzz.rpl";
constexpr const char* kArgumentName = "arg.tor";  // completes a blank file name

using horn::testing::readFile;

std::vector<std::string> lines(std::string_view text) { return horn::tor::splitLines(text); }

// A replay line that names a file: letters, digits, '_', '-' and '.', with
// an extension of letters.
bool looksLikeFileName(std::string line) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    const std::size_t dot = line.rfind('.');
    if (line.empty() || dot == std::string::npos || dot == 0 || dot + 1 == line.size()) return false;
    for (char c : line)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') return false;
    for (std::size_t i = dot + 1; i < line.size(); ++i)
        if (!std::isalpha(static_cast<unsigned char>(line[i]))) return false;
    return true;
}

// The folder before every run: the input files of the tool's examples and
// whole-run cases as they are, and a file of an earlier run under every
// other name that their replay files and the checked-in corpus use.
struct Folder {
    fs::path dir;
    Files before;
};

void addNames(const std::string& replay, std::vector<std::string>& names) {
    for (const std::string& l : lines(replay))
        if (looksLikeFileName(l)) names.push_back(l.substr(0, l.find_last_not_of(' ') + 1));
}

Folder makeFolder() {
    Folder f;
    f.dir = horn::testing::scratchDir(std::string("fuzz-") + HORN_TOOL_NAME);
    std::vector<std::string> names{kArgumentName};
    const std::string prefix = std::string(HORN_TOOL_NAME) + "-";
    const fs::path source(HORN_SOURCE_DIR);
    // The examples: replay files, and the other input files beside them.
    const fs::path examples = source / "examples";
    if (fs::is_directory(examples))
        for (const auto& e : fs::directory_iterator(examples)) {
            const std::string file = e.path().filename().string();
            if (!e.is_regular_file() || file.rfind(prefix, 0) != 0) continue;
            const std::string text = readFile(e.path());
            if (e.path().extension() == ".rpl")
                addNames(text, names);
            else
                f.before.emplace(file, text);
        }
    // The checked-in corpus.
    const fs::path corpus = source / "fuzz" / "corpus" / HORN_TOOL_NAME;
    if (fs::is_directory(corpus))
        for (const auto& e : fs::directory_iterator(corpus))
            if (e.is_regular_file()) addNames(readFile(e.path()), names);
    // The whole-run cases: the replay file that the console names, the
    // arguments, and every other input file (a depth list, an existing
    // output file) as it is.
    const fs::path cases = source / HORN_TOOL_NAME / "testdata";
    if (fs::is_directory(cases))
        for (const auto& c : fs::directory_iterator(cases)) {
            if (!c.is_directory()) continue;
            const std::vector<std::string> console = lines(readFile(c.path() / "console.in"));
            const std::string replayName = console.size() > 1 ? console[1] : "";
            for (const auto& e : fs::directory_iterator(c.path())) {
                const std::string file = e.path().filename().string();
                if (!e.is_regular_file() || file == "console.in") continue;
                const std::string text = readFile(e.path());
                if (file == replayName || file == "args")
                    addNames(text, names);
                else
                    f.before.emplace(file, text);
            }
        }
    for (const std::string& name : names)
        if (!f.before.count(name) && name != kReplayName) f.before[name] = "earlier run of " + name + "\r\n";
    return f;
}

Folder& folder() {
    static Folder f = makeFolder();
    return f;
}

// A file name answer may leave the scratch folder only through an absolute
// name or "..": such inputs are not run, so that the fuzzer writes nowhere
// else on the machine.
bool staysInFolder(std::string_view replay) {
    for (const std::string& l : lines(replay)) {
        if (l.find("..") != std::string::npos) return false;
        const std::size_t first = l.find_first_not_of(" \t");
        if (first != std::string::npos && l[first] == '/' &&
            l.find_first_not_of(" \t", first + 1) != std::string::npos)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string replay(reinterpret_cast<const char*>(data), size);
    if (!staysInFolder(replay)) return -1;

    const Folder& f = folder();
    Files before = f.before;
    before[kReplayName] = replay;
    horn::fuzz::fillFolder(f.dir, before);

    std::istringstream in(std::string("y\n") + kReplayName + "\n");
    std::ostringstream out, err;
    horn::StreamIo io(in, out, err, {kArgumentName}, f.dir);
    const RunEnd run{HORN_TOOL_NAME, horn::runTool(HORN_TOOL_NAME, io.io(), horn::designFlow(HORN_TOOL)),
                     out.str(), err.str()};
    const std::string &o = run.out, &e = run.err;
    const Files after = horn::fuzz::filesIn(f.dir);

    if (run.status == horn::kExitNormal) {
        // Only warnings, one line each, and no value in them that is not finite.
        const std::string warning = std::string(HORN_TOOL_NAME) + ": warning: ";
        for (const std::string& l : lines(e))
            if (l.rfind(warning, 0) != 0 || l.size() == warning.size())
                fault(run, "an error report after a normal end");
        if (!e.empty() && e.back() != '\n') fault(run, "a warning without its line end");
        // A quoted name (a file name cut short) is the user's text.
        for (std::string l : lines(e)) {
            const std::size_t firstQuote = l.find('"');
            if (firstQuote != std::string::npos) l.erase(firstQuote, l.rfind('"') - firstQuote + 1);
            if (horn::fuzz::holdsWord(l, "nan") || horn::fuzz::holdsWord(l, "inf"))
                fault(run, "a warning shows a non-finite value");
        }
        const Files written = horn::fuzz::writtenFiles(before, after);
        if (written.empty()) fault(run, "a normal end without an output file");
        for (const auto& [name, text] : written)
            if (horn::fuzz::isTemporary(name) && replay.find(".part") == std::string::npos)
                fault(run, "temporary file " + name + " left behind");
        std::string faults;
        for (const std::string& fl : horn::testing::checkOutputFiles(written)) faults += "\n  " + fl;
        if (!faults.empty()) fault(run, "malformed output:" + faults);
        // Each file read back into its horn and written again is the same.
        for (const auto& [name, text] : written)
            if (const std::string rt = horn::testing::roundTrip(f.dir, name).fault; !rt.empty())
                fault(run, "round trip: " + rt);
        return 0;
    }
    // The one report line of an error, or the reason of a stop: a value in
    // it is a finite number (file names aside: those of rejected names are
    // quoted, and a quoted name may hold quotes of its own: all from the
    // first quote to the last are the name; those of file reports follow
    // ", unit", which a quoted name may hold too, so the quoted name goes
    // first).
    auto checkReport = [&] {
        horn::fuzz::checkErrorReport(run);
        std::string text = e;
        const std::size_t firstQuote = text.find('"');
        if (firstQuote != std::string::npos) text.erase(firstQuote, text.rfind('"') - firstQuote + 1);
        text.erase(std::min(text.find(", unit "), text.size()));
        if (horn::fuzz::holdsWord(text, "nan") || horn::fuzz::holdsWord(text, "inf"))
            fault(run, "the error report shows a non-finite value");
    };
    if (run.status == horn::kExitError) {
        checkReport();
    } else if (run.status == horn::kExitStop) {
        // Every stop gives its reason: one report line, with finite values.
        checkReport();
        const std::string stop = "Stop - Program terminated.\n";
        if (o.size() < stop.size() || o.compare(o.size() - stop.size(), stop.size(), stop) != 0)
            fault(run, "the design stop is not the last console line");
    } else {
        fault(run, "an exit status other than 0, 1 or 2");
    }
    horn::fuzz::checkFolderUnchanged(run, before, after);
    return 0;
}
