/*
 * Writes one fixed-width row of z and rho per outline point, in order.
 */
#include "champ_writer.hpp"

#include "tor_writer.hpp"

namespace horn {

void writeChampFile(const HornModel& m, OutputFile& file) {
    for (const ProfilePoint& p : m.outline)
        file.line(kProfileRowWidth, [&p](char* row) { putProfileRow(row, p.z, p.rho); });
}

}  // namespace horn
