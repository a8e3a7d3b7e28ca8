/*
 * Turns the text of a TOR file into a Document, a list of named, typed objects whose members hold
 * trees of values. readTor checks the line frame of an object (header, opening and closing
 * parenthesis) on the split lines and hands the body to a Cursor, from which parseFields and
 * parseValue draw tokens, calling each other for nested values. Numbers stay text here; number and
 * looksNumeric interpret a word on request. The first syntax error throws SyntaxError with its
 * line, so a caller gets no partial document.
 */
#include "tor_reader.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "number_text.hpp"

namespace horn::tor {

// Names are not checked for duplicates when read, so the first match wins. The pointer leads into
// the document's own list and lasts no longer than that list stays unchanged.
const Object* Document::find(std::string_view name) const {
    for (const Object& o : objects)
        if (o.name == name) return &o;
    return nullptr;
}

const Value* member(const Object& object, std::string_view name) {
    for (const Field& f : object.members)
        if (f.name == name) return &f.value;
    return nullptr;
}

// Only a struct gets fields from the parser, so a value of another kind simply yields null.
const Value* field(const Value& value, std::string_view name) {
    for (const Field& f : value.fields)
        if (f.name == name) return &f.value;
    return nullptr;
}

std::optional<double> number(std::string_view w) {
    const std::optional<RealText> r = scanReal(w);
    if (!r) return std::nullopt;
    const double v = realValue(w, *r);
    // A numeral too large for a double is refused like text that is no number.
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

// Looks no further than the first digit after an optional sign and point: "-.5" and "12abc" both
// pass, "+x" does not. A true result therefore does not promise that the whole word is a number.
bool looksNumeric(std::string_view w) {
    std::size_t i = 0;
    if (i < w.size() && (w[i] == '+' || w[i] == '-')) ++i;
    if (i < w.size() && w[i] == '.') ++i;
    return i < w.size() && isDigit(w[i]);
}

namespace {

// Nesting deeper than this is no set-up of a horn; it ends the reading
// before it can exhaust the stack.
constexpr int kMaxDepth = 32;

struct Token {
    enum class Kind { Word, Open, Close, Comma, Colon, End };
    Kind kind = Kind::End;
    std::string text;
    int line = 0;                    // from 1
    std::size_t start = 0, end = 0;  // columns of a word
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }
// A quote also ends a word, so abc"d e" gives two tokens, the second with its quotes.
bool isWordChar(char c) { return !isBlank(c) && c != '(' && c != ')' && c != ',' && c != ':' && c != '"'; }

// The tokens of the object bodies, line after line.
class Cursor {
public:
    Cursor(const std::vector<std::string>& lines, std::size_t line) : lines_(&lines), line_(line) {}

    // Line breaks count as blanks between tokens, but quoted text must close on the line it opens
    // on. The position is left just behind the token returned.
    Token next() {
        for (;;) {
            // The index is one past the last line here, which equals the last line's number
            // counted from 1, so errors at the end name that line.
            if (line_ >= lines_->size()) return Token{Token::Kind::End, "", static_cast<int>(line_)};
            const std::string& l = (*lines_)[line_];
            while (col_ < l.size() && isBlank(l[col_])) ++col_;
            if (col_ < l.size()) break;
            ++line_;
            col_ = 0;
        }
        const std::string& l = (*lines_)[line_];
        Token t;
        t.line = static_cast<int>(line_) + 1;
        const char c = l[col_];
        switch (c) {
            case '(':
                t.kind = Token::Kind::Open;
                ++col_;
                return t;
            case ')':
                t.kind = Token::Kind::Close;
                ++col_;
                return t;
            case ',':
                t.kind = Token::Kind::Comma;
                ++col_;
                return t;
            case ':':
                t.kind = Token::Kind::Colon;
                ++col_;
                return t;
            default:
                break;
        }
        t.kind = Token::Kind::Word;
        const std::size_t start = col_;
        if (c == '"') {
            const std::size_t close = l.find('"', col_ + 1);
            if (close == std::string::npos) throw SyntaxError(t.line, "unterminated quoted text");
            col_ = close + 1;
        } else {
            while (col_ < l.size() && isWordChar(l[col_])) ++col_;
        }
        // Quoted text keeps its quotes.
        t.text = l.substr(start, col_ - start);
        t.start = start;
        t.end = col_;
        return t;
    }

    const std::string& lineText(int line) const { return (*lines_)[static_cast<std::size_t>(line) - 1]; }

    // Looks ahead on a copy, so this cursor does not move; unterminated quoted text throws from
    // here too.
    Token peek() const {
        Cursor c = *this;
        return c.next();
    }
    Token peek2() const {
        Cursor c = *this;
        c.next();
        return c.next();
    }

private:
    const std::vector<std::string>* lines_;
    // Counts from 0, while Token::line counts from 1.
    std::size_t line_;
    std::size_t col_ = 0;
};

std::string describe(const Token& t) {
    switch (t.kind) {
        case Token::Kind::Word:
            return "\"" + t.text + "\"";
        case Token::Kind::Open:
            return "\"(\"";
        case Token::Kind::Close:
            return "\")\"";
        case Token::Kind::Comma:
            return "\",\"";
        case Token::Kind::Colon:
            return "\":\"";
        case Token::Kind::End:
            return "the end of the file";
    }
    return "?";
}

[[noreturn]] void unexpected(const Token& t, std::string_view wanted) {
    throw SyntaxError(t.line, "expected " + std::string(wanted) + ", found " + describe(t));
}

Token expect(Cursor& c, Token::Kind kind, std::string_view wanted) {
    Token t = c.next();
    if (t.kind != kind) unexpected(t, wanted);
    return t;
}

Value parseValue(Cursor& c, int depth);

// "name : value" pairs separated by commas, up to the closing parenthesis
// (which is left for the caller).
std::vector<Field> parseFields(Cursor& c, int depth) {
    std::vector<Field> fields;
    // An empty list is accepted, but a comma must be followed by another member: "a : 1, )" fails
    // at the parenthesis.
    if (c.peek().kind == Token::Kind::Close) return fields;
    for (;;) {
        Field f;
        f.name = expect(c, Token::Kind::Word, "a member name").text;
        expect(c, Token::Kind::Colon, "\":\" after " + f.name);
        f.value = parseValue(c, depth + 1);
        fields.push_back(std::move(f));
        const Token t = c.peek();
        if (t.kind == Token::Kind::Close) return fields;
        if (t.kind != Token::Kind::Comma) unexpected(t, "\",\" or \")\"");
        c.next();
    }
}

// A keyword counts only with "(" behind it, which takes two tokens of lookahead; a bare "ref" is
// an ordinary word. On return the cursor stands right behind the value, and the caller checks what
// follows.
Value parseValue(Cursor& c, int depth) {
    const Token first = c.peek();
    // A member of an object starts at depth 1, so 32 levels pass and the next one throws.
    if (depth > kMaxDepth) throw SyntaxError(first.line, "values nested too deeply");
    Value v;
    v.line = first.line;
    if (first.kind != Token::Kind::Word) unexpected(first, "a value");
    const bool opens = c.peek2().kind == Token::Kind::Open;
    if (opens && first.text == "ref") {
        c.next();
        c.next();
        v.kind = Value::Kind::Ref;
        v.words.push_back(expect(c, Token::Kind::Word, "the name of the object referred to").text);
        expect(c, Token::Kind::Close, "\")\" after the name referred to");
        return v;
    }
    if (opens && first.text == "struct") {
        c.next();
        c.next();
        v.kind = Value::Kind::Struct;
        v.fields = parseFields(c, depth);
        expect(c, Token::Kind::Close, "\")\"");
        return v;
    }
    if (opens && first.text == "sequence") {
        c.next();
        c.next();
        v.kind = Value::Kind::Sequence;
        if (c.peek().kind != Token::Kind::Close) {
            for (;;) {
                v.items.push_back(parseValue(c, depth + 1));
                const Token t = c.peek();
                if (t.kind == Token::Kind::Close) break;
                if (t.kind != Token::Kind::Comma) unexpected(t, "\",\" or \")\"");
                c.next();
            }
        }
        expect(c, Token::Kind::Close, "\")\"");
        return v;
    }
    if (opens && first.text == "table") {
        c.next();
        c.next();
        v.kind = Value::Kind::Table;
        for (;;) {
            const Token t = c.next();
            if (t.kind == Token::Kind::Close) break;
            if (t.kind != Token::Kind::Word) unexpected(t, "a table entry or \")\"");
            if (v.rowLines.empty() || v.rowLines.back() != t.line) {
                v.rows.emplace_back();
                v.rowLines.push_back(t.line);
            }
            v.rows.back().push_back(t.text);
        }
        return v;
    }
    v.kind = Value::Kind::Words;
    Token last = first;
    // Words run on across lines, so a missing comma shows up late: in "a : 1" followed by "b : 2",
    // b joins the value and the error falls on the second colon.
    while (c.peek().kind == Token::Kind::Word) {
        last = c.next();
        v.words.push_back(last.text);
    }
    // On a single line the source's own spacing between words is kept; words from several lines
    // are joined by one blank each.
    if (last.line == first.line) {
        const std::string& l = c.lineText(first.line);
        v.text = l.substr(first.start, last.end - first.start);
    } else {
        for (const std::string& w : v.words) v.text += (v.text.empty() ? "" : " ") + w;
    }
    return v;
}

// The cast matters: isalnum is undefined for negative char values.
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool isName(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!isNameChar(c)) return false;
    return true;
}

}  // namespace

Document readTor(std::string_view text) {
    const std::vector<std::string> lines = splitLines(text);
    Document doc;
    std::size_t i = 0;
    while (i < lines.size()) {
        const int lineNo = static_cast<int>(i) + 1;
        const std::string& header = lines[i];
        // The name and the type, separated by blanks.
        Object o;
        o.line = lineNo;
        {
            const std::vector<std::string> words = splitWords(header);
            // The word count is tested first, so header[0] is not reached for an empty line. A
            // header must start in the first column.
            if (words.size() != 2 || isBlank(header[0]) || !isName(words[0]) || !isName(words[1]))
                throw SyntaxError(lineNo, "expected an object's name and type, found \"" + header + "\"");
            o.name = words[0];
            o.type = words[1];
        }
        if (i + 1 >= lines.size() || lines[i + 1] != "(")
            throw SyntaxError(lineNo + 1, "expected a line \"(\" after the name and type of " + o.name);
        // This may be past the last line; the cursor then reports the end of the file.
        Cursor c(lines, i + 2);
        o.members = parseFields(c, 0);
        const Token close = expect(c, Token::Kind::Close, "\")\" closing " + o.name);
        if (lines[static_cast<std::size_t>(close.line) - 1] != ")")
            throw SyntaxError(close.line, "the \")\" closing " + o.name + " is not a line of its own");
        i = static_cast<std::size_t>(close.line);
        // Only one empty line is taken; a second would be read as a header and throw.
        if (i < lines.size() && lines[i].empty()) {
            o.emptyLineAfter = true;
            ++i;
        }
        doc.objects.push_back(std::move(o));
    }
    return doc;
}

std::vector<std::string> splitWords(std::string_view line) {
    std::vector<std::string> words;
    std::size_t p = 0;
    while (p < line.size()) {
        while (p < line.size() && isBlank(line[p])) ++p;
        const std::size_t s = p;
        while (p < line.size() && !isBlank(line[p])) ++p;
        if (p > s) words.emplace_back(line.substr(s, p - s));
    }
    return words;
}

// A final line break adds no empty line: "a\nb\n" gives two lines, and empty text gives none. One
// carriage return before the break is dropped.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view l = text.substr(start, end - start);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        lines.emplace_back(l);
        start = end + 1;
    }
    return lines;
}

}  // namespace horn::tor
