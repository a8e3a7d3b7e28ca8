// The text layer over std::istream and std::ostream: tests and fuzz
// targets drive whole runs through string streams.  Not part of the tools'
// library, so that the programs themselves link no stream code.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "prompted_input.hpp"
#include "run.hpp"
#include "text_io.hpp"

namespace horn {

class StreamIn : public TextIn {
public:
    explicit StreamIn(std::istream& in) : in_(in) {}
    bool readLine(std::string& line) override;

private:
    std::istream& in_;
};

class StreamOut : public TextOut {
public:
    explicit StreamOut(std::ostream& out) : out_(out) {}
    void write(std::string_view text) override;
    void flush() override;

private:
    std::ostream& out_;
};

// A run's frame over streams: console input, console output, error
// reports, the arguments and the folder.
class StreamIo {
public:
    StreamIo(std::istream& in, std::ostream& out, std::ostream& err, std::vector<std::string> args,
             std::filesystem::path dir);
    StreamIo(const StreamIo&) = delete;
    StreamIo& operator=(const StreamIo&) = delete;
    Io& io() { return io_; }

private:
    StreamIn in_;
    StreamOut out_, err_;
    Io io_;
};

// A line source reading a stream.
LineSource streamSource(std::istream& stream, int unit, std::string name);

}  // namespace horn
