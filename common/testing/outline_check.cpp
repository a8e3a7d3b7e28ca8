/*
 * Recovers horn geometry from written files and measures it. readCircularSetup and readChampRows
 * turn file text into points and lengths, runReplay produces such files from a run, and the
 * distance functions compare points. Malformed content is recorded as a test failure and reading
 * goes on where it can, so callers still get a result, possibly incomplete.
 */
#include "outline_check.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "tor_reader.hpp"

namespace horn::testing {

namespace {

// A bad word counts as 0 after the failure is recorded, so the caller can read on.
double numberOf(const std::string& word) {
    const auto x = tor::number(word);
    if (!x) ADD_FAILURE() << "not a number: " << word;
    return x.value_or(0);
}

}  // namespace

CircularSetup readCircularSetup(std::string_view torText) {
    CircularSetup setup;
    tor::Document doc;
    try {
        doc = tor::readTor(torText);
    } catch (const tor::SyntaxError& e) {
        ADD_FAILURE() << "TOR file: " << e.what();
        return setup;
    }
    for (const tor::Object& object : doc.objects) {
        if (object.type != "piecewise_linear_bor") continue;
        const tor::Value* nodes = tor::member(object, "nodes");
        if (!nodes || nodes->kind != tor::Value::Kind::Table) {
            ADD_FAILURE() << "profile without a nodes table";
            continue;
        }
        for (const auto& row : nodes->rows) {
            EXPECT_EQ(row.size(), 2u) << "profile row";
            // EXPECT_EQ does not stop the function, so a row of another size must be kept from the
            // indexing here.
            if (row.size() == 2) setup.profile.push_back({numberOf(row[0]), numberOf(row[1])});
        }
    }
    EXPECT_FALSE(setup.profile.empty()) << "no profile";
    const tor::Object* port = doc.find("port");
    const tor::Value* radius = port ? tor::member(*port, "radius") : nullptr;
    if (radius && !radius->words.empty())
        setup.portRadius = numberOf(radius->words[0]);
    else
        ADD_FAILURE() << "no port radius";
    const tor::Object* mom = doc.find("mom_horn");
    const tor::Value* ports = mom ? tor::member(*mom, "waveguide_ports") : nullptr;
    // Exactly one port is accepted; with none or several, z stays null and the failure below is
    // recorded.
    const tor::Value* z = ports && ports->items.size() == 1 ? tor::field(ports->items[0], "z") : nullptr;
    if (z && !z->words.empty())
        setup.portZ = numberOf(z->words[0]);
    else
        ADD_FAILURE() << "no port position in mom_horn";
    return setup;
}

std::vector<Point> readChampRows(std::string_view text) {
    std::vector<Point> rows;
    for (const std::string& line : tor::splitLines(text)) {
        // For "  1.5  2.0" a is 2, gap 5 and b 7, giving "1.5" and "2.0". With a blank line or a
        // single word, b is npos and the row is reported.
        const std::size_t a = line.find_first_not_of(' ');
        const std::size_t gap = line.find(' ', a);
        const std::size_t b = line.find_first_not_of(' ', gap);
        if (a == std::string::npos || b == std::string::npos) {
            ADD_FAILURE() << "CHAMP row: " << line;
            continue;
        }
        rows.push_back({numberOf(line.substr(a, gap - a)), numberOf(line.substr(b))});
    }
    return rows;
}

ReplayedRun runReplay(const std::string& program, const std::function<void(Io&)>& flow,
                      const std::string& replay, const std::map<std::string, std::string>& inputs) {
    namespace fs = std::filesystem;
    const fs::path dir = scratchDir(program + "-outline");
    writeFile(dir / "horn.rpl", replay);
    for (const auto& [name, text] : inputs) writeFile(dir / name, text);
    ReplayedRun run;
    run.result = runInProcess(program, flow, "y\nhorn.rpl\n", {}, dir);
    // Files must be read before the folder is removed. Subfolders are not entered, and the replay
    // file and inputs are included if still there.
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) run.files[e.path().filename().string()] = readFile(e.path());
    fs::remove_all(dir);
    return run;
}

double distance(Point a, Point b) { return std::hypot(a.z - b.z, a.rho - b.rho); }

// The cross product of a→p and a→b, divided by the length of a→b. For p (0, 1), a (0, 0), b (2, 0)
// that is 2 / 2 = 1. The line extends beyond both points, which must differ.
double distanceFromLine(Point p, Point a, Point b) {
    const double dz = b.z - a.z, dr = b.rho - a.rho;
    return std::abs((p.z - a.z) * dr - (p.rho - a.rho) * dz) / std::hypot(dz, dr);
}

}  // namespace horn::testing
