// The text layer over std::istream and std::ostream: tests and fuzz targets
// drive whole runs through string streams.  Kept apart from text_io.cpp so
// that the programs themselves link no stream code.
#include <istream>
#include <ostream>

#include "prompted_input.hpp"
#include "run.hpp"
#include "text_io.hpp"

namespace horn {

bool StreamIn::readLine(std::string& line) { return static_cast<bool>(std::getline(in_, line)); }

void StreamOut::write(std::string_view text) { out_.write(text.data(), static_cast<std::streamsize>(text.size())); }

void StreamOut::flush() { out_.flush(); }

Io::Io(std::istream& in, std::ostream& out, std::ostream& err, std::vector<std::string> args,
       std::filesystem::path dir)
    : ownedIn_(std::make_unique<StreamIn>(in)),
      ownedOut_(std::make_unique<StreamOut>(out)),
      ownedErr_(std::make_unique<StreamOut>(err)),
      in(*ownedIn_),
      out(*ownedOut_),
      err(*ownedErr_),
      args(std::move(args)),
      dir(std::move(dir)) {}

LineSource::LineSource(std::istream& stream, int unit, std::string name)
    : LineSource(std::make_unique<StreamIn>(stream), unit, std::move(name)) {}

}  // namespace horn
