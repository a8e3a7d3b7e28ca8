// Manufacturing tolerances: Monte-Carlo horns around a design and the share
// of them that still meets every goal.
//
// The --tolerance words name, for each class of dimension, the
// standard deviation of its error in the TOR file's length unit:
//   "depth 0.02 width 0.02 radius 0.01"
// depth: slot and ridge depths; width: slot and ridge widths and section
// lengths along the axis; radius: every other radius of the inner wall.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace horn::opt {

enum class ToleranceClass { Depth, Width, Radius };

struct Tolerance {
    double depth = 0, width = 0, radius = 0;  // standard deviations
    double of(ToleranceClass c) const;
};

// Reads the words of --tolerance; a fault is a RunError naming the option.
Tolerance readTolerance(std::string_view text);

// The 64-bit Mersenne twister (Matsumoto and Nishimura), written out so
// that a seed gives the same horns on every machine and library.
class Twister64 {
public:
    explicit Twister64(std::uint64_t seed);
    std::uint64_t operator()();

private:
    std::uint64_t state_[312];
    int index_ = 312;
};

// Standard normal deviates from a seeded twister (the polar method).
class NormalSource {
public:
    explicit NormalSource(std::uint64_t seed) : words_(seed) {}
    double next();

private:
    Twister64 words_;
    bool haveSpare_ = false;
    double spare_ = 0;
    double uniform();  // in (0, 1)
};

// The errors of `count` horns made to a tolerance: for each horn, one
// normal error of each standard deviation in `sigmas` (drawn horn after
// horn, variable after variable, from the seed).
std::vector<std::vector<double>> toleranceErrors(const std::vector<double>& sigmas, int count,
                                                 std::uint64_t seed);

// A yield estimate from N samples of which `met` met every goal, with the
// Wilson score interval at 95 % confidence (z = 1.959964).
struct YieldEstimate {
    int samples = 0, met = 0;
    double yield = 0, low = 0, high = 0;
};
YieldEstimate estimateYield(int met, int samples);

}  // namespace horn::opt
