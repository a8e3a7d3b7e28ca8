/*
 * Judges the text of an output file by its form and gathers faults as texts in one list that is
 * passed down through the helpers. The first line decides the kind, and the kind decides the
 * checker. A TOR file is parsed into a document whose values are walked recursively, while the
 * mesh and CHAMP files are read line by line at fixed column widths. Profile rows from TOR and
 * CHAMP files meet again in one outline check. Checks that need the whole file, such as references
 * and patch corners, wait until everything has been read.
 */
#include "structure_check.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <set>

#include "simple_outline.hpp"
#include "tor_reader.hpp"

namespace horn::testing {

namespace {

using Faults = std::vector<std::string>;

std::string at(int line) { return "line " + std::to_string(line) + ": "; }

using tor::splitLines;

// Every line ends in CR LF, including the last; no other CR.
void checkLineEnds(std::string_view text, Faults& faults) {
    // Handled first because `back()` below needs at least one character.
    if (text.empty()) {
        faults.push_back("the file is empty");
        return;
    }
    int line = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            // One fault is enough: a file written with bare LF throughout would otherwise give one
            // for each line.
            if (i == 0 || text[i - 1] != '\r') {
                faults.push_back(at(line) + "ends in LF without CR");
                return;
            }
            ++line;
        } else if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) {
            faults.push_back(at(line) + "holds a CR that does not end the line");
            return;
        }
    }
    // The count was raised after each LF, so it now names the unfinished last line.
    if (text.back() != '\n') faults.push_back(at(line) + "the last line has no line end");
}

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast matters: tolower is undefined for negative values, which a plain char can hold for
    // bytes above 127.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A field of the fixed-width forms that held its value truthfully: a
// finite number, right-aligned, blanks before it and nothing else.
bool finiteField(std::string_view field) {
    // A field of blanks only has no number to read and fails here.
    std::size_t first = field.find_first_not_of(' ');
    if (first == std::string_view::npos) return false;
    return tor::number(field.substr(first)).has_value();
}

// ---------------------------------------------------------------- TOR

// File names are texts: whatever the user named a file is no number.
bool isFileNameMember(std::string_view name) {
    // The suffix needs something before it: "x_file" counts as a file name, "_file" alone does
    // not.
    return name == "file_name" || (name.size() > 5 && name.substr(name.size() - 5) == "_file");
}

// Reports the first bad word of a value and stops, so one value gives at most one fault. The order
// settles the wording: asterisks and the spelled-out non-finite values are named as such before
// the general test for malformed numbers. The value must have at least one word, since the last
// test looks at the first one.
void checkWords(const tor::Value& v, const std::string& where, Faults& faults) {
    for (const std::string& w : v.words) {
        if (w.find('*') != std::string::npos) {
            faults.push_back(at(v.line) + where + " holds a field of asterisks: " + v.text);
            return;
        }
        std::string bare = lower(w);
        // One sign is dropped so that "-inf" and "+NaN" are recognised like "inf" and "nan".
        if (!bare.empty() && (bare[0] == '+' || bare[0] == '-')) bare.erase(0, 1);
        if (bare == "nan" || bare == "inf" || bare == "infinity") {
            faults.push_back(at(v.line) + where + " is not a finite number: " + v.text);
            return;
        }
        // Catches words that begin as numbers but give no finite value: 1E+999 is too large for a
        // double and ends up here.
        if (tor::looksNumeric(w) && !tor::number(w)) {
            faults.push_back(at(v.line) + where + " holds a malformed number: " + w);
            return;
        }
    }
    // A number is followed by its unit at most.
    if (tor::looksNumeric(v.words[0]) &&
        (v.words.size() > 2 || (v.words.size() == 2 && tor::looksNumeric(v.words[1]))))
        faults.push_back(at(v.line) + where + " holds more than a number and its unit: " + v.text);
}

// Walks a value of any kind down to its words. `where` is the dotted path for the report and grows
// by one name for each struct level, as in "horn.origin.x". `refs` only collects names with their
// lines, because an object may be referred to before it appears in the file.
void checkValue(const tor::Value& v, const std::string& where, bool fileName,
                std::vector<std::pair<std::string, int>>& refs, Faults& faults) {
    switch (v.kind) {
        case tor::Value::Kind::Words:
            if (!fileName) checkWords(v, where, faults);
            break;
        case tor::Value::Kind::Ref:
            refs.emplace_back(v.words[0], v.line);
            break;
        case tor::Value::Kind::Struct:
            for (const tor::Field& f : v.fields)
                checkValue(f.value, where + "." + f.name, isFileNameMember(f.name), refs, faults);
            break;
        case tor::Value::Kind::Sequence:
            // Items have no names of their own, so they are reported under the path of the
            // sequence, and none counts as a file name.
            for (const tor::Value& item : v.items) checkValue(item, where, false, refs, faults);
            break;
        case tor::Value::Kind::Table:
            for (std::size_t r = 0; r < v.rows.size(); ++r) {
                for (const std::string& w : v.rows[r])
                    if (!tor::number(w)) {
                        faults.push_back(at(v.rowLines[r]) + where + " row holds " + w +
                                         ", not a finite number");
                        // Leaves only the loop over the cells; the length of the row is still
                        // compared below.
                        break;
                    }
                // The first row sets the width for the table. `rowLines` runs parallel to `rows`,
                // so the same index gives the line to report.
                if (v.rows[r].size() != v.rows[0].size())
                    faults.push_back(at(v.rowLines[r]) + where + " row has " +
                                     std::to_string(v.rows[r].size()) + " values, the first row " +
                                     std::to_string(v.rows[0].size()));
            }
            break;
    }
}

// The outline of a profile table or a CHAMP file must be one a horn can
// have (outline_check.hpp); a fault names the line of its first node.
void checkOutline(const std::vector<std::vector<std::string>>& rows, const std::vector<int>& rowLines,
                  const std::string& where, Faults& faults) {
    // The two lists must have the same length. A row that cannot be read as two numbers ends the
    // check without a new fault, because the callers have already reported it and an outline with
    // a gap would give misleading ones.
    std::vector<ProfilePoint> nodes;
    for (const std::vector<std::string>& row : rows) {
        if (row.size() != 2) return;  // reported as a malformed row
        const std::optional<double> z = tor::number(row[0]), rho = tor::number(row[1]);
        if (!z || !rho) return;
        nodes.push_back({*z, *rho});
    }
    // The fault counts nodes from 1, the lists from 0: a fault at node 3 takes its line from index
    // 2.
    if (const std::optional<OutlineFault> f = outlineFault(nodes))
        faults.push_back(at(rowLines[static_cast<std::size_t>(f->first) - 1]) + where +
                         " is no simple outline: " + f->text);
}

// ---------------------------------------------------------------- mesh

const char* const kMeshHeader[] = {"[version]",  "TICRA Mesh File, Version 1.0",
                                   "[title]",    " MoM Mesh of horn bell",
                                   "[region] 0", " 1.0  1.0  0."};

// Reads a right-aligned integer field: "   -12" gives -12, while a plus sign, a blank after the
// digits or a field of blanks fails. `out` is set only on success.
bool wholeNumber(std::string_view field, int& out) {
    std::size_t first = field.find_first_not_of(' ');
    if (first == std::string_view::npos) return false;
    std::string_view digits = field.substr(first);
    bool negative = !digits.empty() && digits[0] == '-';
    if (negative) digits.remove_prefix(1);
    // Nine digits at most, so that the sum below stays within a 32-bit int: 999999999 fits, ten
    // digits might not.
    if (digits.empty() || digits.size() > 9) return false;
    int v = 0;
    for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        v = v * 10 + (c - '0');
    }
    out = negative ? -v : v;
    return true;
}

}  // namespace

FileKind fileKind(std::string_view text) {
    // Without an LF the search gives npos and the whole text is the first line. An empty text has
    // no words and so falls through to the TOR kind.
    std::vector<std::string> lines = splitLines(text.substr(0, text.find('\n')));
    const std::string first = lines.empty() ? std::string() : lines[0];
    if (first == "[version]") return FileKind::Mesh;
    // A TOR file begins with an object's name, a CHAMP file with a number.
    std::vector<std::string> w = tor::splitWords(first);
    if (!w.empty() && tor::looksNumeric(w[0])) return FileKind::Champ;
    return FileKind::Tor;
}

std::vector<std::string> checkTorFile(std::string_view text) {
    Faults faults;
    checkLineEnds(text, faults);
    tor::Document doc;
    // A text that does not parse has no objects to check, so the syntax error ends the work.
    // Faults already found in the line ends are kept.
    try {
        doc = tor::readTor(text);
    } catch (const tor::SyntaxError& e) {
        faults.push_back(e.what());
        return faults;
    }
    if (doc.objects.empty()) faults.push_back("no object in the file");
    std::set<std::string> names;
    std::vector<std::pair<std::string, int>> refs;
    for (const tor::Object& o : doc.objects) {
        // The insertion fails for a name already in the set, so the later object is the one
        // reported.
        if (!names.insert(o.name).second) faults.push_back(at(o.line) + "a second object " + o.name);
        // The mesh object is written without the empty line after it.
        if (!o.emptyLineAfter && o.type != "tabulated_mesh")
            faults.push_back(at(o.line) + "object " + o.name + " is not followed by an empty line");
        for (const tor::Field& f : o.members)
            checkValue(f.value, o.name + "." + f.name, isFileNameMember(f.name), refs, faults);
        // Only this object type has its nodes judged as an outline. The member may be absent or of
        // another kind, so both are tested before its rows are used.
        const tor::Value* table = tor::member(o, "nodes");
        if (o.type == "piecewise_linear_bor" && table && table->kind == tor::Value::Kind::Table)
            checkOutline(table->rows, table->rowLines, o.name + ".nodes", faults);
    }
    // Resolved only now, when the document is complete, so the order of the objects does not
    // matter.
    for (const auto& [name, line] : refs)
        if (!doc.find(name)) faults.push_back(at(line) + "ref(" + name + ") names no object of the file");
    return faults;
}

std::vector<std::string> checkMeshFile(std::string_view text) {
    Faults faults;
    checkLineEnds(text, faults);
    const std::vector<std::string> lines = splitLines(text);
    const std::size_t headerLines = std::size(kMeshHeader);
    // The header must match exactly, line by line. The first mismatch ends the check, since the
    // records are counted from the line after it.
    for (std::size_t i = 0; i < headerLines; ++i)
        if (i >= lines.size() || lines[i] != kMeshHeader[i]) {
            faults.push_back(at(static_cast<int>(i) + 1) + "expected the header line \"" +
                             std::string(kMeshHeader[i]) + "\"");
            return faults;
        }
    // Both count the records accepted so far, so the next record must carry the count plus one.
    int nodes = 0, patches = 0;
    std::vector<std::pair<int, int>> patchNodes;  // node number, line
    std::size_t i = headerLines;
    // Takes a line index from 0 and reports it from 1. It returns a copy of the list, so that
    // `return fail(...)` ends the whole check: after a broken record it is unclear where the next
    // one begins.
    auto fail = [&](std::size_t line, const std::string& what) {
        faults.push_back(at(static_cast<int>(line) + 1) + what);
        return faults;
    };
    while (i < lines.size()) {
        const std::string& l = lines[i];
        if (l.rfind("[node]", 0) == 0) {
            // Compared as a whole text, so a second blank before the number is a fault as well as
            // a wrong number.
            if (l != "[node] " + std::to_string(nodes + 1))
                return fail(i, "expected node " + std::to_string(nodes + 1) + ", found \"" + l + "\"");
            ++nodes;
            if (i + 1 >= lines.size())
                return fail(i + 1, "node " + std::to_string(nodes) + " has no coordinates");
            const std::string& xyz = lines[i + 1];
            // Three fields of 15 columns make 45. The length is tested first, which keeps the
            // column cuts below inside the line.
            if (xyz.size() != 45 || !finiteField(xyz.substr(0, 15)) || !finiteField(xyz.substr(15, 15)) ||
                !finiteField(xyz.substr(30, 15)))
                return fail(i + 1, "node " + std::to_string(nodes) +
                                       " coordinates are not three finite E15.7 fields: \"" + xyz + "\"");
            // A node record is two lines, the number and the coordinates.
            i += 2;
        } else if (l.rfind("[patch] ", 0) == 0) {
            int number = 0;
            // Eight characters of "[patch] " and a number three wide make 11: patch 7 is written
            // with two blanks before the 7.
            if (l.size() != 11 || !wholeNumber(l.substr(8), number) || number != patches + 1)
                return fail(i, "expected patch " + std::to_string(patches + 1) + ", found \"" + l + "\"");
            ++patches;
            if (i + 2 >= lines.size())
                return fail(i + 1, "patch " + std::to_string(patches) + " is incomplete");
            // Split at blanks, so the columns of this line are free, unlike those of the lines
            // around it.
            const std::vector<std::string> attr = tor::splitWords(lines[i + 1]);
            int a = 0;
            if (attr.size() != 5 || attr[0] != "4" || !wholeNumber(attr[1], a) || !wholeNumber(attr[2], a) ||
                !tor::number(attr[3]) || !tor::number(attr[4]))
                return fail(i + 1, "patch " + std::to_string(patches) +
                                       " attribute line is not \" 4\", two whole numbers and two reals");
            const std::string& corners = lines[i + 2];
            // Four fields of six columns. The cuts at 0, 6, 12 and 18 rely on this length.
            if (corners.size() != 24)
                return fail(i + 2, "patch " + std::to_string(patches) + " needs four I6 node numbers");
            for (std::size_t k = 0; k < 4; ++k) {
                int n = 0;
                if (!wholeNumber(std::string_view(corners).substr(6 * k, 6), n))
                    return fail(i + 2,
                                "patch " + std::to_string(patches) + " node number is not a whole number");
                // The corners stand two lines below index i, which counted from 1 is i + 3.
                patchNodes.emplace_back(n, static_cast<int>(i) + 3);
            }
            i += 3;
        } else {
            return fail(i, "expected a [node] or [patch] record, found \"" + l + "\"");
        }
    }
    // Checked against the final count, so a patch may stand before the nodes it uses.
    for (const auto& [n, line] : patchNodes)
        if (n < 1 || n > nodes)
            faults.push_back(at(line) + "patch node " + std::to_string(n) + " does not exist");
    // The pairs belong together: 16 nodes with 25 patches is a fault although each number occurs
    // in a sound mesh.
    if (!((nodes == 16 && patches == 13) || (nodes == 28 && patches == 25)))
        faults.push_back(std::to_string(nodes) + " nodes and " + std::to_string(patches) +
                         " patches: the horn mesh has 16 and 13, or 28 and 25");
    return faults;
}

std::vector<std::string> checkChampFile(std::string_view text) {
    Faults faults;
    checkLineEnds(text, faults);
    const std::vector<std::string> lines = splitLines(text);
    std::vector<std::vector<std::string>> rows;
    std::vector<int> rowLines;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        // Two blanks and two fields of 15 columns make 32. The length comes first because the cuts
        // after it depend on it.
        if (l.size() != 32 || l.compare(0, 2, "  ") != 0 || !finiteField(l.substr(2, 15)) ||
            !finiteField(l.substr(17, 15))) {
            faults.push_back(at(static_cast<int>(i) + 1) + "is not a row of two finite E15.5 numbers: \"" +
                             l + "\"");
            // The outline is judged only when all rows are sound.
            return faults;
        }
        rows.push_back(tor::splitWords(l));
        rowLines.push_back(static_cast<int>(i) + 1);
    }
    checkOutline(rows, rowLines, "the exterior", faults);
    return faults;
}

std::vector<std::string> checkFile(std::string_view text) {
    switch (fileKind(text)) {
        case FileKind::Mesh:
            return checkMeshFile(text);
        case FileKind::Champ:
            return checkChampFile(text);
        case FileKind::Tor:
            break;
    }
    return checkTorFile(text);
}

// Checks each file alone first, then follows the mesh names from the TOR files into the same map.
// The keys must be the names as seen from the run's folder, with forward slashes, or the lookup
// misses them.
std::vector<std::string> checkOutputFiles(const std::map<std::string, std::string>& files) {
    Faults faults;
    for (const auto& [name, text] : files) {
        for (const std::string& f : checkFile(text)) faults.push_back(name + ": " + f);
        if (fileKind(text) != FileKind::Tor) continue;
        // Parsed a second time, because the check above returns only its faults and not the
        // document.
        tor::Document doc;
        try {
            doc = tor::readTor(text);
        } catch (const tor::SyntaxError&) {
            continue;  // reported above
        }
        for (const tor::Object& o : doc.objects) {
            if (o.type != "tabulated_mesh") continue;
            // The full text of the value is used below and not its words, since a file name may
            // hold blanks, as in "20 dB horn.msh".
            const tor::Value* mesh = tor::member(o, "file_name");
            if (!mesh || mesh->kind != tor::Value::Kind::Words) {
                faults.push_back(name + ": " + at(o.line) + o.name + " names no mesh file");
                continue;
            }
            // The run's files by their names from its folder: "./horn.msh"
            // names "horn.msh".
            auto it = files.find(std::filesystem::path(mesh->text).lexically_normal().generic_string());
            if (it == files.end())
                faults.push_back(name + ": " + at(mesh->line) + "the mesh file " + mesh->text +
                                 " was not written by the run");
            else if (fileKind(it->second) != FileKind::Mesh)
                faults.push_back(name + ": " + at(mesh->line) + "the mesh file " + mesh->text +
                                 " is not a mesh file");
        }
    }
    return faults;
}

}  // namespace horn::testing
