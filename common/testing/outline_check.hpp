// The geometry of a designed horn read back from the files a run wrote,
// for the property tests of the outlines: they check the written horn
// against its design (radii, lengths, planes) without any fixture.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "whole_run.hpp"

namespace horn::testing {

struct Point {
    double z = 0, rho = 0;
};

// A circular horn's set-up: the rows (z, ρ) of its profile table (the one
// piecewise_linear_bor object), the port radius and the port's z in the
// analysis object.  A missing piece is a test failure and leaves the
// field empty or 0.
struct CircularSetup {
    std::vector<Point> profile;
    double portRadius = 0;
    double portZ = 0;
};
CircularSetup readCircularSetup(std::string_view torText);

// The rows (z, ρ) of a CHAMP exterior file.
std::vector<Point> readChampRows(std::string_view text);

// A whole run in a fresh scratch folder: `replay` is the replay file
// horn.rpl (typed "y" and its name on the console), `inputs` further
// files beside it.  Returns the run and every file in the folder after it.
struct ReplayedRun {
    RunResult result;
    std::map<std::string, std::string> files;
};
ReplayedRun runReplay(const std::string& program, const std::function<void(Io&)>& flow,
                      const std::string& replay, const std::map<std::string, std::string>& inputs = {});

double distance(Point a, Point b);
// The distance of p from the straight line through a and b.
double distanceFromLine(Point p, Point a, Point b);

}  // namespace horn::testing
