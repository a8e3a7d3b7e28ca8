/*
 * Gathers the outcomes of a sweep's runs into a table and writes it as CSV or JSON. Each run
 * becomes a SweepRow, whose constructor exchanges the figures' names for numbers through the
 * shared, locked FigureNames. Once the rows are complete, SweepTable derives the columns and
 * header from all of them, and row() builds one line of cells on demand, which the two writers
 * turn into text according to each cell's kind. The table holds references to the grid, the names
 * and the rows, so these must outlive it and stay unchanged while it is in use.
 */
#include "sweep_table.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>

namespace horn::sweep {

namespace {

Cell text(std::string s) { return {Cell::Kind::Text, std::move(s)}; }
Cell number(std::string s) { return {Cell::Kind::Number, std::move(s)}; }

// An answer text that is a plain number is a number cell (JSON grammar:
// "8", "-0.5", "1e3"; not "+8", ".5" or "8.").
Cell answerCell(const std::string& s) {
    // One position is shared by all the steps below; digits() moves it over a run of digits and
    // tells whether there was at least one.
    std::size_t p = 0;
    auto digits = [&] {
        const std::size_t a = p;
        while (p < s.size() && s[p] >= '0' && s[p] <= '9') ++p;
        return p > a;
    };
    if (p < s.size() && s[p] == '-') ++p;
    bool ok = digits();
    if (ok && p < s.size() && s[p] == '.') {
        ++p;
        ok = digits();
    }
    if (ok && p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
        ++p;
        if (p < s.size() && (s[p] == '+' || s[p] == '-')) ++p;
        ok = digits();
    }
    // Anything left over, as in "8 mm", or a part without digits, as in "1e", makes the whole
    // answer a text cell.
    return ok && p == s.size() ? number(s) : text(s);
}

std::string csvField(const Cell& c) {
    const std::string& s = c.text;
    // Number and empty cells go out as they are, since their texts hold no comma, quote or line
    // end.
    if (c.kind != Cell::Kind::Text) return s;
    // Blanks at either end are quoted as well, because some CSV readers trim unquoted fields.
    const bool quote = s.find_first_of(",\"\r\n") != std::string::npos ||
                       (!s.empty() && (s.front() == ' ' || s.back() == ' '));
    if (!quote) return s;
    std::string out = "\"";
    for (char ch : s) {
        // A quote inside the field is doubled: 3" horn is written as "3"" horn".
        if (ch == '"') out += '"';
        out += ch;
    }
    return out + "\"";
}

// The length of the UTF-8 sequence starting at s[i], 0 when it is not one.
std::size_t utf8Length(const std::string& s, std::size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The leading bits give the length: 0x41 is 1 byte, 0xC3 starts 2, 0xE2 starts 3 and 0xF0
    // starts 4. A continuation byte such as 0x80 cannot start a sequence and gives 0.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // A sequence cut off by the end of the string counts as none, which also keeps the loop below
    // within the text.
    if (n == 0 || i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return 0;
    return n;
}

std::string jsonString(const std::string& s) {
    static const char* const hex = "0123456789abcdef";
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else if (c >= 0x80) {
            // A file name of the user's need not be UTF-8: a byte that
            // starts no sequence is shown as the replacement character.
            const std::size_t n = utf8Length(s, i);
            if (n == 0) {
                out += "\\ufffd";
                // Only the offending byte is skipped, so reading resumes at the next one: the
                // bytes E2 41 give the replacement character and then "A".
                ++i;
                continue;
            }
            out.append(s, i, n);
            i += n;
            continue;
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
    return out + "\"";
}

}  // namespace

std::string shortestText(double value) {
    char buf[64];
    const float f = static_cast<float>(value);
    // A value that came from single precision is printed as a float, so 0.1f held in a double
    // gives "0.1" and not "0.10000000149011612".
    const auto r = static_cast<double>(f) == value ? std::to_chars(buf, buf + sizeof buf, f)
                                                   : std::to_chars(buf, buf + sizeof buf, value);
    // to_chars writes no terminating zero; r.ptr marks the end of the text.
    return std::string(buf, r.ptr);
}

Cell figureCell(std::optional<double> figure) {
    // JSON has no form for infinity or NaN, so such a figure becomes an empty cell, which
    // jsonLines writes as null.
    if (!figure || !std::isfinite(*figure)) return {};
    return number(shortestText(*figure));
}

std::vector<std::uint32_t> FigureNames::add(const std::vector<DesignFigure>& figures) {
    std::vector<std::uint32_t> numbers;
    // The lock covers the whole list, since the map and the deque must change together: a name's
    // number is its position in names_.
    std::lock_guard lock(mutex_);
    for (const DesignFigure& f : figures) {
        // The 0 is a placeholder that is replaced at once for a new name. The same key with
        // another unit is a separate name with its own number, and SweepTable brings the two
        // together in one column.
        auto [it, added] = numbers_.emplace(std::tuple(f.key, f.label, f.unit), 0);
        if (added) {
            it->second = static_cast<std::uint32_t>(names_.size());
            names_.push_back({f.key, f.label, f.unit});
        }
        numbers.push_back(it->second);
    }
    return numbers;
}

SweepRow::SweepRow(std::size_t index, const RunOutcome& outcome, FigureNames& names)
    : index(index),
      status(outcome.status),
      report(outcome.report),
      warnings(outcome.warnings),
      lengthUnit(outcome.lengthUnit) {
    // This is the one step that touches state shared between runs. The numbers come back in the
    // order of the figures, so position k pairs each number with its value.
    const std::vector<std::uint32_t> numbers = names.add(outcome.figures);
    for (std::size_t k = 0; k < numbers.size(); ++k)
        figures.emplace_back(numbers[k], outcome.figures[k].value);
}

SweepTable::SweepTable(const Grid& grid, const FigureNames& names, const std::vector<SweepRow>& rows)
    : grid_(grid), names_(names), rows_(rows) {
    // The figures in the order the tool gives them: each run's list merged
    // in, a figure new to the table placed after the one before it.
    std::map<std::string, std::size_t> at;
    for (const SweepRow& r : rows) {
        // Starts at the front for each run. If one run gave a, c and the next gives a, b, c, then
        // a is found at 0, b is inserted at 1 and c moves to 2.
        std::size_t insertAt = 0;
        for (const auto& [number, value] : r.figures) {
            const FigureName& f = names[number];
            auto it = at.find(f.key);
            if (it == at.end()) {
                figures_.insert(figures_.begin() + static_cast<std::ptrdiff_t>(insertAt),
                                {f.key, f.unit, true});
                // An insertion shifts every later column, so the positions are rebuilt and the
                // iterator, invalid after clear(), is looked up again. This cost arises only for a
                // key not seen before.
                at.clear();
                for (std::size_t k = 0; k < figures_.size(); ++k) at[figures_[k].key] = k;
                it = at.find(f.key);
            } else if (figures_[it->second].unit != f.unit) {
                // Once a second unit turns up the mark stays, and the column gets its unit column
                // for all rows.
                figures_[it->second].oneUnit = false;
            }
            insertAt = it->second + 1;
        }
    }

    // Names that differ only in label or unit lead to the same column. Every name must occur in
    // some row, otherwise at() throws std::out_of_range, so names and rows have to come from the
    // same sweep.
    for (std::uint32_t n = 0; n < names.size(); ++n) columnOf_.push_back(at.at(names[n].key));

    // row() pushes its cells in this same order; a column added here needs its cell there, or the
    // values slip under the wrong headings.
    header_ = {"run", "folder"};
    for (const SetValues& s : grid.sets()) header_.push_back(s.key);
    header_.push_back("status");
    header_.push_back("report");
    header_.push_back("warnings");
    for (const FigureColumn& f : figures_) {
        if (!f.oneUnit) {
            header_.push_back(f.key);
            header_.push_back(f.key + "_unit");
        } else {
            header_.push_back(f.unit.empty() ? f.key : f.key + " [" + f.unit + "]");
        }
    }
}

std::vector<Cell> SweepTable::row(std::size_t i) const {
    const SweepRow& r = rows_[i];
    std::vector<Cell> row;
    row.push_back(number(std::to_string(r.index + 1)));
    row.push_back(text(grid_.folderName(r.index)));
    for (const std::string& v : grid_.values(r.index)) row.push_back(answerCell(v));
    row.push_back(number(std::to_string(r.status)));
    row.push_back(text(r.report));
    std::string warnings;
    for (const std::string& w : r.warnings) warnings += (warnings.empty() ? "" : "; ") + w;
    row.push_back(text(warnings));
    // Pointers into the row's own figures, null for a column this run gave nothing for. If a run
    // gives a key twice, the later value is the one shown.
    std::vector<const std::pair<std::uint32_t, std::optional<double>>*> byColumn(figures_.size());
    for (const auto& f : r.figures) byColumn[columnOf_[f.first]] = &f;
    for (std::size_t c = 0; c < figures_.size(); ++c) {
        const auto* f = byColumn[c];
        row.push_back(f ? figureCell(f->second) : Cell{});
        // The unit is written even when the value itself is not finite, because it belongs to the
        // name the run gave.
        if (!figures_[c].oneUnit) row.push_back(f ? text(names_[f->first].unit) : Cell{});
    }
    return row;
}

void csvLines(const SweepTable& table, const std::function<void(const std::string&)>& out) {
    std::string head;
    for (std::size_t k = 0; k < table.header().size(); ++k) {
        if (k) head += ',';
        // Headings pass through the same quoting as text cells, since a set key or unit could hold
        // a comma.
        head += csvField(text(table.header()[k]));
    }
    out(head);
    for (std::size_t r = 0; r < table.size(); ++r) {
        // Cells are built for one row at a time, so a long sweep is never held as a whole table of
        // cells.
        const std::vector<Cell> row = table.row(r);
        std::string line;
        for (std::size_t k = 0; k < row.size(); ++k) {
            if (k) line += ',';
            line += csvField(row[k]);
        }
        out(line);
    }
}

void jsonLines(const SweepTable& table, const std::function<void(const std::string&)>& out) {
    out("[");
    for (std::size_t r = 0; r < table.size(); ++r) {
        const std::vector<Cell> row = table.row(r);
        std::string line = "{";
        for (std::size_t k = 0; k < table.header().size(); ++k) {
            if (k) line += ", ";
            const Cell& c = row[k];
            line += jsonString(table.header()[k]) + ": ";
            line += c.kind == Cell::Kind::Empty    ? "null"
                    : c.kind == Cell::Kind::Number ? c.text
                                                   : jsonString(c.text);
        }
        // Every object but the last is followed by a comma; a table without rows gives just the
        // two brackets.
        line += r + 1 < table.size() ? "}," : "}";
        out(line);
    }
    out("]");
}

}  // namespace horn::sweep
