// The values a sweep sets and the grid of their combinations.
//
// `--set KEY=VALUES` names a question by its key and gives its answers: a
// list "8,9,10" (each item is the answer's text as typed, so an answer of
// two values is written "20 30") or a range "START:END:STEP" of decimal
// numbers, END included when the steps reach it.  A range is counted in
// exact decimal arithmetic, so 8:12:0.1 ends on 12 and every value is
// written with the digits of its step ("8.1", never "8.099999").
//
// Several --set give the full grid, in the order of nested loops: the first
// --set is the outermost, the last varies fastest.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace horn::sweep {

struct SetValues {
    std::string key;
    std::vector<std::string> values;  // answer texts, in order
};

// The most runs one sweep may have: a slip of a range step must not fill
// the disk with folders.
inline constexpr std::size_t kMaxRuns = 100000;

// "KEY=VALUES"; a malformed argument ends the run with a RunError naming it.
SetValues parseSet(const std::string& argument);

// The values of VALUES (a list or a range) for `key`.
std::vector<std::string> parseValues(const std::string& key, const std::string& text);

class Grid {
public:
    // Refuses a key set twice and a grid of more than kMaxRuns runs.
    explicit Grid(std::vector<SetValues> sets);

    std::size_t size() const { return size_; }
    const std::vector<SetValues>& sets() const { return sets_; }

    // The index into each set's values of run `i` (0-based).
    std::vector<std::size_t> indices(std::size_t i) const;
    // The answer texts of run `i`, one a set.
    std::vector<std::string> values(std::size_t i) const;

    // The folder of run `i`: "<n>-<key>=<value>-...", n counted from 1 and
    // padded with zeros to the width of the last run's number, so that the
    // folders sort in the grid's order; characters that do not belong in
    // a file name (blanks, '/', control characters, ...) become '_'.
    std::string folderName(std::size_t i) const;

private:
    std::vector<SetValues> sets_;
    std::size_t size_ = 1;
};

}  // namespace horn::sweep
