/*
 * Adapts standard streams to the line reader and text writer a run takes, so string streams can
 * stand in for a console.
 */
#include "stream_io.hpp"

#include <istream>
#include <ostream>

namespace horn {

bool StreamIn::readLine(std::string& line) { return static_cast<bool>(std::getline(in_, line)); }

void StreamOut::write(std::string_view text) {
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void StreamOut::flush() { out_.flush(); }

// io_ is declared last, so the three adapters it receives are already constructed.
StreamIo::StreamIo(std::istream& in, std::ostream& out, std::ostream& err, std::vector<std::string> args,
                   std::filesystem::path dir)
    : in_(in), out_(out), err_(err), io_(in_, out_, err_, std::move(args), std::move(dir)) {}

LineSource streamSource(std::istream& stream, int unit, std::string name) {
    return LineSource(std::make_unique<StreamIn>(stream), unit, std::move(name));
}

}  // namespace horn
