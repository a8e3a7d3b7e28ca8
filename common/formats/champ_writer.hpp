// The CHAMP exterior file, formatted from a horn model: the outline rows
// alone (the rows of a profile table), no header, no closing lines.
#pragma once

#include "horn_model.hpp"
#include "output_file.hpp"

namespace horn {

void writeChampFile(const HornModel& m, OutputFile& file);

}  // namespace horn
