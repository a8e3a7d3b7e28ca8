/*
 * Reads a horn file into a model, writes the model into a scratch folder with the writer for its
 * kind, and compares the texts before it compares the models. The first failure fills the fault
 * and ends the run, so the second read sees only files whose texts already matched. An empty fault
 * at the end means that both comparisons held.
 */
#include "round_trip.hpp"

#include "champ_writer.hpp"
#include "horn_reader.hpp"
#include "mesh_writer.hpp"
#include "prompted_input.hpp"
#include "run.hpp"
#include "test_files.hpp"
#include "tor_writer.hpp"

namespace horn::testing {

namespace fs = std::filesystem;

namespace {

// The file of one writer, written into `dir` under `name`.
template <class Write>
std::string written(const fs::path& dir, const std::string& name, Write write) {
    // The name may have folders in front, as a mesh name taken from a model can, and they must
    // exist before the file is opened.
    fs::create_directories((dir / name).parent_path());
    OutputFile file(dir, name, kTorUnit);
    write(file);
    file.commit();
    return readFile(dir / name);
}

// The first line where two texts differ, for the report.
std::string firstDifference(const std::string& was, const std::string& again) {
    // The callers pass texts that differ. If one is the beginning of the other, the walk stops at
    // the end of the shorter and names the line reached there.
    std::size_t at = 0, line = 1;
    while (at < was.size() && at < again.size() && was[at] == again[at]) {
        if (was[at] == '\n') ++line;
        ++at;
    }
    return "line " + std::to_string(line) + " differs";
}

}  // namespace

RoundTrip roundTrip(const fs::path& dir, const std::string& name) {
    RoundTrip r;
    try {
        r.model = readHornFiles(dir, name);
    } catch (const RunError& e) {
        r.fault = std::string("read back: ") + e.what();
        return r;
    }
    const HornModel& m = r.model;
    const HornFileKind kind = fileKind(m);
    const ScratchDir again("round-trip");
    // Only the last part of the name is kept, so the main file lies directly in the scratch folder
    // whatever folder it came from.
    const std::string base = fs::path(name).filename().string();
    std::string main, mesh;
    if (kind == HornFileKind::Champ)
        main = written(again, base, [&](OutputFile& f) { writeChampFile(m, f); });
    if (kind == HornFileKind::Mesh) mesh = written(again, base, [&](OutputFile& f) { writeMeshFile(m, f); });
    if (kind == HornFileKind::Tor) {
        // The mesh keeps the name the model holds for it, so the second read can find it from the
        // TOR file.
        if (m.rectangular()) mesh = written(again, m.files.mesh, [&](OutputFile& f) { writeMeshFile(m, f); });
        main = written(again, base, [&](OutputFile& f) { writeTorFile(m, f); });
    }
    const std::string was = readFile(dir / name);
    const std::string& first = kind == HornFileKind::Mesh ? mesh : main;
    if (first != was) {
        r.fault = name + " written again: " + firstDifference(was, first);
        return r;
    }
    if (kind == HornFileKind::Tor && m.rectangular()) {
        // Where the reader found it: beside the TOR file, else in `dir`.
        fs::path meshPath = (dir / name).parent_path() / m.files.mesh;
        if (!fs::exists(meshPath)) meshPath = dir / m.files.mesh;
        const std::string meshWas = readFile(meshPath);
        if (mesh != meshWas) {
            r.fault = m.files.mesh + " written again: " + firstDifference(meshWas, mesh);
            return r;
        }
    }
    // The written files read back give the same model (the names as read).
    try {
        HornModel read = readHornFiles(again, base);
        // The second read saw the scratch name, which would make equal models differ.
        read.files.tor = m.files.tor;
        if (kind == HornFileKind::Mesh) read.files.mesh = m.files.mesh;
        if (!(read == m)) r.fault = name + ": the files written again read back into another model";
    } catch (const RunError& e) {
        r.fault = std::string("written again, read back: ") + e.what();
    }
    return r;
}

}  // namespace horn::testing
