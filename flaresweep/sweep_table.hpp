// The table of a sweep: one row a run, in the grid's order.
//
// Columns: "run" (its number), "folder", one column a set key (the answer
// text), "status" (the tool's exit status), "report" (its error report or
// stop line, empty after a normal end), then every design figure that any
// run gave, in the order the tool gives them, named "<key> [<unit>]" (a
// figure without unit by its key alone).  When the unit of a figure is not
// the same in every row (the length unit is swept), its column is named by
// the key and a column "<key>_unit" follows it.  A figure a run did not
// reach is an empty cell.  Figures are written as the shortest decimal text
// that reads back as the same single-precision value.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sweep_grid.hpp"
#include "sweep_tool.hpp"

namespace horn::sweep {

struct SweepRow {
    std::size_t index = 0;            // in the grid, from 0
    std::vector<std::string> values;  // one a set key
    std::string folder;
    RunOutcome outcome;
};

struct Cell {
    enum class Kind { Empty, Number, Text };
    Kind kind = Kind::Empty;
    std::string text;
};

struct Table {
    std::vector<std::string> header;
    std::vector<std::vector<Cell>> rows;
};

Table makeTable(const std::vector<SetValues>& sets, const std::vector<SweepRow>& rows);

// A figure's value as a table cell: empty when absent or not finite.
Cell figureCell(std::optional<double> value);

// The table as CSV lines (RFC 4180 quoting; the caller ends each line).
std::vector<std::string> csvLines(const Table& table);

// The table as JSON lines: an array of one object a row, its names the
// column names, numbers as numbers, empty cells as null.
std::vector<std::string> jsonLines(const Table& table);

}  // namespace horn::sweep
