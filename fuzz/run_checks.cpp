/*
 * Compares snapshots of a folder, held as maps from file name to contents, to judge how a
 * program's run ended. A caller fills the folder, runs the program and takes a second snapshot,
 * which is then held against the first. A check that fails ends in fault, which aborts the
 * process, so code after a check may rely on what it tested.
 */
#include "run_checks.hpp"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "test_files.hpp"

namespace horn::fuzz {

namespace fs = std::filesystem;

void fault(const RunEnd& run, const std::string& what) {
    const std::string& o = run.out;
    std::fprintf(stderr, "\n%s fault: %s\nexit status %d\nerror report: %s\nconsole (end): %s\n",
                 run.program.c_str(), what.c_str(), run.status, run.err.c_str(),
                 o.substr(o.size() > 600 ? o.size() - 600 : 0).c_str());
    std::abort();
}

void fillFolder(const fs::path& dir, const Files& files) {
    for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    for (const auto& [name, text] : files) testing::writeFile(dir / name, text);
}

Files filesIn(const fs::path& dir) {
    Files files;
    for (const auto& e : fs::directory_iterator(dir))
        files[e.path().filename().string()] =
            e.is_regular_file() ? testing::readFile(e.path()) : "<not a file>";
    return files;
}

Files writtenFiles(const Files& before, const Files& after) {
    Files written;
    for (const auto& [name, text] : after) {
        auto it = before.find(name);
        // A file rewritten with the same contents does not count, nor does a removed one.
        if (it == before.end() || it->second != text) written[name] = text;
    }
    return written;
}

bool isTemporary(const std::string& name) {
    const std::size_t part = name.rfind(".part-");
    // ".part-" and the six characters after it make 12: in "a.tor.part-1b2C3d", 5 + 12 = 17, the
    // whole length.
    return part != std::string::npos && part + 12 == name.size();
}

bool holdsWord(std::string_view text, std::string_view word) {
    std::string low;
    // Only the text is lowered, so `word` must be given in lower case.
    for (char c : text) low += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::size_t at = low.find(word); at != std::string::npos; at = low.find(word, at + 1)) {
        // Letters and digits extend a word, other characters end it: "-nan," holds "nan", "nano"
        // does not.
        const bool startOk = at == 0 || !std::isalnum(static_cast<unsigned char>(low[at - 1]));
        const std::size_t end = at + word.size();
        const bool endOk = end == low.size() || !std::isalnum(static_cast<unsigned char>(low[end]));
        if (startOk && endOk) return true;
    }
    return false;
}

void checkErrorReport(const RunEnd& run) {
    const std::string prefix = run.program + ": ";
    const std::string& e = run.err;
    // Beyond the prefix there must be at least one character and the line end.
    if (e.rfind(prefix, 0) != 0 || e.size() <= prefix.size() + 1 || e.back() != '\n' ||
        e.find('\n') != e.size() - 1)
        fault(run, "the error report is not one line \"" + prefix + "<text>\"");
    if (e.rfind(prefix + "internal error", 0) == 0) fault(run, "an internal error");
}

void checkFolderUnchanged(const RunEnd& run, const Files& before, const Files& after) {
    for (const auto& [name, text] : after) {
        auto it = before.find(name);
        if (it == before.end())
            fault(run, "file " + name + " left behind by a run that did not end normally");
        if (it->second != text) fault(run, "file " + name + " of an earlier run changed");
    }
    // The first loop cannot see a removed file, as it walks `after`.
    for (const auto& [name, text] : before)
        if (!after.count(name)) fault(run, "file " + name + " of an earlier run removed");
}

}  // namespace horn::fuzz
