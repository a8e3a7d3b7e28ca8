#include "horn_figure.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>

#include "run.hpp"
#include "text_io.hpp"
#include "tor_reader.hpp"
#include "units.hpp"

namespace horn::view {

namespace fs = std::filesystem;

namespace {

// A reason quoted from a file may hold anything: no control character
// reaches the terminal, and a long line is cut.
std::string printable(std::string_view text) {
    constexpr std::size_t kLongest = 160;
    std::string out;
    for (char c : text) {
        if (out.size() >= kLongest) {
            out += "...";
            break;
        }
        const unsigned char u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u == 0x7f) ? '?' : c;
    }
    return out;
}

}  // namespace

[[noreturn]] void refuse(const std::string& file, const std::string& reason) {
    throw RunError(printable(file) + ": " + printable(reason));
}

std::string readWholeFile(const fs::path& path, const std::string& shownName) {
    // A name read from a file may hold a NUL, which would end the name
    // that the system opens: another file would be read.
    if (path.native().find('\0') != std::string::npos)
        refuse(shownName, "cannot be read (a file name cannot hold a NUL character)");
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (fs::is_directory(st)) refuse(shownName, "is a folder, not a file");
    std::string why;
    std::optional<std::string> text = readInputFile(path.string(), kHornFileLimit, why);
    if (!text) refuse(shownName, "cannot be read (" + why + ")");
    return std::move(*text);
}

bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

// The factor to metres of a unit text ("in", "mm", ...), or 0 when it is
// none of the five units.
double unitFactor(std::string_view unit) {
    for (int i = 1; i <= 5; ++i) {
        std::string_view t = lengthUnit(i).text;
        while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
        while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
        if (t == unit) return lengthUnit(i).factor;
    }
    return 0;
}

namespace {

using tor::splitLines;

using tor::splitWords;

std::string joined(const std::vector<std::string>& w) {
    std::string out;
    for (const std::string& s : w) out += (out.empty() ? "" : " ") + s;
    return out;
}

std::string at(int line) { return "line " + std::to_string(line) + ": "; }

// A row of exactly two numbers (z, rho) of a profile table or a CHAMP file.
ProfilePoint outlineRow(const std::vector<std::string>& row, int line, const std::string& file,
                        const std::string& what) {
    if (row.size() != 2)
        refuse(file, at(line) + what + " \"" + joined(row) + "\" is not two numbers (z, rho)");
    const std::optional<double> z = tor::number(row[0]);
    const std::optional<double> rho = tor::number(row[1]);
    if (!z) refuse(file, at(line) + what + " holds " + row[0] + ", which is not a number");
    if (!rho) refuse(file, at(line) + what + " holds " + row[1] + ", which is not a number");
    return {*z, *rho};
}

// The unit of a length member: its first word.
std::string unitOf(const tor::Value* v) {
    if (!v || v->kind != tor::Value::Kind::Words || v->words.empty()) return "";
    return v->words[0];
}

// The port plane: z of the first waveguide port of the mom object, in the
// drawing's unit.  Absent when the file has no mom object or no port.
std::optional<double> portPosition(const tor::Document& doc, const std::string& unit,
                                   const std::string& file) {
    for (const tor::Object& o : doc.objects) {
        if (o.type != "mom") continue;
        const tor::Value* ports = tor::member(o, "waveguide_ports");
        if (!ports || ports->kind != tor::Value::Kind::Sequence || ports->items.empty()) return std::nullopt;
        const tor::Value& port = ports->items[0];
        if (port.kind != tor::Value::Kind::Struct) return std::nullopt;
        const tor::Value* z = tor::field(port, "z");
        if (!z || z->kind != tor::Value::Kind::Words || z->words.empty()) return std::nullopt;
        const std::optional<double> value = tor::number(z->words[0]);
        if (!value) refuse(file, at(z->line) + o.name + " port position " + z->text + " is not a number");
        const std::string portUnit = z->words.size() > 1 ? z->words[1] : unit;
        if (portUnit == unit || unit.empty()) return *value;
        const double from = unitFactor(portUnit), to = unitFactor(unit);
        if (from == 0 || to == 0) return std::nullopt;
        return *value * from / to;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- mesh

void readMesh(const std::string& text, const std::string& file, HornFigure& fig) {
    const std::vector<std::string> lines = splitLines(text);
    if (lines.size() < 2 || lines[0] != "[version]" || lines[1] != "TICRA Mesh File, Version 1.0")
        refuse(file,
               "is not a mesh file of version 1.0 (its first lines are not \"[version]\" and "
               "\"TICRA Mesh File, Version 1.0\")");
    std::map<int, int> index;                                      // node number -> index
    std::vector<std::pair<int, std::array<int, 4>>> patchNumbers;  // line, node numbers
    std::size_t i = 2;
    auto lineAfter = [&](std::size_t k, const std::string& what) -> const std::string& {
        if (k >= lines.size()) refuse(file, at(static_cast<int>(k)) + what + " ends with the file");
        return lines[k];
    };
    auto wholeNumber = [&](const std::string& w, std::size_t line, const std::string& what) {
        const std::optional<double> v = tor::number(w);
        if (!v || w.find_first_of(".eEdD") != std::string::npos || *v > 1e9 || *v < -1e9)
            refuse(file, at(static_cast<int>(line) + 1) + what + " " + w + " is not a whole number");
        return static_cast<int>(*v);
    };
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
                refuse(file, at(static_cast<int>(i) + 1) + "node record without its number");
            const int number = wholeNumber(head[1], i, "node number");
            const std::vector<std::string> xyz = splitWords(lineAfter(i + 1, "node " + head[1]));
            if (xyz.size() != 3)
                refuse(file, at(static_cast<int>(i) + 2) + "node " + head[1] + " has not three coordinates");
            MeshNode n;
            double* c[3] = {&n.x, &n.y, &n.z};
            for (int k = 0; k < 3; ++k) {
                const std::optional<double> v = tor::number(xyz[k]);
                if (!v)
                    refuse(file, at(static_cast<int>(i) + 2) + "node " + head[1] + " coordinate " + xyz[k] +
                                     " is not a number");
                *c[k] = *v;
            }
            if (!index.emplace(number, static_cast<int>(fig.meshNodes.size())).second)
                refuse(file, at(static_cast<int>(i) + 1) + "a second node " + head[1]);
            fig.meshNodes.push_back(n);
            i += 2;
            continue;
        }
        if (head[0] == "[patch]") {
            if (head.size() != 2)
                refuse(file, at(static_cast<int>(i) + 1) + "patch record without its number");
            MeshPatch p;
            p.number = wholeNumber(head[1], i, "patch number");
            const std::vector<std::string> attr = splitWords(lineAfter(i + 1, "patch " + head[1]));
            if (attr.empty() || attr[0] != "4")
                refuse(file,
                       at(static_cast<int>(i) + 2) + "patch " + head[1] + " is not a patch of four nodes");
            const std::vector<std::string> corners = splitWords(lineAfter(i + 2, "patch " + head[1]));
            if (corners.size() != 4)
                refuse(file, at(static_cast<int>(i) + 3) + "patch " + head[1] + " does not name four nodes");
            std::array<int, 4> numbers{};
            for (int k = 0; k < 4; ++k) numbers[k] = wholeNumber(corners[k], i + 2, "patch node");
            patchNumbers.emplace_back(static_cast<int>(i) + 3, numbers);
            fig.patches.push_back(p);
            i += 3;
            continue;
        }
        refuse(file, at(static_cast<int>(i) + 1) + "expected a [node] or [patch] record, found \"" +
                         lines[i] + "\"");
    }
    for (std::size_t k = 0; k < fig.patches.size(); ++k) {
        const auto& [line, numbers] = patchNumbers[k];
        for (int c = 0; c < 4; ++c) {
            auto it = index.find(numbers[c]);
            if (it == index.end())
                refuse(file, at(line) + "patch " + std::to_string(fig.patches[k].number) + " names node " +
                                 std::to_string(numbers[c]) + ", which the file does not hold");
            fig.patches[k].nodes[c] = it->second;
        }
    }
    if (fig.patches.empty()) refuse(file, "holds no patch");
}

// ---------------------------------------------------------------- TOR

void readTorFile(const std::string& text, const std::string& file, const fs::path& folder,
                 const fs::path& runFolder, HornFigure& fig) {
    tor::Document doc;
    try {
        doc = tor::readTor(text);
    } catch (const tor::SyntaxError& e) {
        refuse(file, std::string("is not a TOR, mesh or CHAMP file (") + e.what() + ")");
    }
    for (const tor::Object& o : doc.objects) {
        if (o.type == "piecewise_linear_bor") {
            fig.kind = FigureKind::Profile;
            fig.name = o.name;
            fig.unit = unitOf(tor::member(o, "length_unit"));
            const tor::Value* nodes = tor::member(o, "nodes");
            if (!nodes || nodes->kind != tor::Value::Kind::Table)
                refuse(file, at(o.line) + "profile " + o.name + " has no table of nodes");
            for (std::size_t r = 0; r < nodes->rows.size(); ++r)
                fig.outline.push_back(outlineRow(nodes->rows[r], nodes->rowLines[r], file, "profile row"));
            if (fig.outline.empty()) refuse(file, at(o.line) + "profile " + o.name + " has no nodes");
            fig.portZ = portPosition(doc, fig.unit, file);
            return;
        }
        if (o.type == "tabulated_mesh") {
            fig.kind = FigureKind::Mesh;
            fig.name = o.name;
            fig.unit = unitOf(tor::member(o, "unit"));
            const tor::Value* mesh = tor::member(o, "file_name");
            if (!mesh || mesh->kind != tor::Value::Kind::Words || mesh->text.empty())
                refuse(file, at(o.line) + "mesh object " + o.name + " names no mesh file");
            fig.meshFile = mesh->text;
            const std::string meshShown = "mesh file " + mesh->text + " (named in " + o.name + ")";
            try {
                fs::path meshPath = folder / mesh->text;
                std::error_code ec;
                if (!runFolder.empty() && !fs::exists(meshPath, ec) && fs::exists(runFolder / mesh->text, ec))
                    meshPath = runFolder / mesh->text;
                readMesh(readWholeFile(meshPath, meshShown), meshShown, fig);
            } catch (const RunError& e) {
                refuse(file, e.what());
            }
            fig.portZ = portPosition(doc, fig.unit, file);
            return;
        }
    }
    refuse(file, "holds no horn: neither a piecewise_linear_bor nor a tabulated_mesh object");
}

void readChamp(const std::string& text, const std::string& file, HornFigure& fig) {
    const std::vector<std::string> lines = splitLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string> row = splitWords(lines[i]);
        if (row.empty()) continue;
        fig.outline.push_back(outlineRow(row, static_cast<int>(i) + 1, file, "row"));
    }
}

}  // namespace

HornFigure readHornText(const std::string& text, const std::string& name, const fs::path& folder,
                        const fs::path& runFolder) {
    HornFigure fig;
    fig.source = name;
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) refuse(name, "is empty");
    // The kind is told by the first line that holds a word: a hand-edited
    // file may begin with empty lines.
    const std::vector<std::string> lines = splitLines(text);
    std::size_t firstLine = 0;
    while (firstLine + 1 < lines.size() && splitWords(lines[firstLine]).empty()) ++firstLine;
    const std::string& first = lines[firstLine];
    const std::vector<std::string> firstWords = splitWords(first);
    if (first == "[version]") {
        fig.kind = FigureKind::Mesh;
        fig.name = fs::path(name).filename().string();
        readMesh(text, name, fig);
    } else if (firstWords.size() == 2 && tor::looksNumeric(firstWords[0])) {
        fig.kind = FigureKind::Champ;
        fig.name = fs::path(name).filename().string();
        readChamp(text, name, fig);
    } else {
        readTorFile(text, name, folder, runFolder, fig);
    }
    return fig;
}

HornFigure readHornFile(const fs::path& dir, const std::string& name) {
    const fs::path path = dir / name;
    return readHornText(readWholeFile(path, name), name, path.parent_path(), dir);
}

}  // namespace horn::view
