// The search: a local derivative-free method (NLopt's BOBYQA) over the
// variables scaled to [0, 1] within their bounds, first from the design;
// then, when restarts are asked for, a seeded Latin hypercube sample of
// the whole box (by default a quarter of the evaluations left) and the
// restarts, each from the best point so far when a search has moved it
// since it was a start or lowered its objective there by 2 % (a fresh
// trust region), else from the best point that lies apart from every
// earlier start; the evaluations left are shared among the searches still
// to come.  The best buildable horn wins.  What is minimised is each
// evaluation's searched() objective (the goals with a margin, when one is
// given); the search ends once it is 0.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "horn_variables.hpp"
#include "objective.hpp"

namespace horn::opt {

struct SearchSettings {
    int evaluations = 300;  // at most, over all starts
    int restarts = 2;       // starts beyond the design
    int samples = -1;       // points of the restarts' sample (-1: a quarter of the evaluations left)
    std::uint64_t seed = 1;
    const std::atomic<bool>* stop = nullptr;  // set: end the search with the best so far
};

struct SearchResult {
    Evaluation best;                  // the design's own evaluation when nothing beat it
    std::vector<Evaluation> history;  // every evaluation, in order
    bool stopped = false;             // ended by `stop`
};

// `each` sees every evaluation as it is made (progress).
SearchResult search(const std::vector<Variable>& variables,
                    const std::function<Evaluation(const std::vector<double>&)>& f,
                    const SearchSettings& settings, const std::function<void(const Evaluation&)>& each = {});

// The variables' values of a point of the unit box (each clamped to it),
// and the point of values.
std::vector<double> fromUnit(const std::vector<Variable>& v, const std::vector<double>& u);
std::vector<double> toUnit(const std::vector<Variable>& v, const std::vector<double>& x);

// Runs fn(i) for i = 0 .. count - 1 on up to `threads` threads.
void parallelFor(int count, int threads, const std::function<void(int)>& fn);

}  // namespace horn::opt
