// The table of a sweep: one row a run, in the grid's order.
//
// Columns: "run" (its number), "folder", one column a set key (the answer
// text), "status" (the tool's exit status), "report" (its error report or
// stop's reason and line, empty after a normal end), "warnings" (the
// warnings of a normal end, "; " between them), then every design figure that any
// run gave, in the order the tool gives them, named "<key> [<unit>]" (a
// figure without unit by its key alone).  When the unit of a figure is not
// the same in every row (the length unit is swept), its column is named by
// the key and a column "<key>_unit" follows it.  A figure a run did not
// reach is an empty cell.  Figures are written as the shortest decimal text
// that reads back as the same single-precision value.
//
// A row keeps its figures as numbers against names held once for the whole
// sweep, so that a sweep of many runs keeps little of each.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "sweep_grid.hpp"
#include "sweep_tool.hpp"

namespace horn::sweep {

// The key, label and unit of a figure.
struct FigureName {
    std::string key, label, unit;
};

// The names of the figures of every run, each held once; runs in several
// threads add theirs, the table reads them when the runs are over.
class FigureNames {
public:
    // The numbers of `figures`' names, in order.
    std::vector<std::uint32_t> add(const std::vector<DesignFigure>& figures);
    const FigureName& operator[](std::uint32_t i) const { return names_[i]; }
    std::size_t size() const { return names_.size(); }

private:
    std::mutex mutex_;
    std::deque<FigureName> names_;
    std::map<std::tuple<std::string, std::string, std::string>, std::uint32_t> numbers_;
};

struct SweepRow {
    std::size_t index = 0;  // in the grid, from 0
    int status = 0;
    std::string report;
    std::vector<std::string> warnings;
    std::string lengthUnit;                                                // the run's, "mm"
    std::vector<std::pair<std::uint32_t, std::optional<double>>> figures;  // name, value

    SweepRow() = default;
    SweepRow(std::size_t index, const RunOutcome& outcome, FigureNames& names);
};

struct Cell {
    enum class Kind { Empty, Number, Text };
    Kind kind = Kind::Empty;
    std::string text;
};

class SweepTable {
public:
    SweepTable(const Grid& grid, const FigureNames& names, const std::vector<SweepRow>& rows);
    const std::vector<std::string>& header() const { return header_; }
    std::size_t size() const { return rows_.size(); }
    std::vector<Cell> row(std::size_t r) const;

private:
    struct FigureColumn {
        std::string key, unit;
        bool oneUnit = true;
    };
    const Grid& grid_;
    const FigureNames& names_;
    const std::vector<SweepRow>& rows_;
    std::vector<FigureColumn> figures_;
    std::vector<std::size_t> columnOf_;  // a figure name's column in figures_
    std::vector<std::string> header_;
};

// A finite value as the shortest decimal text that reads back as the same
// single-precision value (or, for a value that is no single-precision
// number, the same double).
std::string shortestText(double value);

// A figure's value as a table cell: empty when absent or not finite.
Cell figureCell(std::optional<double> value);

// The table as CSV lines (RFC 4180 quoting), given one by one without
// their line ends.
void csvLines(const SweepTable& table, const std::function<void(const std::string&)>& line);

// The table as JSON lines: an array of one object a row, its names the
// column names, numbers as numbers, empty cells as null.
void jsonLines(const SweepTable& table, const std::function<void(const std::string&)>& line);

}  // namespace horn::sweep
