/*
 * Turns the text of a TOR, mesh or CHAMP file into a HornModel. readHornFiles loads the text,
 * readHornText tells the format by its first line with a word, and readTorFile, readMesh or
 * readChamp fills the model. A TOR file is parsed into objects; its geometry object gives the
 * outline or names a mesh file, then the unit and the port plane are set, and readSetup comes last
 * because it converts port lengths into that unit. Faults go to refuseFile, which throws a
 * RunError; a reading for a drawing forgives set-up faults that end an analysis.
 */
#include "horn_reader.hpp"

#include <cmath>
#include <map>
#include <optional>
#include <variant>

#include "file_error.hpp"
#include "run.hpp"
#include "tor_reader.hpp"
#include "units.hpp"

namespace horn {

namespace fs = std::filesystem;

namespace {

using tor::splitLines;
using tor::splitWords;

std::string joined(const std::vector<std::string>& w) {
    std::string out;
    for (const std::string& s : w) out += (out.empty() ? "" : " ") + s;
    return out;
}

// The factor to metres of a unit text ("in", "mm", ...), or 0 when it is
// none of the five units.
double unitFactor(std::string_view unit) {
    const LengthUnitCode code = unitOfSymbol(unit);
    return code == kNoUnit ? 0 : lengthUnit(code).factor;
}

// A row of exactly two numbers (z, rho) of a profile table or a CHAMP file.
ProfilePoint outlineRow(const std::vector<std::string>& row, int line, const std::string& file,
                        const std::string& what) {
    if (row.size() != 2)
        refuseFile(file, atLine(line) + what + " \"" + joined(row) + "\" is not two numbers (z, rho)");
    const std::optional<double> z = tor::number(row[0]);
    const std::optional<double> rho = tor::number(row[1]);
    if (!z) refuseFile(file, atLine(line) + what + " holds " + row[0] + ", which is not a number");
    if (!rho) refuseFile(file, atLine(line) + what + " holds " + row[1] + ", which is not a number");
    return {*z, *rho};
}

// The unit of a length member: its first word.
std::string unitOf(const tor::Value* v) {
    if (!v || v->kind != tor::Value::Kind::Words || v->words.empty()) return "";
    return v->words[0];
}

void setUnit(HornModel& m, const std::string& word) {
    // A word that is no known unit is kept in otherUnit, so the model still holds what the file
    // wrote; a known unit clears otherUnit.
    m.unit = unitOfSymbol(word);
    m.otherUnit = m.unit == kNoUnit ? word : "";
}

// The port plane: z of the first waveguide port of the mom object, in the
// horn's unit.  Absent when the file has no mom object or no port.
std::optional<double> portPosition(const tor::Document& doc, const std::string& unit,
                                   const std::string& file) {
    for (const tor::Object& o : doc.objects) {
        // The first mom object decides: when it has no usable port the answer is nullopt, and
        // later mom objects are not searched.
        if (o.type != "mom") continue;
        const tor::Value* ports = tor::member(o, "waveguide_ports");
        if (!ports || ports->kind != tor::Value::Kind::Sequence || ports->items.empty()) return std::nullopt;
        const tor::Value& port = ports->items[0];
        if (port.kind != tor::Value::Kind::Struct) return std::nullopt;
        const tor::Value* z = tor::field(port, "z");
        if (!z || z->kind != tor::Value::Kind::Words || z->words.empty()) return std::nullopt;
        const std::optional<double> value = tor::number(z->words[0]);
        if (!value)
            refuseFile(file, atLine(z->line) + o.name + " port position " + z->text + " is not a number");
        const std::string portUnit = z->words.size() > 1 ? z->words[1] : unit;
        if (portUnit == unit || unit.empty()) return *value;
        // Both factors lead to metres, so their quotient converts: 50 mm in a horn given in cm is
        // 50 * 0.001 / 0.01 = 5. A unit without a factor leaves the port unplaced, which also
        // keeps a zero out of the division.
        const double from = unitFactor(portUnit), to = unitFactor(unit);
        if (from == 0 || to == 0) return std::nullopt;
        return *value * from / to;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- mesh

void readMesh(const std::string& text, const std::string& file, HornModel& m) {
    const std::vector<std::string> lines = splitLines(text);
    if (lines.size() < 2 || lines[0] != "[version]" || lines[1] != "TICRA Mesh File, Version 1.0")
        refuseFile(file,
                   "is not a mesh file of version 1.0 (its first lines are not \"[version]\" and "
                   "\"TICRA Mesh File, Version 1.0\")");
    std::map<int, int> nodeLine;                       // node number -> its line
    // Patches are remembered by index and not by pointer, since m.mesh grows during the reading
    // and may move its records.
    std::vector<std::pair<int, std::size_t>> patchAt;  // line of the corners, record index
    bool anyPatch = false;
    std::size_t i = 2;
    auto lineAfter = [&](std::size_t k, const std::string& what) -> const std::string& {
        if (k >= lines.size()) refuseFile(file, atLine(static_cast<int>(k)) + what + " ends with the file");
        return lines[k];
    };
    // Refuses a number written with a point or an exponent, even 12.0. The bound of 1e9 is tested
    // before the cast, because a double outside the range of int has no defined conversion.
    auto wholeNumber = [&](const std::string& w, std::size_t line, const std::string& what) {
        const std::optional<double> v = tor::number(w);
        if (!v || w.find_first_of(".eEdD") != std::string::npos || *v > 1e9 || *v < -1e9)
            refuseFile(file, atLine(static_cast<int>(line) + 1) + what + " " + w + " is not a whole number");
        return static_cast<int>(*v);
    };
    // Each turn starts at the head of a record, and each branch moves i past the lines it took:
    // one for an empty line, two for a title, region or node, three for a patch. A wrong step
    // would take data for a head and end in the refusal at the bottom.
    while (i < lines.size()) {
        const std::vector<std::string> head = splitWords(lines[i]);
        if (head.empty()) {
            ++i;
            continue;
        }
        if (head[0] == "[title]" || head[0] == "[region]") {
            i += 2;
            continue;
        }
        if (head[0] == "[node]") {
            if (head.size() != 2)
                refuseFile(file, atLine(static_cast<int>(i) + 1) + "node record without its number");
            MeshNode n;
            n.number = wholeNumber(head[1], i, "node number");
            const std::vector<std::string> xyz = splitWords(lineAfter(i + 1, "node " + head[1]));
            if (xyz.size() != 3)
                refuseFile(
                    file, atLine(static_cast<int>(i) + 2) + "node " + head[1] + " has not three coordinates");
            double* c[3] = {&n.x, &n.y, &n.z};
            for (int k = 0; k < 3; ++k) {
                const std::optional<double> v = tor::number(xyz[k]);
                if (!v)
                    refuseFile(file, atLine(static_cast<int>(i) + 2) + "node " + head[1] + " coordinate " +
                                         xyz[k] + " is not a number");
                *c[k] = *v;
            }
            // emplace inserts nothing and reports false when the number is already there, so one
            // call both records the node and finds a duplicate.
            if (!nodeLine.emplace(n.number, static_cast<int>(i) + 1).second)
                refuseFile(file, atLine(static_cast<int>(i) + 1) + "a second node " + head[1]);
            m.mesh.push_back(n);
            i += 2;
            continue;
        }
        if (head[0] == "[patch]") {
            if (head.size() != 2)
                refuseFile(file, atLine(static_cast<int>(i) + 1) + "patch record without its number");
            MeshPatch p;
            p.number = wholeNumber(head[1], i, "patch number");
            const std::vector<std::string> attr = splitWords(lineAfter(i + 1, "patch " + head[1]));
            if (attr.empty() || attr[0] != "4")
                refuseFile(file, atLine(static_cast<int>(i) + 2) + "patch " + head[1] +
                                     " is not a patch of four nodes");
            const std::vector<std::string> corners = splitWords(lineAfter(i + 2, "patch " + head[1]));
            if (corners.size() != 4)
                refuseFile(
                    file, atLine(static_cast<int>(i) + 3) + "patch " + head[1] + " does not name four nodes");
            for (int k = 0; k < 4; ++k) p.nodes[k] = wholeNumber(corners[k], i + 2, "patch node");
            patchAt.emplace_back(static_cast<int>(i) + 3, m.mesh.size());
            m.mesh.push_back(p);
            anyPatch = true;
            i += 3;
            continue;
        }
        refuseFile(file, atLine(static_cast<int>(i) + 1) + "expected a [node] or [patch] record, found \"" +
                             lines[i] + "\"");
    }
    // Corners are checked only after the whole file is read, as a patch may stand before the nodes
    // it names.
    for (const auto& [line, k] : patchAt) {
        const MeshPatch& p = std::get<MeshPatch>(m.mesh[k]);
        for (int c : p.nodes)
            if (!nodeLine.contains(c))
                refuseFile(file, atLine(line) + "patch " + std::to_string(p.number) + " names node " +
                                     std::to_string(c) + ", which the file does not hold");
    }
    if (!anyPatch) refuseFile(file, "holds no patch");
}

// ---------------------------------------------------------------- set-up

const tor::Object& object(const tor::Document& doc, const std::string& name, const std::string& file) {
    const tor::Object* o = doc.find(name);
    if (!o) refuseFile(file, "holds no object " + name);
    return *o;
}

const tor::Value& need(const tor::Value* v, const tor::Object& o, const std::string& what,
                       const std::string& file) {
    if (!v) refuseFile(file, atLine(o.line) + o.name + " has no " + what);
    return *v;
}

// The number that begins a value ("9.00000E+00 GHz", "1"), with the unit
// that follows it, if any.
double numberOf(const tor::Value& v, const std::string& what, const std::string& file,
                std::string* unit = nullptr) {
    if (v.kind != tor::Value::Kind::Words || v.words.empty())
        refuseFile(file, atLine(v.line) + what + " is not a number");
    const std::optional<double> x = tor::number(v.words[0]);
    if (!x) refuseFile(file, atLine(v.line) + what + " " + v.text + " is not a number");
    // Set to empty when no unit follows, so the caller does not see a value left from before.
    if (unit) *unit = v.words.size() > 1 ? v.words[1] : "";
    return *x;
}

int wholeNumberOf(const tor::Value& v, const std::string& what, const std::string& file) {
    // Judges the value and not its spelling, unlike wholeNumber in readMesh: 1.0E+01 is taken as
    // 10, while 2.5 is refused. The bound again comes before the cast to int.
    const double x = numberOf(v, what, file);
    if (x != std::floor(x) || std::abs(x) > 1e9)
        refuseFile(file, atLine(v.line) + what + " " + v.text + " is not a whole number");
    return static_cast<int>(x);
}

// The frequency range as written.  Only an analysis, which solves at each
// frequency, is bounded to kMaxFrequencies; a drawing reads any count the
// tools write.
FrequencyRange frequencies(const tor::Document& doc, const std::string& file, HornUse use) {
    const tor::Object& o = object(doc, "frequency", file);
    const tor::Value& range = need(tor::member(o, "frequency_range"), o, "frequency_range", file);
    if (range.kind != tor::Value::Kind::Struct)
        refuseFile(file, atLine(range.line) + "frequency_range is not a struct");
    // Reads one end of the range in GHz: 9500 MHz gives 9500 * 1e-3 = 9.5. The unit must be there
    // and in exactly this spelling; unlike a length, a frequency without a unit is refused.
    auto ghz = [&](const char* field) {
        std::string unit;
        const double f = numberOf(need(tor::field(range, field), o, field, file), field, file, &unit);
        double scale = 0;
        if (unit == "GHz")
            scale = 1;
        else if (unit == "MHz")
            scale = 1e-3;
        else if (unit == "kHz")
            scale = 1e-6;
        else if (unit == "Hz")
            scale = 1e-9;
        else
            refuseFile(file, atLine(range.line) + std::string(field) +
                                 " has no frequency unit (GHz, MHz, kHz or Hz)");
        // Written as a negation so that a NaN, for which the comparison is false, is refused along
        // with zero and negative values; isfinite takes care of infinity.
        if (!(f * scale > 0) || !std::isfinite(f * scale))
            refuseFile(file, atLine(range.line) + std::string(field) + " is not a frequency above 0");
        return f * scale;
    };
    FrequencyRange r;
    r.start = ghz("start_frequency");
    r.stop = ghz("end_frequency");
    r.count =
        wholeNumberOf(need(tor::field(range, "number_of_frequencies"), o, "number_of_frequencies", file),
                      "number_of_frequencies", file);
    // The check for an analysis comes first, so its report names the whole permitted range. The
    // one after it is therefore reached with a count below 1 only by a drawing.
    if (use == HornUse::Analysis && (r.count < 1 || r.count > kMaxFrequencies))
        refuseFile(file, atLine(range.line) + "number_of_frequencies " + std::to_string(r.count) +
                             " is not from 1 to " + std::to_string(kMaxFrequencies));
    if (r.count < 1)
        refuseFile(file,
                   atLine(range.line) + "number_of_frequencies " + std::to_string(r.count) + " is below 1");
    return r;
}

// The mode the excitation refers to (else the file's only mode object).
WaveguideMode mode(const tor::Document& doc, const std::string& file) {
    const tor::Object* m = nullptr;
    // The first entry of the excitation is followed to its mode when it holds a reference. A
    // missing or malformed link falls back to the search below, but a reference to an object that
    // the file lacks is refused by object().
    if (const tor::Object* ex = doc.find("mom_waveguide_excitation")) {
        const tor::Value* seq = tor::member(*ex, "excitations");
        if (seq && seq->kind == tor::Value::Kind::Sequence && !seq->items.empty()) {
            const tor::Value* ref = tor::field(seq->items[0], "waveguide_mode");
            if (ref && ref->kind == tor::Value::Kind::Ref) m = &object(doc, ref->words[0], file);
        }
    }
    // The loop has no break, so of several mode objects the last one in the file is used.
    if (!m)
        for (const tor::Object& o : doc.objects)
            if (o.type == "circular_waveguide_mode" || o.type == "rectangular_waveguide_mode") m = &o;
    if (!m) refuseFile(file, "holds no waveguide mode object");
    WaveguideMode w;
    // A feed horn's port modes have small indices; a larger one would only
    // send the search for its Bessel zero on for ever.
    auto index = [&](const char* what) {
        const tor::Value& v = need(tor::member(*m, what), *m, what, file);
        const int i = wholeNumberOf(v, what, file);
        if (i < 0 || i > kMaxModeIndex)
            refuseFile(file, atLine(v.line) + m->name + " " + what + " " + v.text + " is not from 0 to " +
                                 std::to_string(kMaxModeIndex));
        return i;
    };
    w.m = index("m_index");
    w.n = index("n_index");
    const tor::Value& type = need(tor::member(*m, "mode_type"), *m, "mode_type", file);
    if (type.text != "TE" && type.text != "TM")
        refuseFile(file, atLine(type.line) + m->name + " mode_type " + type.text + " is neither TE nor TM");
    w.te = type.text == "TE";
    return w;
}

double lengthIn(const tor::Value& v, const std::string& what, const HornModel& m, const std::string& file) {
    std::string unit;
    const double x = numberOf(v, what, file, &unit);
    if (unit.empty() || unit == m.unitSymbol()) return x;
    const double from = unitFactor(unit);
    if (from == 0) refuseFile(file, atLine(v.line) + what + " " + v.text + " has no length unit");
    // Converts through metres into the horn's unit: 1 in for a horn in mm is 1 * 0.0254 / 0.001 =
    // 25.4. setUnit must have set m.unit before this runs.
    return x * from / lengthUnit(m.unit).factor;
}

void readPort(const tor::Document& doc, HornModel& m, const std::string& file) {
    const tor::Object& port = object(doc, "port", file);
    WaveguidePort& p = m.port;
    if (!m.rectangular()) {
        p.radius = lengthIn(need(tor::member(port, "radius"), port, "radius", file), "port radius", m, file);
        if (!(p.radius > 0)) refuseFile(file, atLine(port.line) + "the port radius is not above 0");
    } else {
        p.xSide = lengthIn(need(tor::member(port, "x_dimension"), port, "x_dimension", file),
                           "port x_dimension", m, file);
        p.ySide = lengthIn(need(tor::member(port, "y_dimension"), port, "y_dimension", file),
                           "port y_dimension", m, file);
    }
}

// The expansion settings the port refers to.
ModalExpansion expansion(const tor::Document& doc, const std::string& file) {
    const tor::Object& port = object(doc, "port", file);
    const tor::Value& ref =
        need(tor::member(port, "port_expansion_settings"), port, "port_expansion_settings", file);
    if (ref.kind != tor::Value::Kind::Ref)
        refuseFile(file, atLine(ref.line) + "port_expansion_settings is no ref");
    const tor::Object& o = object(doc, ref.words[0], file);
    ModalExpansion e;
    auto whole = [&](const char* what, int& to) {
        // An absent member leaves the default of ModalExpansion standing. One that is present but
        // no whole number is refused, and readSetup then keeps the model's expansion as it was.
        if (const tor::Value* v = tor::member(o, what)) to = wholeNumberOf(*v, what, file);
    };
    whole("m_min", e.mMin);
    whole("n_max", e.nMax);
    whole("m_max", e.mMax);
    return e;
}

// The file names of the set-up: the cut, s-parameter and currents files.
std::string wordsOf(const tor::Object* o, const char* what) {
    const tor::Value* v = o ? tor::member(*o, what) : nullptr;
    return v && v->kind == tor::Value::Kind::Words ? v->text : "";
}

void readFileNames(const tor::Document& doc, HornModel& m) {
    // The loop visits all objects, so where a type occurs more than once the last one sets the
    // name, even if it has none itself.
    for (const tor::Object& o : doc.objects) {
        if (o.type == "spherical_cut") m.files.cut = wordsOf(&o, "file_name");
        if (o.type == "mom_waveguide_excitation") m.files.parameters = wordsOf(&o, "s_parameter_file");
        if (o.type == "mom") m.files.currents = wordsOf(&o, "file_name");
    }
}

// The set-up of an analysis, each part where it is in the file.  Reading
// for a drawing takes what of it the file holds well-formed.
void readSetup(const tor::Document& doc, HornModel& m, const std::string& file, HornUse use) {
    const bool analysis = use == HornUse::Analysis;
    // Runs one reading step. When the step is needed and the use is an analysis, its RunError
    // passes through and ends the run. Otherwise the error is swallowed and the next step follows,
    // so one bad part does not cost a drawing the rest of the set-up.
    auto part = [&](auto read, bool needed) {
        if (needed && analysis) {
            read();
            return;
        }
        try {
            read();
        } catch (const RunError&) {
            // Not part of what this reading needs.
        }
    };
    // frequencies and mode return a finished value, so a refusal leaves the model's member
    // unchanged. readPort writes straight into m.port, so a side read before the fault stays.
    part([&] { m.frequencies = frequencies(doc, file, use); }, true);
    part([&] { m.mode = mode(doc, file); }, true);
    part([&] { readPort(doc, m, file); }, true);
    part([&] { m.expansion = expansion(doc, file); }, false);
    readFileNames(doc, m);
}

// ---------------------------------------------------------------- TOR

void readTorFile(const std::string& text, const std::string& file, const fs::path& folder,
                 const fs::path& runFolder, HornModel& m, HornUse use) {
    tor::Document doc;
    try {
        doc = tor::readTor(text);
    } catch (const tor::SyntaxError& e) {
        refuseFile(file, std::string("is not a TOR, mesh or CHAMP file (") + e.what() + ")");
    }
    const tor::Object* geometry = nullptr;
    for (const tor::Object& o : doc.objects)
        if (o.type == "piecewise_linear_bor" || o.type == "tabulated_mesh") {
            geometry = &o;
            break;
        }
    if (!geometry)
        refuseFile(file, "holds no horn: neither a piecewise_linear_bor nor a tabulated_mesh object");
    const tor::Object& o = *geometry;
    m.geometryName = o.name;
    // The kind comes from the object's name, not from its type, and may be empty; the check for an
    // analysis below tests that before dereferencing it.
    m.kind = hornKindOfObject(o.name);
    std::string unit;
    if (o.type == "piecewise_linear_bor") {
        m.port.kind = WaveguidePort::Kind::Circular;
        unit = unitOf(tor::member(o, "length_unit"));
        const tor::Value* nodes = tor::member(o, "nodes");
        if (!nodes || nodes->kind != tor::Value::Kind::Table)
            refuseFile(file, atLine(o.line) + "profile " + o.name + " has no table of nodes");
        for (std::size_t r = 0; r < nodes->rows.size(); ++r)
            m.outline.push_back(outlineRow(nodes->rows[r], nodes->rowLines[r], file, "profile row"));
        if (m.outline.empty()) refuseFile(file, atLine(o.line) + "profile " + o.name + " has no nodes");
    } else {
        m.port.kind = WaveguidePort::Kind::Rectangular;
        unit = unitOf(tor::member(o, "unit"));
        const tor::Value* mesh = tor::member(o, "file_name");
        if (!mesh || mesh->kind != tor::Value::Kind::Words || mesh->text.empty())
            refuseFile(file, atLine(o.line) + "mesh object " + o.name + " names no mesh file");
        m.files.mesh = mesh->text;
        const std::string meshShown = "mesh file " + mesh->text + " (named in " + o.name + ")";
        try {
            // The mesh is looked for beside the TOR file first. The run folder is used only if one
            // is given, the first place lacks the file and the run folder has it. If neither has
            // it, the first path stays and its failure is reported.
            fs::path meshPath = folder / mesh->text;
            std::error_code ec;
            if (!runFolder.empty() && !fs::exists(meshPath, ec) && fs::exists(runFolder / mesh->text, ec))
                meshPath = runFolder / mesh->text;
            readMesh(readWholeFile(meshPath, meshShown), meshShown, m);
        } catch (const RunError& e) {
            // Puts the TOR file in front of the mesh report, so the chain is visible: "a.tor: mesh
            // file a.msh (named in rect_horn): holds no patch".
            refuseFile(file, e.what());
        }
    }
    setUnit(m, unit);
    if (const std::optional<double> z = portPosition(doc, unit, file)) {
        m.port.z = *z;
        m.portPlaced = true;
    }

    if (use == HornUse::Analysis) {
        const bool known = m.kind.has_value();
        // A known name is not enough: a pyramidal horn has to come with rectangular geometry and
        // the other kinds without it. Testing known first keeps an empty kind from being
        // dereferenced.
        if (!known || m.rectangular() != (*m.kind == HornKind::Pyramidal))
            refuseFile(file,
                       "the horn " + m.geometryName +
                           " is none of the five kinds (smooth_cir_horn, potter_cir_horn, corrug_cir_horn, "
                           "Axially_corr_horn profiles, rect_horn mesh)");
        if (m.unit == kNoUnit)
            refuseFile(file, "the horn " + m.geometryName + " has no length unit (in, ft, mm, cm or m)");
    }
    readSetup(doc, m, file, use);
}

void readChamp(const std::string& text, const std::string& file, HornModel& m) {
    const std::vector<std::string> lines = splitLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string> row = splitWords(lines[i]);
        // Empty lines are passed over but still counted, so i + 1 remains the line number in the
        // file.
        if (row.empty()) continue;
        m.outline.push_back(outlineRow(row, static_cast<int>(i) + 1, file, "row"));
    }
}

}  // namespace

HornFileKind fileKind(const HornModel& m) {
    // CHAMP is asked first because reading such a file fills files.tor as well. After that, an
    // empty files.tor marks a mesh that was read on its own.
    if (m.output == HornOutput::Champ) return HornFileKind::Champ;
    return m.files.tor.empty() ? HornFileKind::Mesh : HornFileKind::Tor;
}

HornModel readHornText(const std::string& text, const std::string& name, const fs::path& folder,
                       const fs::path& runFolder, HornUse use) {
    HornModel m;
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) refuseFile(name, "is empty");
    // The kind is told by the first line that holds a word: a hand-edited
    // file may begin with empty lines.
    const std::vector<std::string> lines = splitLines(text);
    std::size_t firstLine = 0;
    while (firstLine + 1 < lines.size() && splitWords(lines[firstLine]).empty()) ++firstLine;
    const std::string& first = lines[firstLine];
    const std::vector<std::string> firstWords = splitWords(first);
    if (first == "[version]") {
        m.port.kind = WaveguidePort::Kind::Rectangular;
        m.files.mesh = name;
        readMesh(text, name, m);
        // The mesh is read before it is refused for an analysis, so a fault within it is reported
        // in preference to the wrong kind of file.
        if (use == HornUse::Analysis) refuseFile(name, "is a mesh file; give the TOR file that names it");
    } else if (firstWords.size() == 2 && tor::looksNumeric(firstWords[0])) {
        // Two words of which the first is numeric, such as "0.0 1.5", mark a CHAMP file; whether
        // the second is a number too is left to readChamp.
        m.output = HornOutput::Champ;
        m.files.tor = name;
        readChamp(text, name, m);
        if (use == HornUse::Analysis)
            refuseFile(name,
                       "is a CHAMP exterior file, which holds no frequencies and no mode; give a TOR file");
    } else {
        m.files.tor = name;
        readTorFile(text, name, folder, runFolder, m, use);
    }
    return m;
}

HornModel readHornFiles(const fs::path& folder, const std::string& name, HornUse use) {
    const fs::path path = folder / name;
    // The name may carry folders of its own: with folder runs and name a/horn.tor, a mesh file is
    // looked for in runs/a first and then in runs.
    return readHornText(readWholeFile(path, name), name, path.parent_path(), folder, use);
}

}  // namespace horn
