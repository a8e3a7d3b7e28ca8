#include "sweep_tool.hpp"

namespace horn::sweep {

const SweepTool* findSweepTool(std::string_view) { return nullptr; }

std::vector<std::string> sweepToolNames() { return {}; }

}  // namespace horn::sweep
