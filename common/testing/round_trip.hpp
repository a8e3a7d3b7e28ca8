// The round trip of the horn files, for the tests and the fuzz targets:
// a file the tools wrote, read back into a HornModel (horn_reader.hpp) and
// written again from it, comes out byte for byte as it was.
#pragma once

#include <filesystem>
#include <string>

#include "horn_model.hpp"

namespace horn::testing {

struct RoundTrip {
    HornModel model;    // read back from the file
    std::string fault;  // what came out otherwise, or the reader's report; "" when none
};

// Reads `name` in `dir` (a TOR file with the mesh file it names, a mesh
// file or a CHAMP file), writes the model again and compares each file;
// then reads the written files again, which must give the same model.
RoundTrip roundTrip(const std::filesystem::path& dir, const std::string& name);

}  // namespace horn::testing
