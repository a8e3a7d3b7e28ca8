// Fuzz target of one tool's whole dialogue: the fuzzed bytes are the
// replay file, run in a scratch folder that also holds the tool's example
// input files and files "of an earlier run" under every file name that the
// seed replays use.  Whatever the replay file says, the run must end in one
// of three clean ways:
//   exit 0: every file it wrote (new or replaced) passes the structural
//           check, and no error report was written;
//   exit 1: one error report line, "<tool>: <text>", and every file of the
//           folder exactly as before: nothing replaced, nothing left behind;
//   exit 2: the console ends with the design stop, and the folder is as
//           before.
// Built once per tool with HORN_TOOL_HEADER, HORN_TOOL (its DesignTool)
// and HORN_TOOL_NAME.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include HORN_TOOL_HEADER
#include "run.hpp"
#include "stream_io.hpp"
#include "structure_check.hpp"
#include "test_files.hpp"
#include "tor_reader.hpp"

namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

constexpr const char* kReplayName = "fuzz.rpl";
constexpr const char* kArgumentName = "arg.tor";  // completes a blank file name

using horn::testing::readFile;
using horn::testing::writeFile;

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
    f.dir = fs::temp_directory_path() / ("horn-fuzz-" + std::string(HORN_TOOL_NAME) + "-" +
                                         std::to_string(::getpid()));
    fs::remove_all(f.dir);
    fs::create_directories(f.dir);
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
        if (!f.before.count(name) && name != kReplayName)
            f.before[name] = "earlier run of " + name + "\r\n";
    return f;
}

Folder& folder() {
    static Folder f = makeFolder();
    return f;
}

Files filesIn(const fs::path& dir) {
    Files files;
    for (const auto& e : fs::directory_iterator(dir))
        files[e.path().filename().string()] = e.is_regular_file() ? readFile(e.path()) : "<not a file>";
    return files;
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

bool holdsWord(const std::string& text, std::string_view word) {
    std::string low;
    for (char c : text) low += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::size_t at = low.find(word); at != std::string::npos; at = low.find(word, at + 1)) {
        const bool startOk = at == 0 || !std::isalnum(static_cast<unsigned char>(low[at - 1]));
        const std::size_t end = at + word.size();
        const bool endOk = end == low.size() || !std::isalnum(static_cast<unsigned char>(low[end]));
        if (startOk && endOk) return true;
    }
    return false;
}

[[noreturn]] void fault(const std::string& what, int status, const std::string& out, const std::string& err) {
    std::fprintf(stderr, "\n%s fault: %s\nexit status %d\nerror report: %s\nconsole (end): %s\n", HORN_TOOL_NAME,
                 what.c_str(), status, err.c_str(),
                 out.substr(out.size() > 600 ? out.size() - 600 : 0).c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string replay(reinterpret_cast<const char*>(data), size);
    if (!staysInFolder(replay)) return -1;

    Folder& f = folder();
    for (const auto& e : fs::directory_iterator(f.dir)) fs::remove_all(e.path());
    for (const auto& [name, text] : f.before) writeFile(f.dir / name, text);
    writeFile(f.dir / kReplayName, replay);
    Files before = f.before;
    before[kReplayName] = replay;

    std::istringstream in(std::string("y\n") + kReplayName + "\n");
    std::ostringstream out, err;
    horn::StreamIo io(in, out, err, {kArgumentName}, f.dir);
    const int status = horn::runTool(HORN_TOOL_NAME, io.io(), horn::designFlow(HORN_TOOL));
    const std::string o = out.str(), e = err.str();
    const Files after = filesIn(f.dir);

    if (status == horn::kExitNormal) {
        if (!e.empty()) fault("an error report after a normal end", status, o, e);
        Files written;
        for (const auto& [name, text] : after) {
            auto it = before.find(name);
            if (it == before.end() || it->second != text) written[name] = text;
        }
        if (written.empty()) fault("a normal end without an output file", status, o, e);
        // Temporary files are <name>.part or <name>.partN.
        for (const auto& [name, text] : written) {
            const std::size_t part = name.rfind(".part");
            const bool temporary = part != std::string::npos &&
                                   name.find_first_not_of("0123456789", part + 5) == std::string::npos;
            if (temporary && replay.find(".part") == std::string::npos)
                fault("temporary file " + name + " left behind", status, o, e);
        }
        std::string faults;
        for (const std::string& fl : horn::testing::checkOutputFiles(written)) faults += "\n  " + fl;
        if (!faults.empty()) fault("malformed output:" + faults, status, o, e);
        return 0;
    }
    if (status == horn::kExitError) {
        const std::string prefix = std::string(HORN_TOOL_NAME) + ": ";
        if (e.rfind(prefix, 0) != 0 || e.size() <= prefix.size() + 1 || e.back() != '\n' ||
            e.find('\n') != e.size() - 1)
            fault("the error report is not one line \"" + prefix + "<text>\"", status, o, e);
        // A value in the report is a finite number (file names aside: those
        // of file reports follow ", unit", those of rejected names are quoted).
        // A quoted name may hold quotes of its own: all from the first quote
        // to the last are the name.
        std::string text = e.substr(0, e.find(", unit "));
        const std::size_t firstQuote = text.find('"');
        if (firstQuote != std::string::npos) text.erase(firstQuote, text.rfind('"') - firstQuote + 1);
        if (holdsWord(text, "nan") || holdsWord(text, "inf"))
            fault("the error report shows a non-finite value", status, o, e);
        if (e.rfind(prefix + "internal error", 0) == 0) fault("an internal error", status, o, e);
    } else if (status == horn::kExitStop) {
        if (!e.empty()) fault("an error report after the design stop", status, o, e);
        const std::string stop = "Stop - Program terminated.\n";
        if (o.size() < stop.size() || o.compare(o.size() - stop.size(), stop.size(), stop) != 0)
            fault("the design stop is not the last console line", status, o, e);
    } else {
        fault("an exit status other than 0, 1 or 2", status, o, e);
    }
    for (const auto& [name, text] : after) {
        auto it = before.find(name);
        if (it == before.end()) fault("file " + name + " left behind by a run that did not end normally", status, o, e);
        if (it->second != text) fault("file " + name + " of an earlier run changed", status, o, e);
    }
    for (const auto& [name, text] : before)
        if (!after.count(name)) fault("file " + name + " of an earlier run removed", status, o, e);
    return 0;
}
