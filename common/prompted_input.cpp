/*
 * Reads the answers to a program's questions, either typed at the console or replayed from a file,
 * into typed variables. A LineSource yields counted lines, and readFreeForm walks them through an
 * AnswerCursor, converts each value and stores it at once through a ValueRef. PromptedInput sits
 * on top: it writes the prompt, takes the answer from a replacement, the console or the replay
 * file, and echoes answers that were not typed. beginInput decides between console and replay, so
 * it comes before the questions. Faults travel as exceptions: a ConversionError leads to a new try
 * at a terminal and otherwise passes up to the caller, as does EndOfInput.
 */
#include "prompted_input.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "number_text.hpp"
#include "numform.hpp"

namespace horn {

// ---------------------------------------------------------------- values

double ValueRef::getReal() const {
    switch (kind_) {
        case Kind::Float:
            return *static_cast<float*>(p_);
        case Kind::Double:
            return *static_cast<double*>(p_);
        case Kind::Int:
            break;
    }
    // An int fits a double exactly, so reading a whole-number variable this way loses nothing.
    return getInt();
}

// Takes a float even for a double variable, so an answer has single precision whatever it is
// stored in. Each kind other than Float is written as a double, so callers test isInt() first.
void ValueRef::setReal(float v) const {
    if (kind_ == Kind::Float)
        *static_cast<float*>(p_) = v;
    else
        *static_cast<double*>(p_) = v;
}

// Unlike setReal, this takes a double, so a value saved from a double variable goes back with all
// its digits.
void ValueRef::restoreReal(double v) const {
    if (kind_ == Kind::Float)
        *static_cast<float*>(p_) = static_cast<float>(v);
    else
        *static_cast<double*>(p_) = v;
}

// Finds the number an answer's name stands for, counting from 1: with the names {"off", "on"}, the
// answer "ON" gives 2. `number` is left alone when no name matches.
bool ValueRef::numberOfName(std::string_view name, int& number) const {
    for (std::size_t k = 0; k < names_.size(); ++k) {
        const std::string_view n = names_[k];
        bool same = n.size() == name.size();
        // Only the answer's letters are lowered, so the entries of names_ must be in lower case to
        // match.
        for (std::size_t i = 0; same && i < n.size(); ++i)
            same = std::tolower(static_cast<unsigned char>(name[i])) == static_cast<unsigned char>(n[i]);
        if (same) {
            number = static_cast<int>(k + 1);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- sources

LineSource::LineSource(TextIn& in, int unit, std::string name)
    : in_(&in), unit_(unit), name_(std::move(name)) {}

// in_ is taken from owned_, which must therefore be initialised first. It points at the heap
// object, not into this LineSource, so it stays valid when the source is moved, as openInput's
// result is.
LineSource::LineSource(std::unique_ptr<TextIn> in, int unit, std::string name)
    : owned_(std::move(in)), in_(owned_.get()), unit_(unit), name_(std::move(name)) {}

// Returns false at the end of the input; a read failure becomes a RunError that names the unit and
// the file.
bool LineSource::nextLine(std::string& line) {
    try {
        if (!in_->readLine(line)) return false;
    } catch (const InputFault& e) {
        fail(std::string("read failure (") + e.what() + ")");
    }
    // Counted only after a successful read, so lineNumber() is the number of the line last handed
    // out, as conversion reports need it.
    ++lines_;
    // Lines that end in CR LF read the same as lines that end in LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

std::string LineSource::requireLine() {
    std::string line;
    if (!nextLine(line)) throw EndOfInput(report("end-of-file during read"));
    return line;
}

std::string LineSource::report(std::string_view cause) const { return fileReport(cause, unit_, name_); }

void LineSource::fail(std::string_view cause) const { throw RunError(report(cause)); }

// Puts a text into a report as printable ASCII: a tab becomes \x09, a quote \x22. `longest` counts
// characters of the input, not of the escaped output.
std::string quotedText(std::string_view text, std::size_t longest) {
    static const char* const hex = "0123456789abcdef";
    std::string out = "\"";
    std::size_t shown = 0;
    for (char c : text) {
        // The dots appear only when a further character exists: with `longest` 3, "abc" is shown
        // whole and "abcd" becomes "abc...".
        if (shown++ == longest) {
            out += "...";
            break;
        }
        const unsigned char u = static_cast<unsigned char>(c);
        // The quote and the backslash are escaped too, so that the closing quote and the \x marks
        // cannot be confused with the text itself.
        if (u < 0x20 || u >= 0x7f || c == '"' || c == '\\') {
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 0xF];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// ---------------------------------------------------------------- free form

namespace {

// What an answer's value is, in its conversion report.
std::string answerTo(std::string_view label) { return "the answer to " + std::string(label); }

bool isBlank(char c) { return c == ' ' || c == '\t'; }
// A slash ends a value without a blank before it: "3/" gives the value 3 and then ends the answer.
bool endsValue(char c) { return isBlank(c) || c == ',' || c == '/'; }

// A whole number: optional sign and digits, within 32 bits.
bool parseInt(std::string_view s, int& out) {
    if (!isWholeText(s)) return false;
    // std::from_chars accepts a minus sign but no plus sign.
    if (s[0] == '+') s.remove_prefix(1);
    int v = 0;
    // A number beyond the range of int fails here, and `out` keeps its old value.
    if (std::from_chars(s.data(), s.data() + s.size(), v).ec != std::errc()) return false;
    out = v;
    return true;
}

// A real, read to the nearest single-precision value.
bool parseReal(std::string_view s, float& out) {
    const std::optional<RealText> r = scanReal(s);
    if (!r) return false;
    // A mantissa and a power of ten that single precision holds exactly
    // give the nearest single-precision value with one rounding.
    static constexpr float kTens[11] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    // Both operands must be exact for the single rounding to hold. Whole numbers up to 2^24 are,
    // and so are the powers up to 10^10, since 5^10 = 9765625 is below 2^24. A mantissa of 25 with
    // scale -1 gives 25 / 10 = 2.5.
    if (r->exact && r->mantissa <= (1u << 24) && r->scale >= -10 && r->scale <= 10) {
        float v = static_cast<float>(r->mantissa);
        v = r->scale < 0 ? v / kTens[-r->scale] : v * kTens[r->scale];
        out = r->negative ? -v : v;
        return true;
    }
    // strtof sets errno on a range fault but does not clear it on success, so an older value would
    // be mistaken for one.
    errno = 0;
    float v = std::strtof(cText(s, *r).c_str(), nullptr);
    // ERANGE is also reported for values too small for single precision. Those come back near zero
    // and are accepted; only an overflow, which returns a huge value, is refused.
    if (errno == ERANGE && (v > 1.0f || v < -1.0f)) return false;  // beyond single precision
    out = v;
    return true;
}

// The answer's characters: the lines of the source as they are needed,
// each line end read as a blank.
class AnswerCursor {
public:
    // Reads the first line at once, so an input already at its end throws EndOfInput here. The
    // source and valueOf are held by reference and must outlive the cursor.
    AnswerCursor(LineSource& source, const ValueOf& valueOf) : source_(source), valueOf_(valueOf) {
        line_ = source_.requireLine();
    }

    // Passes over blanks and line ends; the next line is read only when a
    // further value is needed.
    char peekNonBlank() {
        for (;;) {
            while (pos_ < line_.size() && isBlank(line_[pos_])) ++pos_;
            if (pos_ < line_.size()) return line_[pos_];
            // The line goes into the answer's text before it is overwritten. Views returned by
            // token() point into line_ and end their life here.
            keep();
            line_ = source_.requireLine();
            pos_ = 0;
        }
    }
    // The separator after a value: blanks and at most one comma, not
    // looking beyond the current line.
    bool skipSeparatorOnLine() {
        while (pos_ < line_.size() && isBlank(line_[pos_])) ++pos_;
        if (pos_ < line_.size() && line_[pos_] == ',') {
            ++pos_;
            return true;
        }
        // No comma on this line does not mean there is none: the caller may still find it at the
        // start of a later line.
        return false;
    }
    void advance() { ++pos_; }
    // Stops at a blank, comma or slash without consuming it. Called on such a character it returns
    // an empty text and does not move, so callers look at the character first.
    std::string_view token() {
        std::size_t start = pos_;
        while (pos_ < line_.size() && !endsValue(line_[pos_])) ++pos_;
        return std::string_view(line_).substr(start, pos_ - start);
    }
    // The conversion report of the value `value` that is `reason`.
    [[noreturn]] void conversionError(std::string_view value, const char* reason) {
        // answerFault searches this text for the colon, blank and quote before the value, so a
        // change of wording here must be made there too.
        std::string report = source_.report("input conversion error") + ", line " +
                             std::to_string(source_.lineNumber()) + ": " + quotedText(value) + " is " +
                             reason;
        // Asked only when a fault is reported, so a good answer costs no label text.
        if (valueOf_) {
            const std::string of = valueOf_();
            if (!of.empty()) report += ", in " + of;
        }
        throw ConversionError(report, reason);
    }
    // The values left on the line once every variable has one: up to a
    // slash, each blank- or comma-separated text one (r*v counts once).
    std::size_t valuesLeftOnLine() {
        std::size_t n = 0;
        // The separator of the last stored value comes first. After one variable took 5 from "5
        // 6,7 / 8", this counts 6 and 7 and stops at the slash, giving 2.
        skipSeparatorOnLine();
        while (pos_ < line_.size()) {
            const char c = line_[pos_];
            if (c == '/') break;
            if (isBlank(c) || c == ',') {
                ++pos_;
                continue;
            }
            // At least one character is consumed, because blanks, commas and slashes were handled
            // above; the loop therefore ends.
            token();
            ++n;
        }
        return n;
    }
    // The answer's text: the lines read, the current one included.
    std::string text() {
        // Adds the current line and moves the text out, so it is called once, when the cursor is
        // finished with.
        keep();
        return std::move(text_);
    }

private:
    // The current line, in the answer's text (kept as the next is read).
    void keep() {
        // Lines are trimmed and joined with one blank, so "1 " followed by " 2" is kept as "1 2";
        // blank lines add nothing.
        const std::size_t first = line_.find_first_not_of(" \t");
        if (first == std::string::npos) return;
        const std::size_t last = line_.find_last_not_of(" \t");
        if (!text_.empty()) text_ += ' ';
        text_.append(line_, first, last - first + 1);
    }

    LineSource& source_;
    const ValueOf& valueOf_;
    std::string line_;
    std::size_t pos_ = 0;
    std::string text_;
};

}  // namespace

// Fills `vars` in order and returns how many values the answer had. With four variables, "2*7,,5"
// sets the first two to 7, leaves the third as it was and sets the fourth to 5. Values are stored
// as they are read, so a conversion error or the end of input leaves the earlier variables already
// changed.
FreeFormAnswer readFreeForm(LineSource& source, std::span<const ValueRef> vars, const ValueOf& valueOf) {
    const ValueRef* v = vars.data();
    const std::size_t nVars = vars.size();
    // Without variables no line is consumed.
    if (nVars == 0) return {};
    AnswerCursor cur(source, valueOf);
    std::size_t k = 0;
    bool afterValue = false;  // a value (or r* group) was read and its separator not yet
    while (k < nVars) {
        if (afterValue) {
            // One comma after a value is its separator; a second one is an
            // empty value.
            if (!cur.skipSeparatorOnLine()) {
                // The separating comma may open a later line: "5" followed by ",6" is two values,
                // not three. This can read on because a further value is still wanted; any other
                // character found is left for the next step.
                char c = cur.peekNonBlank();
                if (c == ',') cur.advance();
            }
            afterValue = false;
        }
        char c = cur.peekNonBlank();
        // A slash ends the answer early: the variables from k on keep their values, and k is below
        // the number of variables.
        if (c == '/') return {k, {}};
        if (c == ',') {  // empty value
            cur.advance();
            ++k;
            continue;
        }
        std::string_view tok = cur.token();
        std::size_t star = tok.find('*');
        long repeat = 1;
        std::string_view value = tok;
        if (star != std::string_view::npos) {
            std::string_view count = tok.substr(0, star);
            int r = 0;
            // The digits test comes first because parseInt alone would accept a sign: "+2*7" is
            // refused, as is "0*7".
            if (!isDigits(count) || !parseInt(count, r) || r < 1)
                cur.conversionError(tok, "not a repeat count");
            repeat = r;
            value = tok.substr(star + 1);
        }
        // A repeat group larger than the variables left is cut short without counting as extra
        // values: "5*0" for two variables counts as two.
        for (long n = 0; n < repeat && k < nVars; ++n, ++k) {
            if (value.empty()) continue;  // r*: empty values
            if (v[k].isInt()) {
                int i = 0;
                float real = 0;
                // Digits are tried before names. The real conversion below only picks the reason:
                // "3.5" is "not a whole number", "abc" is "not a number".
                if (!parseInt(value, i) && !v[k].numberOfName(value, i))
                    cur.conversionError(value,
                                        parseReal(value, real) ? "not a whole number" : "not a number");
                v[k].setInt(i);
            } else {
                float x = 0;
                if (!parseReal(value, x)) cur.conversionError(value, "not a number");
                v[k].setReal(x);
            }
        }
        afterValue = true;
    }
    const std::size_t extra = cur.valuesLeftOnLine();
    return {nVars + extra, extra > 0 ? cur.text() : std::string()};
}

// Tries a text against the shape of a question without touching real variables, by running it
// through readFreeForm into local ones. Returns the reason it cannot be read, or nothing; surplus
// values are not a fault.
std::optional<std::string> answerFault(const AnswerShape& shape, const std::string& text,
                                       std::string_view label) {
    // Both vectors get their full size up front, since the ValueRefs refer to their elements and a
    // later growth would move these.
    std::vector<int> ints(shape.values.size());
    std::vector<double> reals(shape.values.size());
    std::vector<ValueRef> vars;
    for (std::size_t k = 0; k < shape.values.size(); ++k)
        vars.push_back(shape.values[k].whole ? ValueRef(ints[k], shape.values[k].names) : ValueRef(reals[k]));
    if (vars.empty()) return std::nullopt;
    LineSource given(std::make_unique<TextLines>(text), kConsoleUnit, "");
    try {
        readFreeForm(given, vars);
    } catch (const ConversionError& e) {
        // The value and the reason, from the report's end.
        const std::string report = e.what();
        const std::size_t at = report.find(": \"");
        // Skips the colon and the blank, so the message begins at the quoted value.
        return report.substr(at + 2) + ", in the answer to " + std::string(label);
    } catch (const EndOfInput&) {
        return "too few values for " + std::string(label);
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- dialogue

PromptedInput::PromptedInput(Io& io) : io_(io), console_(io.in, kConsoleUnit, "stdin") {
    asked_.reserve(kAskedRoom);
    shapeValues_.reserve(4 * kAskedRoom);
    shapeEnds_.reserve(kAskedRoom);
}

// Cuts the flat list of values back into one shape for each question. shapeEnds_ holds running
// totals: ends of 2, 2 and 3 mean a question with two values, a name with none and a question with
// one.
std::vector<AnswerShape> PromptedInput::askedShapes() const {
    std::vector<AnswerShape> shapes;
    shapes.reserve(shapeEnds_.size());
    std::size_t from = 0;
    for (const std::size_t end : shapeEnds_) {
        shapes.push_back({{shapeValues_.begin() + static_cast<std::ptrdiff_t>(from),
                           shapeValues_.begin() + static_cast<std::ptrdiff_t>(end)}});
        from = end;
    }
    return shapes;
}

void PromptedInput::beginInput() {
    inputl_ = kConsoleUnit;
    writePrompt(" File input? ");
    int yes = 0;
    // An unclear answer (0) counts like a no (-1): the questions stay on the console.
    if (NYES(yes) != 1) return;
    inputl_ = kReplayUnit;
    writePrompt(" Enter input file ");
    // Read from console_ directly, as replay_ is set only by the next statement.
    std::string name40 = readLine40(console_);
    replay_ = std::make_unique<LineSource>(openInput(name40, kReplayUnit));
    inputl_ = kReplayUnit;
}

// The console is written in one piece at the end of a replayed run: a
// prompt is sent on only when its answer is to be typed, just before the
// console is read.
void PromptedInput::writePrompt(std::string_view text) { io_.out.write(text); }

void PromptedInput::writeLine(std::string_view text) {
    io_.out.write(text);
    io_.out.write("\n");
}

void PromptedInput::readList(std::span<const ValueRef> vars, const Question* q) {
    if (inputl_ == kConsoleUnit) io_.out.flush();
    if (inputl_ == kConsoleUnit && io_.terminal) {
        // The operator types again what could not be read; the variables
        // start again from the values they had.
        std::vector<double> before;
        // A double holds every 32-bit int and every float exactly, so one vector serves all kinds.
        for (const ValueRef& v : vars) before.push_back(v.isInt() ? v.getInt() : v.getReal());
        for (;;) {
            try {
                // Each try builds a new cursor and so starts on a new line; the rest of a faulty
                // line is dropped. Only a ConversionError leads to another try, while EndOfInput
                // leaves the loop.
                readAnswer(console_, vars, q);
                return;
            } catch (const ConversionError& e) {
                // Restored in the order in which they were saved, which pairs each value with its
                // variable.
                const double* b = before.data();
                for (const ValueRef& v : vars) {
                    if (v.isInt())
                        v.setInt(static_cast<int>(*b++));
                    else
                        v.restoreReal(*b++);
                }
                writeLine(" " + e.reason +
                          (q && !q->retryHint.empty() ? ": " + std::string(q->retryHint) : ""));
                if (q) io_.out.write(q->prompt);
                io_.out.flush();
            }
        }
    }
    readAnswer(source(), vars, q);
    if (inputl_ == kReplayUnit) echo(vars);
}

void PromptedInput::readAnswer(LineSource& from, std::span<const ValueRef> vars, const Question* q) {
    const std::string_view label = q ? q->label : std::string_view();
    const FreeFormAnswer a =
        readFreeForm(from, vars, [label] { return label.empty() ? std::string() : answerTo(label); });
    // A question without a label gets no warning. For one variable, the answer "1 2 3" has 3
    // values and warns that the first is used.
    if (a.values <= vars.size() || label.empty()) return;
    warn("answer " + quotedText(a.text) + " to " + std::string(label) + " has " + std::to_string(a.values) +
         " values; " +
         (vars.size() == 1 ? std::string("the first is used")
                           : "the first " + std::to_string(vars.size()) + " are used"));
}

void PromptedInput::echo(std::span<const ValueRef> vars) {
    echoLine_.assign(1, ' ');
    for (const ValueRef& v : vars) {
        if (v.isInt())
            appendEchoInt(echoLine_, v.getInt());
        else
            appendEchoReal(echoLine_, v.getReal());
    }
    writeLine(echoLine_);
}

std::string PromptedInput::readLine40(LineSource& from) {
    if (&from == &console_) io_.out.flush();
    return cutName(from.requireLine());
}

// Fits a typed line to the length of a name and warns only if something other than blanks and tabs
// is lost. `used` is the index of the last such character, so the length reported is used + 1.
std::string PromptedInput::cutName(const std::string& line) {
    std::string name = formA(line, kNameLength);
    const std::size_t used = line.find_last_not_of(" \t");
    if (used != std::string::npos && used >= static_cast<std::size_t>(kNameLength)) {
        const std::size_t kept = name.find_last_not_of(" \t");
        warn("a file name of " + std::to_string(used + 1) + " characters is cut to its first " +
             std::to_string(kNameLength) + ": \"" + name.substr(0, kept == std::string::npos ? 0 : kept + 1) +
             "\"");
    }
    return name;
}

// A second replacement for the same key takes the place of the first.
void PromptedInput::replaceAnswer(std::string_view key, std::string text) {
    replacements_.insert_or_assign(std::string(key), std::move(text));
}

// The replacement of the answer to `q`, taken out of the list; the answer
// the replay file holds for it is then passed over by the caller.
std::optional<std::string> PromptedInput::replacement(const Question& q) {
    if (replacements_.empty()) return std::nullopt;
    const auto it = replacements_.find(q.key);
    if (it == replacements_.end()) return std::nullopt;
    std::string text = std::move(it->second);
    // Each replacement serves once; a question asked again under the same key is answered from the
    // console or the replay file.
    replacements_.erase(it);
    return text;
}

void PromptedInput::askList(const Question& q, std::span<const ValueRef> vars) {
    asked_.push_back(q);
    for (const ValueRef& v : vars) shapeValues_.push_back({v.isInt(), v.names()});
    // Every question adds one entry to asked_ and one to shapeEnds_, which keeps the two lists in
    // step by index.
    shapeEnds_.push_back(shapeValues_.size());
    writePrompt(q.prompt);
    std::optional<std::string> text = replacement(q);
    if (!text) {
        readList(vars, &q);
        return;
    }
    if (inputl_ == kReplayUnit) {
        // The replay file's own answer, read into scratch variables of the
        // same kinds so that the answers after it keep their places.
        std::vector<int> ints(vars.size());
        std::vector<double> reals(vars.size());
        std::vector<ValueRef> scratch;
        for (std::size_t k = 0; k < vars.size(); ++k)
            scratch.push_back(vars[k].isInt() ? ValueRef(ints[k]) : ValueRef(reals[k]));
        readFreeForm(source(), scratch, [&q] { return answerTo(q.label); });
    }
    LineSource given(std::make_unique<TextLines>(std::move(*text)), inputl_,
                     "(answer given for " + std::string(q.key) + ")");
    // Goes past readList, so a given text that cannot be read raises its ConversionError even at a
    // terminal, where there is nothing to type again.
    readAnswer(given, vars, &q);
    echo(vars);
}

std::string PromptedInput::askName(const Question& q) {
    asked_.push_back(q);
    // A name has no values, so the unchanged total marks an empty shape and keeps this list in
    // step with asked_.
    shapeEnds_.push_back(shapeValues_.size());
    writePrompt(q.prompt);
    std::optional<std::string> text = replacement(q);
    if (!text) {
        std::string name = readLine40(source());
        if (inputl_ == kReplayUnit) writeLine(name);
        return name;
    }
    // The replay file's own name line is passed over so that the answers after it keep their
    // places.
    if (inputl_ == kReplayUnit) source().requireLine();
    // Only the first line of the replacement counts; without a line end, find gives npos and the
    // whole text is taken.
    std::string name = cutName(text->substr(0, text->find('\n')));
    writeLine(name);
    return name;
}

void PromptedInput::warn(std::string_view text) { horn::warn(io_, text); }

// The first letter that means yes or no decides, and others are passed over: " No" gives -1, "ok,
// yes" gives 1, and a line with neither gives 0. The result is both stored in `answer` and
// returned.
int PromptedInput::NYES(int& answer) {
    if (inputl_ == kConsoleUnit) io_.out.flush();
    std::string buffer = formA(source().requireLine(), 20);
    if (inputl_ == kReplayUnit) writeLine(buffer);
    answer = 0;
    for (char c : buffer) {
        if (std::string_view("yYsSdDjJ").find(c) != std::string_view::npos) {
            answer = 1;
            break;
        }
        if (c == 'n' || c == 'N') {
            answer = -1;
            break;
        }
    }
    return answer;
}

// Settles a file name in three steps: the name given, else the next program argument that is not
// blank, else one typed at the console, even during a replay.
std::string PromptedInput::fileName(const std::string& name40, int unit) {
    std::string name = name40;
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    if (name.find_first_not_of(" \t") != std::string::npos) return name;
    while (nextArg_ < io_.args.size()) {
        // nextArg_ lasts from call to call, so several blank names take the arguments in turn,
        // each used once.
        std::string arg = io_.args[nextArg_++];
        std::size_t first = arg.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        std::size_t last = arg.find_last_not_of(" \t");
        return arg.substr(first, last - first + 1);
    }
    writeLine("File name missing or blank - please enter file name");
    writePrompt("UNIT " + std::to_string(unit) + "? ");
    io_.out.flush();
    std::string typed = cutName(console_.requireLine());
    std::size_t first = typed.find_first_not_of(" \t");
    // The operator is asked once; a second blank name ends in a RunError.
    if (first == std::string::npos) throw RunError(fileReport("file name missing or blank", unit, ""));
    std::size_t last = typed.find_last_not_of(" \t");
    return typed.substr(first, last - first + 1);
}

OutputFile PromptedInput::openOutput(const std::string& name40, int unit) {
    const std::string name = fileName(name40, unit);
    // Recorded before the checks and the opening, so the list also holds a name that is then
    // refused.
    io_.outputs.push_back(name);
    // In a confined run the name is judged by its text: an absolute path or any ".." part is
    // refused, even "a/../b".
    if (io_.confined) {
        const std::filesystem::path p(name);
        if (p.is_absolute() || std::find(p.begin(), p.end(), std::filesystem::path("..")) != p.end())
            throw RunError(fileReport("open failure (outside the run's folder)", unit, name));
    }
    return OutputFile(io_.dir, name, unit);
}

LineSource PromptedInput::openInput(const std::string& name40, int unit) {
    std::string name = fileName(name40, unit);
    checkFileName(name, unit);
    // inputDir, when set, takes the place of the run's folder. An absolute name replaces the
    // folder altogether, as path's / operator does.
    const std::filesystem::path path = (io_.inputDir.empty() ? io_.dir : io_.inputDir) / name;
    InputFile file;
    std::unique_ptr<FdIn> in = FdIn::open(path.string(), kAnswerInputLimit, file);
    // FdIn::open reports through `file` why it gave no input; the two common causes get wording of
    // their own, the others the text in file.why.
    if (!in) {
        switch (file.fault) {
            case InputFile::Fault::Missing:
                throw RunError(fileReport("file not found", unit, name));
            case InputFile::Fault::Folder:
                throw RunError(fileReport("open failure (is a directory)", unit, name));
            default:
                throw RunError(fileReport("open failure (" + file.why + ")", unit, name));
        }
    }
    return LineSource(std::move(in), unit, name);
}

}  // namespace horn
