// Fuzz target of a program that reads the files the design tools write (a
// TOR file with a profile or a mesh object, a mesh file, CHAMP rows): the
// fuzzed bytes up to the first form feed are the file it reads; the bytes
// after it, when there is a form feed, are the mesh file that the file's
// tabulated_mesh object names, so that the two are mutated together.
// Without one, the mesh files of the checked-in corpus lie beside it as
// they are.  The folder also holds a file "of an earlier run" under every
// output name.  Whatever the files say, the run must end in one of two
// clean ways:
//   exit 0: only output files written, each complete (CR LF line ends, an
//           SVG picture well-formed XML, a CSV table rectangular), and no
//           "nan" or "inf" in them or on the console (unless the files
//           read hold that word);
//   exit 1: one error report line, "<program>: <file>: <reason>", naming
//           a file read, and every file of the folder exactly as before.
// Built once per program with HORN_READER_HEADER, HORN_READER_FLOW,
// HORN_READER_NAME, and HORN_READER_ARGS and HORN_READER_OUTPUTS (lists
// separated by '|'; the first argument is the file read).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include HORN_READER_HEADER
#include "run.hpp"
#include "run_checks.hpp"
#include "stream_io.hpp"
#include "test_files.hpp"
#include "tor_reader.hpp"
#include "xml_reader.hpp"

namespace {

namespace fs = std::filesystem;
using horn::fuzz::fault;
using horn::fuzz::Files;
using horn::fuzz::RunEnd;

std::vector<std::string> split(std::string_view list) {
    std::vector<std::string> out;
    for (std::size_t start = 0;;) {
        const std::size_t bar = list.find('|', start);
        out.emplace_back(list.substr(start, bar - start));
        if (bar == std::string_view::npos) return out;
        start = bar + 1;
    }
}

const std::vector<std::string> kArgs = split(HORN_READER_ARGS);
const std::vector<std::string> kOutputs = split(HORN_READER_OUTPUTS);
const std::string& inputName() { return kArgs.front(); }

bool isOutput(const std::string& name) {
    for (const std::string& o : kOutputs)
        if (o == name) return true;
    return false;
}

struct Folder {
    fs::path dir;
    Files before;  // the mesh files of the corpus and the earlier outputs
};

Folder makeFolder() {
    Folder f;
    f.dir = horn::testing::scratchDir(std::string("fuzz-") + HORN_READER_NAME);
    const fs::path corpus = fs::path(HORN_SOURCE_DIR) / "fuzz" / "corpus" / HORN_READER_NAME;
    if (fs::is_directory(corpus))
        for (const auto& e : fs::directory_iterator(corpus)) {
            const std::string text = horn::testing::readFile(e.path());
            if (e.is_regular_file() && text.rfind("[version]", 0) == 0)
                f.before[e.path().filename().string()] = text;
        }
    for (const std::string& o : kOutputs) f.before[o] = "earlier run of " + o + "\r\n";
    return f;
}

const Folder& folder() {
    static const Folder f = makeFolder();
    return f;
}

// The mesh file that the file's tabulated_mesh object names, or "".
std::string namedMesh(std::string_view file) {
    try {
        const horn::tor::Document doc = horn::tor::readTor(file);
        for (const horn::tor::Object& o : doc.objects) {
            if (o.type != "tabulated_mesh") continue;
            const horn::tor::Value* v = horn::tor::member(o, "file_name");
            return v && v->kind == horn::tor::Value::Kind::Words ? v->text : "";
        }
    } catch (const horn::tor::SyntaxError&) {
    }
    return "";
}

// Can the mesh file be written under that name: a plain name of the folder
// that is neither the file read nor an output?
bool writable(const std::string& name) {
    return !name.empty() && name != "." && name.size() <= 200 &&
           name.find_first_of(std::string("/\0", 2)) == std::string::npos && name != inputName() &&
           !isOutput(name);
}

// "nan", "inf" or "infinity" in `text`, unless the files read hold that
// word (as a name, say); empty when there is none.
std::string nonFinite(const std::string& text, const std::string& read) {
    for (const char* word : {"nan", "inf", "infinity"})
        if (horn::fuzz::holdsWord(text, word) && !horn::fuzz::holdsWord(read, word))
            return std::string("holds \"") + word + "\"";
    return "";
}

// The faults of one output file.
std::string outputFault(const std::string& name, const std::string& text, const std::string& read) {
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) return "does not end with CR LF";
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        if (at == 0 || text[at - 1] != '\r') return "a line does not end with CR LF";
    if (const std::string why = nonFinite(text, read); !why.empty()) return why;
    const std::string ext = fs::path(name).extension().string();
    if (ext == ".svg") {
        try {
            if (horn::testing::readXml(text)->name != "svg") return "a picture whose root is no <svg>";
        } catch (const std::exception& e) {
            return std::string("a picture that is not well-formed XML: ") + e.what();
        }
    } else if (ext == ".csv") {
        std::istringstream rows(text);
        std::size_t fields = 0;
        for (std::string row; std::getline(rows, row);) {
            const std::size_t n = static_cast<std::size_t>(std::count(row.begin(), row.end(), ',')) + 1;
            if (fields == 0) fields = n;
            if (n != fields) return "a table whose rows hold different numbers of fields";
        }
    }
    return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t feed = bytes.find('\f');
    const std::string file = bytes.substr(0, feed);
    // A mesh file outside the folder (a device, say) is not read.
    const std::string named = namedMesh(file);
    if (!named.empty() && (named[0] == '/' || named.find("..") != std::string::npos)) return -1;

    const Folder& f = folder();
    Files before = f.before;
    before[inputName()] = file;
    std::string mesh;
    if (feed != std::string::npos && writable(named)) {
        mesh = named;
        before[mesh] = bytes.substr(feed + 1);
    }
    horn::fuzz::fillFolder(f.dir, before);

    std::istringstream in;
    std::ostringstream out, err;
    horn::StreamIo io(in, out, err, kArgs, f.dir);
    const RunEnd run{HORN_READER_NAME, horn::runTool(HORN_READER_NAME, io.io(), HORN_READER_FLOW), out.str(),
                     err.str()};
    const Files after = horn::fuzz::filesIn(f.dir);

    if (run.status == horn::kExitNormal) {
        if (!run.err.empty()) fault(run, "an error report after a normal end");
        if (const std::string why = nonFinite(run.out, bytes); !why.empty()) fault(run, "the console " + why);
        Files kept = after;
        const Files written = horn::fuzz::writtenFiles(before, after);
        if (written.empty()) fault(run, "a normal end without an output file");
        for (const auto& [name, text] : written) {
            if (!isOutput(name)) fault(run, "wrote " + name + ", which is none of its outputs");
            const std::string why = outputFault(name, text, bytes);
            if (!why.empty()) fault(run, "output " + name + " " + why);
            kept[name] = before.at(name);
        }
        horn::fuzz::checkFolderUnchanged(run, before, kept);
        return 0;
    }
    if (run.status != horn::kExitError) fault(run, "an exit status other than 0 or 1");
    horn::fuzz::checkErrorReport(run);
    const std::string text = run.err.substr(run.program.size() + 2);
    const bool namesFile =
        text.rfind(inputName() + ": ", 0) == 0 || (!mesh.empty() && text.rfind(mesh + ": ", 0) == 0);
    if (!namesFile) fault(run, "the error report does not begin with the name of a file read");
    horn::fuzz::checkFolderUnchanged(run, before, after);
    return 0;
}
