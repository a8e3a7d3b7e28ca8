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
    return ok && p == s.size() ? number(s) : text(s);
}

struct FigureColumn {
    std::string key, unit;
    bool oneUnit = true;
};

std::string csvField(const Cell& c) {
    const std::string& s = c.text;
    if (c.kind != Cell::Kind::Text) return s;
    const bool quote = s.find_first_of(",\"\r\n") != std::string::npos ||
                       (!s.empty() && (s.front() == ' ' || s.back() == ' '));
    if (!quote) return s;
    std::string out = "\"";
    for (char ch : s) {
        if (ch == '"') out += '"';
        out += ch;
    }
    return out + "\"";
}

// The length of the UTF-8 sequence starting at s[i], 0 when it is not one.
std::size_t utf8Length(const std::string& s, std::size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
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

Cell figureCell(std::optional<double> figure) {
    if (!figure || !std::isfinite(*figure)) return {};
    const double value = *figure;
    char buf[64];
    const float f = static_cast<float>(value);
    const auto r = static_cast<double>(f) == value ? std::to_chars(buf, buf + sizeof buf, f)
                                                   : std::to_chars(buf, buf + sizeof buf, value);
    return number(std::string(buf, r.ptr));
}

Table makeTable(const std::vector<SetValues>& sets, const std::vector<SweepRow>& rows) {
    // The figures in the order the tool gives them: each run's list merged
    // in, a figure new to the table placed after the one before it.
    std::vector<FigureColumn> figures;
    std::map<std::string, std::size_t> at;
    for (const SweepRow& r : rows) {
        std::size_t insertAt = 0;
        for (const DesignFigure& f : r.outcome.figures) {
            auto it = at.find(f.key);
            if (it == at.end()) {
                figures.insert(figures.begin() + static_cast<std::ptrdiff_t>(insertAt), {f.key, f.unit, true});
                at.clear();
                for (std::size_t k = 0; k < figures.size(); ++k) at[figures[k].key] = k;
                it = at.find(f.key);
            } else if (figures[it->second].unit != f.unit) {
                figures[it->second].oneUnit = false;
            }
            insertAt = it->second + 1;
        }
    }

    Table t;
    t.header = {"run", "folder"};
    for (const SetValues& s : sets) t.header.push_back(s.key);
    t.header.push_back("status");
    t.header.push_back("report");
    for (const FigureColumn& f : figures) {
        if (!f.oneUnit) {
            t.header.push_back(f.key);
            t.header.push_back(f.key + "_unit");
        } else {
            t.header.push_back(f.unit.empty() ? f.key : f.key + " [" + f.unit + "]");
        }
    }

    for (const SweepRow& r : rows) {
        std::vector<Cell> row;
        row.push_back(number(std::to_string(r.index + 1)));
        row.push_back(text(r.folder));
        for (const std::string& v : r.values) row.push_back(answerCell(v));
        row.push_back(number(std::to_string(r.outcome.status)));
        row.push_back(text(r.outcome.report));
        for (const FigureColumn& col : figures) {
            const DesignFigure* found = nullptr;
            for (const DesignFigure& f : r.outcome.figures)
                if (f.key == col.key) found = &f;
            row.push_back(found ? figureCell(found->value) : Cell{});
            if (!col.oneUnit) row.push_back(found ? text(found->unit) : Cell{});
        }
        t.rows.push_back(std::move(row));
    }
    return t;
}

std::vector<std::string> csvLines(const Table& table) {
    std::vector<std::string> lines;
    std::string head;
    for (std::size_t k = 0; k < table.header.size(); ++k) {
        if (k) head += ',';
        head += csvField(text(table.header[k]));
    }
    lines.push_back(head);
    for (const auto& row : table.rows) {
        std::string line;
        for (std::size_t k = 0; k < row.size(); ++k) {
            if (k) line += ',';
            line += csvField(row[k]);
        }
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> jsonLines(const Table& table) {
    std::vector<std::string> lines{"["};
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        std::string line = "{";
        for (std::size_t k = 0; k < table.header.size(); ++k) {
            if (k) line += ", ";
            const Cell& c = table.rows[r][k];
            line += jsonString(table.header[k]) + ": ";
            line += c.kind == Cell::Kind::Empty ? "null" : c.kind == Cell::Kind::Number ? c.text : jsonString(c.text);
        }
        line += r + 1 < table.rows.size() ? "}," : "}";
        lines.push_back(line);
    }
    lines.push_back("]");
    return lines;
}

}  // namespace horn::sweep
