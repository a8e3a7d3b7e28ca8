// The console and text input files as plain line sources and text sinks,
// on the operating system's file descriptors: a run needs no stream
// library, whose start-up would cost more than the whole horn design.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace horn {

// Lines of text, read one after another.
class TextIn {
public:
    virtual ~TextIn() = default;
    // The next line without its line end; false at the end of the input.
    virtual bool readLine(std::string& line) = 0;
};

// Text written in order; `flush` hands what is buffered to its destination.
class TextOut {
public:
    virtual ~TextOut() = default;
    virtual void write(std::string_view text) = 0;
    virtual void flush() {}
};

// The lines of a text held in memory (a replacement answer, the typed
// lines of a run's console in a sweep).
class TextLines : public TextIn {
public:
    explicit TextLines(std::string text) : text_(std::move(text)) {}
    bool readLine(std::string& line) override;

private:
    std::string text_;
    std::size_t pos_ = 0;
};

// What a run shows, kept in memory.
class TextBuffer : public TextOut {
public:
    void write(std::string_view text) override { text_.append(text); }
    std::string& text() { return text_; }

private:
    std::string text_;
};

// The fields of one line of a CSV table (flaresim's tables, lines ending
// in CR LF): the texts between its commas, a trailing CR not among them.
std::vector<std::string> csvFields(std::string_view line);

// The bounds of what a run reads, so that every read ends in a time and
// memory set by its size.  The answers of a run (the console, a replay
// file, a slot depth list) are a few hundred bytes; a TOR or mesh file of
// the largest horns a few megabytes.
inline constexpr std::uint64_t kAnswerInputLimit = 16u << 20;  // the console, a replay or list file in all
inline constexpr std::uint64_t kHornFileLimit = 256u << 20;    // a TOR, mesh or CHAMP file read back
inline constexpr std::size_t kLineLimit = 1u << 20;            // one line of any of them

// An input beyond its bound, or one that cannot be read on: the reason in
// the system's words ("File too large").
class InputFault : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file opened to be read: a regular file (never a pipe, a device or a
// folder, which could block or never end) of at most the bound.
struct InputFile {
    enum class Fault { None, Missing, Folder, NotRegular, TooLarge, Other };
    int fd = -1;
    Fault fault = Fault::None;
    std::string why;  // the reason in the system's words, for a fault
};
InputFile openInputFile(const std::string& path, std::uint64_t limit);

// The whole text of an input file (openInputFile); nullopt and the reason
// when it cannot be read.
std::optional<std::string> readInputFile(const std::string& path, std::uint64_t limit, std::string& why);
// The same with the fault in `file` (its descriptor closed again).
std::optional<std::string> readInputFile(const std::string& path, std::uint64_t limit, InputFile& file);

// Input from a file descriptor, read in blocks as far as it is available
// (a console line, a pipe's contents, a file), in time linear in its
// length: at most `limit` bytes in all and kLineLimit in a line, beyond
// which readLine throws InputFault.
class FdIn : public TextIn {
public:
    explicit FdIn(int fd, bool owned = false, std::uint64_t limit = kAnswerInputLimit)
        : fd_(fd), owned_(owned), limit_(limit) {}
    ~FdIn() override;
    FdIn(const FdIn&) = delete;
    FdIn& operator=(const FdIn&) = delete;
    bool readLine(std::string& line) override;
    // Opens an input file (openInputFile) as a source of lines; null, and
    // the fault in `file`, when it cannot be opened.
    static std::unique_ptr<FdIn> open(const std::string& path, std::uint64_t limit, InputFile& file);

private:
    int fd_;
    bool owned_;
    std::uint64_t limit_;
    std::uint64_t read_ = 0;  // bytes read so far
    std::string buffer_;
    std::size_t pos_ = 0;
    std::size_t scanned_ = 0;  // buffer_ from pos_ to here holds no line end
    bool end_ = false;
};

// Output to a file descriptor, buffered until `flush` (and the end).
class FdOut : public TextOut {
public:
    // Room for the whole console of a replayed run, taken once.
    explicit FdOut(int fd) : fd_(fd) { buffer_.reserve(8192); }
    ~FdOut() override { flush(); }
    FdOut(const FdOut&) = delete;
    FdOut& operator=(const FdOut&) = delete;
    void write(std::string_view text) override { buffer_.append(text); }
    void flush() override;

private:
    int fd_;
    std::string buffer_;
};

}  // namespace horn
