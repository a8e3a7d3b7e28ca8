/*
 * Writes the model's outline as text, one row of z and rho for each point in outline order.
 */
#include "champ_writer.hpp"

#include <string>

#include "tor_writer.hpp"

namespace horn {

void writeChampFile(const HornModel& m, OutputFile& file) {
    for (const ProfilePoint& p : m.outline)
        file.lineFilled([&p](std::string& row) { appendProfileRow(row, p.z, p.rho); });
}

}  // namespace horn
