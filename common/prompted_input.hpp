// The question-and-answer layer of every tool: prompts, answers in the
// free-form syntax from the console or a replay file, the echo of replayed
// answers, file names and their completion from the command line.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "output_file.hpp"
#include "question.hpp"
#include "run.hpp"
#include "text_io.hpp"

namespace horn {

// File numbers, as they appear in the error reports.
inline constexpr int kConsoleUnit = 5;
inline constexpr int kReplayUnit = 50;
inline constexpr int kTorUnit = 25;
inline constexpr int kListUnit = 26;
inline constexpr int kMeshUnit = 40;

// File names are 40-character texts.
inline constexpr int kNameLength = 40;

// One variable of an answer: a 32-bit whole number or a real.  A real is
// read as a single-precision value; a double variable receives that value.
class ValueRef {
public:
    ValueRef(int& v) : kind_(Kind::Int), p_(&v) {}
    // A whole number that may also be given by name: names[k] stands for
    // k + 1 (the length unit: "mm" for 3), in any letter case.
    ValueRef(int& v, std::span<const std::string_view> names) : kind_(Kind::Int), p_(&v), names_(names) {}
    ValueRef(float& v) : kind_(Kind::Float), p_(&v) {}
    ValueRef(double& v) : kind_(Kind::Double), p_(&v) {}
    bool isInt() const { return kind_ == Kind::Int; }
    int getInt() const { return *static_cast<int*>(p_); }
    double getReal() const;
    void setInt(int v) const { *static_cast<int*>(p_) = v; }
    void setReal(float v) const;
    // Puts back a value read with getReal.
    void restoreReal(double v) const;
    // The number `name` stands for; false when it is none of the names.
    bool numberOfName(std::string_view name, int& number) const;
    std::span<const std::string_view> names() const { return names_; }

private:
    enum class Kind { Int, Float, Double };
    Kind kind_;
    void* p_;
    std::span<const std::string_view> names_;
};

// A text source read line by line (console, replay file, depth list file),
// known by its file number and name in error reports.  A CR before the
// line end is not part of the line.
class LineSource {
public:
    LineSource(TextIn& in, int unit, std::string name);
    LineSource(std::unique_ptr<TextIn> in, int unit, std::string name);
    // False at the end of the source.
    bool nextLine(std::string& line);
    // Reads a line; at the end of the source the run ends with the
    // end-of-file report.
    std::string requireLine();
    [[noreturn]] void fail(std::string_view cause) const;
    // The report of `cause` naming this source: "<cause>, unit N, file F".
    std::string report(std::string_view cause) const;
    const std::string& name() const { return name_; }
    // The number of the line read last (from 1).
    int lineNumber() const { return lines_; }

private:
    std::unique_ptr<TextIn> owned_;
    TextIn* in_;
    int unit_;
    std::string name_;
    int lines_ = 0;
};

// The end of a source before an answer is complete: the end-of-file report.
class EndOfInput : public RunError {
public:
    using RunError::RunError;
};

// A text quoted in a report, safe on a terminal: in double quotes, control
// characters, quotes, backslashes and bytes beyond ASCII as \xNN, cut after
// `longest` characters with "...".
std::string quotedText(std::string_view text, std::size_t longest = 40);

// An answer value that is no number of its kind: the conversion report,
// with the short reason an operator at a terminal is shown ("not a
// number", "not a whole number").
class ConversionError : public RunError {
public:
    ConversionError(const std::string& report, std::string reason)
        : RunError(report), reason(std::move(reason)) {}
    std::string reason;
};

// Reads one answer in the free-form syntax from the start of the next line
// of `source` into `vars`, in order: values separated by commas, blanks or
// line ends; blank lines passed over; the rest of the last line discarded;
// a slash ends the answer early; an empty value between commas leaves its
// variable unchanged; r*v repeats v r times and r* stands for r empty
// values.  An unreadable value ends the run with the conversion report
// (naming the line, the value and what it is, `valueOf`: "the answer to the
// design frequency", made only for the report), the end of the source with
// the end-of-file report (EndOfInput).
struct FreeFormAnswer {
    std::size_t values = 0;  // the values the answer holds, those past the variables included
    // The answer's lines, blanks around them removed, joined by a blank:
    // given only when it holds values past the variables.
    std::string text;
};
using ValueOf = std::function<std::string()>;
FreeFormAnswer readFreeForm(LineSource& source, std::span<const ValueRef> vars, const ValueOf& valueOf = {});
inline FreeFormAnswer readFreeForm(LineSource& source, std::initializer_list<ValueRef> vars,
                                   const ValueOf& valueOf = {}) {
    return readFreeForm(source, std::span<const ValueRef>(vars.begin(), vars.size()), valueOf);
}

// What an answer holds: for each variable whether it is a whole number,
// and the names a whole number may be given by.
struct AnswerShape {
    struct Value {
        bool whole = false;
        std::span<const std::string_view> names;
    };
    std::vector<Value> values;  // none for a file name
};

// Why `text` cannot be read as an answer of `shape` ("\"abc\" is not a
// number, in the answer to the design gain", "too few values for the
// design gain"); none when it can.  `label` names the question.
std::optional<std::string> answerFault(const AnswerShape& shape, const std::string& text,
                                       std::string_view label);

class PromptedInput {
public:
    explicit PromptedInput(Io& io);

    // " File input? ": on yes, the replay file named on the console becomes
    // the source of every further answer.
    void beginInput();

    // A prompt: written as it is, the cursor stays on its line.
    void writePrompt(std::string_view text);
    // A console line that is not a prompt.
    void writeLine(std::string_view text);

    // A question of the dialogue: its prompt, then one answer into the
    // variables, echoed when replayed (or replaced, see replaceAnswer).  An
    // answer typed at a terminal that cannot be read is asked again with
    // its reason (" not a number: enter 1 to 5").
    template <class... T>
    void ask(const Question& q, T&... vars) {
        const ValueRef refs[] = {ValueRef(vars)...};
        askList(q, refs);
    }
    void askList(const Question& q, std::span<const ValueRef> vars);

    // A question whose answer is a file name: the prompt, then one line as
    // a 40-character text (cut or padded, a cut name warned of), echoed
    // when replayed.
    std::string askName(const Question& q);

    // Gives the next answer to the question `key` as `text` (free-form
    // values, or a file name): read in place of the answer the source holds,
    // which is passed over in a replay file (on the console nothing is
    // typed for it), and echoed as a replayed answer is.  Used once.
    void replaceAnswer(std::string_view key, std::string text);

    // The questions asked so far, in order, and what their answers held.
    const std::vector<Question>& asked() const { return asked_; }
    std::vector<AnswerShape> askedShapes() const;

    // A doubtful design: the run's warning (run.hpp, warn).
    void warn(std::string_view text);

    // The yes/no answer: 1 yes, -1 no, 0 neither, also stored in `answer`.
    int NYES(int& answer);

    // The name under which a 40-character name is opened: trailing blanks
    // removed; a blank name is completed from the next unused command-line
    // argument or, when none is left, asked for on the console.
    std::string fileName(const std::string& name40, int unit);

    // Opens an output file (created or replaced when complete).
    OutputFile openOutput(const std::string& name40, int unit);
    // Opens an existing text file for reading: a regular file of at most
    // kAnswerInputLimit bytes (text_io.hpp); a name that names no such file
    // ends the run with a report at once and creates nothing.
    LineSource openInput(const std::string& name40, int unit);

private:
    LineSource& source() { return inputl_ == kReplayUnit ? *replay_ : console_; }
    std::string readLine40(LineSource& from);
    // A name line as the 40-character text (cut or padded); a name cut
    // short is the run's warning.
    std::string cutName(const std::string& line);
    // At a terminal an answer that cannot be read is asked again (the
    // question `q` with its retry hint); elsewhere it ends the run.
    void readList(std::span<const ValueRef> vars, const Question* q = nullptr);
    // Reads one answer to `q` from `from` and warns when it holds more
    // values than `vars`.
    void readAnswer(LineSource& from, std::span<const ValueRef> vars, const Question* q);
    std::optional<std::string> replacement(const Question& q);
    void echo(std::span<const ValueRef> vars);

    Io& io_;
    LineSource console_;
    std::unique_ptr<LineSource> replay_;
    int inputl_ = kConsoleUnit;  // INPUTL, the input source: 5 console, 50 replay file
    std::size_t nextArg_ = 0;
    std::map<std::string, std::string, std::less<>> replacements_;
    // Room for the questions of a whole dialogue, taken once.
    static constexpr std::size_t kAskedRoom = 32;
    std::vector<Question> asked_;
    // What the answers held: answer k's values are shapeValues_ from
    // shapeEnds_[k - 1] (0 for the first) up to shapeEnds_[k].
    std::vector<AnswerShape::Value> shapeValues_;
    std::vector<std::size_t> shapeEnds_;
    std::string echoLine_;  // the echo being built; its room kept from one answer to the next
};

}  // namespace horn
