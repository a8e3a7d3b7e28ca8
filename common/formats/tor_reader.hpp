// Reading a TOR file back into its objects: the set-ups the horn tools
// write for GRASP.  Each object is a line with its name and type, a line
// "(", its members "name : value" separated by commas, a line ")" and
// (usually) one empty line.  A value is a run of words (a number with its
// unit, a file name, a keyword), ref(name), struct(field: value, ...),
// sequence(value, ...) or a table of rows of numbers.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace horn::tor {

struct Field;

struct Value {
    enum class Kind { Words, Ref, Struct, Sequence, Table };
    Kind kind = Kind::Words;
    int line = 0;                                // line number (from 1) where the value starts
    std::vector<std::string> words;              // Words: the words as written; Ref: the object name
    std::string text;                            // Words: the text from the first word to the last
    std::vector<Field> fields;                   // Struct
    std::vector<Value> items;                    // Sequence
    std::vector<std::vector<std::string>> rows;  // Table: the words of each row
    std::vector<int> rowLines;                   // Table: the line of each row
};

struct Field {
    std::string name;
    Value value;
};

struct Object {
    std::string name;
    std::string type;
    int line = 0;  // the name and type line
    std::vector<Field> members;
    bool emptyLineAfter = false;  // the object is followed by an empty line
};

struct Document {
    std::vector<Object> objects;
    // The object of that name, or null.
    const Object* find(std::string_view name) const;
};

// A file that is not a sequence of well-formed objects.
class SyntaxError : public std::runtime_error {
public:
    SyntaxError(int line, const std::string& what)
        : std::runtime_error("line " + std::to_string(line) + ": " + what), line_(line) {}
    int line() const { return line_; }

private:
    int line_;
};

// The lines of a text, without their line ends (LF or CR LF).
std::vector<std::string> splitLines(std::string_view text);

// The words of a line: the runs of characters between blanks and tabs.
std::vector<std::string> splitWords(std::string_view line);

// Reads the objects of a TOR text; lines may end in CR LF or LF.  Throws
// SyntaxError at the first line that breaks the object structure.
Document readTor(std::string_view text);

// A word that is a finite real in the number grammar of the answers
// (number_text.hpp), nothing else.
std::optional<double> number(std::string_view word);

// Does the word begin like a number (a digit, or a sign or point before a
// digit)?  Such a word must be a number.
bool looksNumeric(std::string_view word);

// The member of an object, or the field of a struct value, of that name.
const Value* member(const Object& object, std::string_view name);
const Value* field(const Value& value, std::string_view name);

}  // namespace horn::tor
