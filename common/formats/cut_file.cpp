/*
 * Reads the text of a cut file into cuts grouped by frequency, and writes cuts back as text.
 * readCutText takes the lines in turn: a text line, a line of seven values, then one line per
 * sample; grouped then splits the cuts into frequencies. Faults in the text are thrown as
 * CutFileError with a line number, and readCutFile passes the message to refuseFile under the name
 * shown to the user. looksLikeCutFile applies the same limits to a text's second line alone.
 * Writing goes from cutFileText to appendCutText, which keeps the order of values the reader
 * expects.
 */
#include "cut_file.hpp"

#include <cctype>
#include <cmath>
#include <cstring>

#include "file_error.hpp"
#include "number_text.hpp"
#include "numform.hpp"
#include "run.hpp"
#include "text_io.hpp"
#include "tor_reader.hpp"

namespace horn::formats {

namespace fs = std::filesystem;

namespace {

struct Names {
    const char* first;
    const char* second;
};

// The row is ICOMP - 1, so the order must follow the file's numbering: ICOMP 3 picks row 2, "co"
// and "cx".
constexpr Names kNames[kLastCutComponents] = {
    {"E_theta", "E_phi"},
    {"RHCP", "LHCP"},
    {"co", "cx"},
    {"major", "minor"},
    {"E_theta/E_phi", "E_phi/E_theta"},
    {"RHCP/LHCP", "LHCP/RHCP"},
    {"co/cx", "cx/co"},
    {"major/minor", "minor/major"},
    {"|E|", "sqrt(RHCP/LHCP)"},
};

// A text taken from a file, shown in a report: no control character, and
// cut when long.
std::string shown(std::string_view s, std::size_t longest) {
    std::string out;
    for (char c : s.substr(0, longest)) {
        const unsigned char u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u == 0x7f) ? '?' : c;
    }
    // The dots come on top of the limit: quoted's 40 characters can grow to 43, plus the quotes.
    return s.size() > longest ? out + "..." : out;
}

std::string quoted(std::string_view s) { return "\"" + shown(s, 40) + "\""; }

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == ','; }

// The values of a record line: runs of characters between blanks, tabs
// and commas (one comma between two values; two commas would be a null
// value, which no record of a cut file may hold).
std::vector<std::string_view> values(std::string_view line, int lineNo) {
    // The results are views into `line`, so they hold only as long as the text behind it.
    std::vector<std::string_view> out;
    std::size_t i = 0;
    bool comma = false;
    while (i < line.size()) {
        if (line[i] == ',') {
            // The flag stays set across blanks until a value clears it: in "1, ,2" the second
            // comma finds it still set and throws. An empty `out` catches a comma before the first
            // value.
            if (comma || out.empty()) throw CutFileError(lineNo, "an empty value between commas");
            comma = true;
            ++i;
        } else if (isSeparator(line[i])) {
            ++i;
        } else {
            const std::size_t from = i;
            while (i < line.size() && !isSeparator(line[i])) ++i;
            out.push_back(line.substr(from, i - from));
            comma = false;
        }
    }
    if (comma) throw CutFileError(lineNo, "a comma after the last value");
    return out;
}

double real(std::string_view w, int lineNo, const char* what) {
    const std::optional<double> v = tor::number(w);
    if (!v) throw CutFileError(lineNo, std::string(what) + " " + quoted(w) + " is not a finite number");
    return *v;
}

long long whole(std::string_view w, int lineNo, const char* what, long long low, long long high) {
    const std::optional<double> v = tor::number(w);
    // The range is tested on the double, before the cast, because converting a value that long
    // long cannot hold is undefined.
    if (!v || !isWholeText(w) || *v < static_cast<double>(low) || *v > static_cast<double>(high))
        throw CutFileError(lineNo, std::string(what) + " " + quoted(w) + " is not a whole number from " +
                                       std::to_string(low) + " to " + std::to_string(high));
    return static_cast<long long>(*v);
}

// The lines of a text one at a time, without their line ends.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}
    bool next(std::string_view& line) {
        if (at_ >= text_.size()) return false;
        std::size_t end = text_.find('\n', at_);
        if (end == std::string_view::npos) end = text_.size();
        line = text_.substr(at_, end - at_);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // After a last line without a newline this is one past the text's size. The first test in
        // next() and the std::min in restBlank() allow for that.
        at_ = end + 1;
        ++number_;
        return true;
    }
    // The number of the line next() gave last, counted from 1; 0 before the first call.
    int number() const { return number_; }
    // Is the rest of the text empty lines (or blanks)?
    bool restBlank() const { return text_.find_first_not_of(" \t\r\n", std::min(at_, text_.size())) == npos; }

private:
    static constexpr std::size_t npos = std::string_view::npos;
    std::string_view text_;
    std::size_t at_ = 0;
    int number_ = 0;
};

bool blank(std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; }

// The frequency a text line names, in GHz: "f = 10 GHz", "frequency: 10.5
// GHz", "freq 8e9 Hz".
std::optional<double> namedFrequency(std::string_view text) {
    // Tries each word that begins with f until one is followed by both a number and a known unit.
    // "freq 8e9 Hz" gives 8e9 * 1e-9 = 8. A text with no such word gives nullopt.
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    static const std::pair<const char*, double> kUnits[] = {
        {"thz", 1e3}, {"ghz", 1}, {"mhz", 1e-3}, {"khz", 1e-6}, {"hz", 1e-9}};
    for (std::size_t at = 0; at < lower.size(); ++at) {
        // Only an f at the start of a word counts, so the one inside "ref" is passed over.
        const bool wordStart = at == 0 || !std::isalnum(static_cast<unsigned char>(lower[at - 1]));
        if (!wordStart || lower[at] != 'f') continue;
        std::size_t i = at + 1;
        while (i < lower.size() && std::isalpha(static_cast<unsigned char>(lower[i]))) ++i;
        const std::string_view word = std::string_view(lower).substr(at, i - at);
        // The whole run of letters must match, so "far" or "field" does not start a frequency.
        if (word != "f" && word != "freq" && word != "frequency") continue;
        while (i < lower.size() && (lower[i] == ' ' || lower[i] == '=' || lower[i] == ':')) ++i;
        std::size_t j = i;
        while (j < lower.size() && lower[j] != ' ' && !std::isalpha(static_cast<unsigned char>(lower[j])))
            ++j;
        // An exponent letter belongs to the number.
        if (j + 1 < lower.size() && (lower[j] == 'e' || lower[j] == 'd') &&
            (std::isdigit(static_cast<unsigned char>(lower[j + 1])) || lower[j + 1] == '-' ||
             lower[j + 1] == '+')) {
            // The first scan stops at any letter, so in "8e9" it ends after the 8. Stepping over
            // the exponent letter lets the second scan take the sign and digits, up to the unit.
            ++j;
            while (j < lower.size() && lower[j] != ' ' && !std::isalpha(static_cast<unsigned char>(lower[j])))
                ++j;
        }
        const std::optional<double> v = tor::number(std::string_view(lower).substr(i, j - i));
        while (j < lower.size() && lower[j] == ' ') ++j;
        if (!v) continue;
        for (const auto& [unit, factor] : kUnits) {
            const std::size_t n = std::strlen(unit);
            // The unit is matched from j on, so "ghz" is not taken for "hz", and a letter or digit
            // right after it rules it out. At the end of the text j equals the length, which
            // compare accepts and finds unequal.
            if (lower.compare(j, n, unit) == 0 &&
                (j + n == lower.size() || !std::isalnum(static_cast<unsigned char>(lower[j + n]))))
                return *v * factor;
        }
    }
    return std::nullopt;
}

// The cuts grouped into frequencies (see the header).
CutFile grouped(std::vector<FieldCut> cuts) {
    CutFile file;
    // The names are read before the second loop moves the cuts, texts included, into the result.
    // One cut without a named frequency switches the whole file to grouping by repeated cuts.
    std::vector<std::optional<double>> named;
    bool allNamed = true;
    for (const FieldCut& c : cuts) {
        named.push_back(namedFrequency(c.text));
        allNamed = allNamed && named.back();
    }
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        bool fresh = file.frequencies.empty();
        if (!fresh && allNamed) {
            // Only the latest group is compared, so a frequency that comes back after another one
            // opens a new group. The test is exact equality of the converted values.
            fresh = *named[k] != *file.frequencies.back().frequencyGHz;
        } else if (!fresh) {
            // A cut whose kind and constant the group already holds starts the next frequency:
            // constants 0, 45, 90, 0, 45, 90 of one kind give two groups of three.
            for (const FieldCut& c : file.frequencies.back().cuts)
                fresh = fresh || (c.kind == cuts[k].kind && c.constant == cuts[k].constant);
        }
        if (fresh) {
            file.frequencies.emplace_back();
            if (allNamed) file.frequencies.back().frequencyGHz = named[k];
        }
        file.frequencies.back().cuts.push_back(std::move(cuts[k]));
    }
    return file;
}

// A cut-file number: 1P,E16.8; a value too small for a two-digit exponent
// is written as zero.
void appendComponent(std::string& line, double v) {
    // This also turns a negative zero, or a tiny negative value, into plain zero.
    if (std::abs(v) < 1e-99) v = 0;
    appendFileE(line, v, 16, 8, "field component");
}

}  // namespace

// The index is not range-checked here: c must lie from 1 to kLastCutComponents, which readCutText
// ensures for the cuts it reads.
const char* firstComponentName(CutComponents c) { return kNames[static_cast<int>(c) - 1].first; }
const char* secondComponentName(CutComponents c) { return kNames[static_cast<int>(c) - 1].second; }

CutFile readCutText(std::string_view text) {
    Lines lines(text);
    std::vector<FieldCut> cuts;
    std::string_view line;
    // restBlank is asked first so that empty lines at the end do not start a cut. An empty line
    // with more text after it is taken as a cut's text line.
    while (!lines.restBlank() && lines.next(line)) {
        FieldCut cut;
        cut.text = std::string(line);
        cut.line = lines.number();
        if (!lines.next(line))
            throw CutFileError(lines.number() + 1,
                               "the file ends after a cut's text line, before its line V_INI V_INC V_NUM C "
                               "ICOMP ICUT NCOMP");
        const int headLine = lines.number();
        const std::vector<std::string_view> head = values(line, headLine);
        if (head.size() != 7)
            throw CutFileError(headLine,
                               "expected the seven values V_INI V_INC V_NUM C ICOMP ICUT NCOMP, found " +
                                   std::to_string(head.size()) + (blank(line) ? "" : ": " + quoted(line)));
        cut.start = real(head[0], headLine, "V_INI");
        cut.step = real(head[1], headLine, "V_INC");
        const long long count = whole(head[2], headLine, "V_NUM", 1, 1000000000);
        cut.constant = real(head[3], headLine, "C");
        cut.components = static_cast<CutComponents>(whole(head[4], headLine, "ICOMP", 1, kLastCutComponents));
        cut.kind = static_cast<CutKind>(whole(head[5], headLine, "ICUT", 1, 2));
        cut.componentCount = static_cast<int>(whole(head[6], headLine, "NCOMP", 2, 3));
        // V_NUM is at least 1 by now, so count - 1 cannot wrap.
        if (!std::isfinite(cut.angle(static_cast<std::size_t>(count - 1))))
            throw CutFileError(headLine, "the cut's last angle is not a finite number");
        // Each component is a real and an imaginary part: 4 numbers a line for NCOMP 2, 6 for
        // NCOMP 3, which is the most x below can hold.
        const std::size_t perLine = 2 * static_cast<std::size_t>(cut.componentCount);
        // Nothing is reserved from V_NUM, so a short file that claims a billion samples ends in
        // the report below after the lines it has, not in a huge allocation.
        for (long long i = 0; i < count; ++i) {
            if (!lines.next(line))
                throw CutFileError(lines.number() + 1, "the file ends after " + std::to_string(i) +
                                                           " of the cut's " + std::to_string(count) +
                                                           " samples (V_NUM)");
            const std::vector<std::string_view> v = values(line, lines.number());
            if (v.size() != perLine)
                throw CutFileError(lines.number(), "a sample of " + std::to_string(cut.componentCount) +
                                                       " components needs " + std::to_string(perLine) +
                                                       " numbers, found " + std::to_string(v.size()));
            double x[6];
            for (std::size_t k = 0; k < perLine; ++k) x[k] = real(v[k], lines.number(), "the component");
            cut.first.emplace_back(x[0], x[1]);
            cut.second.emplace_back(x[2], x[3]);
            if (perLine == 6) cut.third.emplace_back(x[4], x[5]);
        }
        cuts.push_back(std::move(cut));
    }
    // Only a text that is empty or blank throughout gets here without a cut; an incomplete cut has
    // already thrown.
    if (cuts.empty()) throw CutFileError(1, "holds no cut");
    return grouped(std::move(cuts));
}

CutFile readCutFile(const fs::path& path, const std::string& shownName) {
    // System calls end a name at the first NUL, so a different, shorter name could be opened.
    if (path.native().find('\0') != std::string::npos)
        refuseFile(shownName, "cannot be read (a file name cannot hold a NUL character)");
    InputFile file;
    const std::optional<std::string> text = readInputFile(path.string(), kMaxCutFileBytes, file);
    // The refusing cases have no break and rely on refuseFile not returning; only None goes on to
    // use `text`.
    switch (file.fault) {
        case InputFile::Fault::None:
            break;
        case InputFile::Fault::Folder:
            refuseFile(shownName, "is a folder, not a file");
        case InputFile::Fault::NotRegular:
            refuseFile(shownName, "is not a regular file");
        case InputFile::Fault::TooLarge:
            // The shift by 20 bits turns bytes into MiB.
            refuseFile(shownName, "is larger than the " + std::to_string(kMaxCutFileBytes >> 20) +
                                      " MiB a cut file may be");
        case InputFile::Fault::Missing:
        case InputFile::Fault::Other:
            refuseFile(shownName, "cannot be read (" + file.why + ")");
    }
    try {
        return readCutText(*text);
    } catch (const CutFileError& e) {
        refuseFile(shownName, e.what());
    }
}

// A true result covers the second line only: the samples are not looked at, and readCutText can
// still refuse the text. The limits repeat those in readCutText and must change with them.
bool looksLikeCutFile(std::string_view text) {
    Lines lines(text);
    std::string_view line;
    if (!lines.next(line) || !lines.next(line)) return false;
    try {
        const std::vector<std::string_view> v = values(line, 2);
        if (v.size() != 7) return false;
        // The names are left empty because the catch below drops the message.
        for (std::size_t k : {0, 1, 3}) real(v[k], 2, "");
        whole(v[2], 2, "", 1, 1000000000);
        whole(v[4], 2, "", 1, kLastCutComponents);
        whole(v[5], 2, "", 1, 2);
        whole(v[6], 2, "", 2, 3);
        return true;
    } catch (const CutFileError&) {
        return false;
    }
}

void appendCutText(std::string& text, const FieldCut& cut) {
    const std::size_t n = cut.size();
    // A component row: 16 characters a part, and the line end.
    text.reserve(text.size() + cut.text.size() + 64 + n * (16 * 2 * cut.componentCount + 2));
    text += cut.text;
    text += "\r\n";
    // The seven fields take 12 + 12 + 7 + 12 + 5 + 5 + 5 = 58 characters and the two line ends 4
    // more, within the 64 reserved above.
    appendFileF(text, cut.start, 12, 6, "first angle");
    appendFileF(text, cut.step, 12, 6, "angle step");
    appendFileI(text, static_cast<int>(n), 7, "sample count");
    appendFileF(text, cut.constant, 12, 6, "constant angle");
    appendFileI(text, static_cast<int>(cut.components), 5, "ICOMP");
    appendFileI(text, static_cast<int>(cut.kind), 5, "ICUT");
    appendFileI(text, cut.componentCount, 5, "NCOMP");
    text += "\r\n";
    for (std::size_t i = 0; i < n; ++i) {
        appendComponent(text, cut.first[i].real());
        appendComponent(text, cut.first[i].imag());
        appendComponent(text, cut.second[i].real());
        appendComponent(text, cut.second[i].imag());
        // The third pair is written only for NCOMP 3, so that a row holds the 2 * NCOMP numbers
        // readCutText demands; `third` must then have a value for each sample.
        if (cut.componentCount == 3) {
            appendComponent(text, cut.third[i].real());
            appendComponent(text, cut.third[i].imag());
        }
        text += "\r\n";
    }
}

// The grouping itself is not written, nor is frequencyGHz: a later read works the frequencies out
// again from the texts and the order of the cuts.
std::string cutFileText(const CutFile& file) {
    std::string text;
    for (const CutFrequency& f : file.frequencies)
        for (const FieldCut& c : f.cuts) appendCutText(text, c);
    return text;
}

}  // namespace horn::formats
