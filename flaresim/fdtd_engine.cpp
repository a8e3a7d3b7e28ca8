/*
 * Turns single lines of the engine's output into numbers and extrapolates them to a remaining
 * time. Both parsers know a line by its opening text and return false for others, so a caller can
 * offer them every line. The estimate works on a history of parsed progress lines, oldest first.
 */
#include "fdtd_engine.hpp"

#include <algorithm>
#include <cstdlib>

namespace horn::fdtd {

namespace {

// strtod skips leading blanks, so padded columns read directly; `end` equal to `at` means no
// number was found.
double number(const std::string& text, std::size_t at, std::size_t& end) {
    const char* begin = text.c_str() + at;
    char* stop = nullptr;
    double v = std::strtod(begin, &stop);
    end = at + std::size_t(stop - begin);
    return v;
}

}  // namespace

bool parseProgress(const std::string& line, Progress& progress) {
    if (line.rfind("[@", 0) != 0) return false;
    std::size_t ts = line.find("Timestep:"), sp = line.find("Speed:"), en = line.find("dB)");
    if (ts == std::string::npos || sp == std::string::npos || en == std::string::npos) return false;
    std::size_t end = 0;
    Progress p;
    // The wall time as "[@       42s]", "[@     6m53s]" or "[@  1h02m03s]".
    std::size_t close = line.find(']');
    if (close == std::string::npos) return false;
    // Sums number and unit pairs: "6m53s" gives 6 * 60 + 53 = 413 s.
    for (std::size_t at = 2; at < close;) {
        if (line[at] == ' ') {
            ++at;
            continue;
        }
        double v = number(line, at, end);
        if (end == at || end >= close) return false;
        char unit = line[end];
        p.seconds += unit == 'h' ? 3600 * v : unit == 'm' ? 60 * v : v;
        at = end + 1;
    }
    p.timestep = (long long)number(line, ts + 9, end);
    p.megacellsPerSecond = number(line, sp + 6, end);
    std::size_t open = line.rfind('(', en);
    if (open == std::string::npos) return false;
    // "(- 0.00dB)" or "(-11.91dB)"
    std::string db = line.substr(open + 1, en - open - 1);
    // strtod would stop at the blank after the sign and read "- 3.20" as 0.
    db.erase(std::remove_if(db.begin(), db.end(), [](char c) { return c == ' '; }), db.end());
    p.energyDb = std::strtod(db.c_str(), nullptr);
    progress = p;
    return true;
}

// Each closing line fills one field, so both need the same `summary`.
bool parseSummary(const std::string& line, EngineSummary& summary) {
    std::size_t end = 0;
    if (line.rfind("Time for ", 0) == 0) {
        summary.timesteps = (long long)number(line, 9, end);
        return end > 9;
    }
    if (line.rfind("Speed: ", 0) == 0 && line.find("MCells/s") != std::string::npos) {
        summary.megacellsPerSecond = number(line, 7, end);
        return end > 7;
    }
    return false;
}

double secondsLeft(const std::vector<Progress>& history, double targetDb) {
    if (history.size() < 3) return -1;
    const Progress& last = history.back();
    // The decay over the last five lines (some twenty seconds).
    const Progress* first = &history[history.size() > 5 ? history.size() - 5 : 0];
    double rate = (last.energyDb - first->energyDb) / (last.seconds - first->seconds);
    // The negated test also catches NaN, from 0/0.
    if (!(rate < -1e-6) || last.energyDb > -3) return -1;
    // Falling from -10 to -30 dB in 20 s is -1 dB/s, so -50 dB is 20 s away.
    return std::max(0.0, (targetDb - last.energyDb) / rate);
}

}  // namespace horn::fdtd
