// The console and text input files as plain line sources and text sinks,
// on the operating system's file descriptors: a run needs no stream
// library, whose start-up would cost more than the whole horn design.
#pragma once

#include <memory>
#include <string>
#include <string_view>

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

// Input from a file descriptor, read in blocks as far as it is available
// (a console line, a pipe's contents, a file).
class FdIn : public TextIn {
public:
    explicit FdIn(int fd, bool owned = false) : fd_(fd), owned_(owned) {}
    ~FdIn() override;
    FdIn(const FdIn&) = delete;
    FdIn& operator=(const FdIn&) = delete;
    bool readLine(std::string& line) override;
    // Opens a file for reading; null when it cannot be opened.
    static std::unique_ptr<FdIn> open(const std::string& path);

private:
    int fd_;
    bool owned_;
    std::string buffer_;
    std::size_t pos_ = 0;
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
