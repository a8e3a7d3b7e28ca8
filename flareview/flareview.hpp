// The flareview run: the options, the horn file read, its picture written.
#pragma once

#include "run.hpp"

namespace horn {

inline constexpr const char* kFlareview = "flareview";

// flareview FILE [-o OUT.svg], --help, --version.
void flareviewFlow(Io& io);

}  // namespace horn
