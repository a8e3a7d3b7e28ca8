#include "champ_writer.hpp"

#include <string>

#include "tor_writer.hpp"

namespace horn {

void writeChampFile(const HornModel& m, OutputFile& file) {
    std::string row;
    for (const ProfilePoint& p : m.outline) {
        row.clear();
        appendProfileRow(row, p.z, p.rho);
        file.line(row);
    }
}

}  // namespace horn
