// A sweep on a Slurm cluster: the sweep's description and every run's
// answers written into the folder of the runs, one job array submitted
// (each task one run, `flaresweep --task DIR INDEX`, which leaves the run's
// row record in the run's folder), the array followed to its end, and the
// rows read back for the table.
//
// Files in the folder of the runs DIR:
//   sweep.job        the sweep: tool, start folder, replay, set values,
//                    flaresim's settings, table files, Slurm options and
//                    the submitted arrays
//   sweep.sbatch     the batch script of every task
//   slurm-J_I.out    what task I of array J showed (Slurm's output file)
//   <run>/run.inputs the run's answers, one "key=answer" a line
//   <run>/row.txt    the run's row record, written when the run ended
//   <run>/task.failed  why Slurm ended the task without a row record
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "slurm_array.hpp"
#include "sweep_grid.hpp"
#include "sweep_sim.hpp"
#include "sweep_table.hpp"

namespace horn::sweep {

struct ClusterOptions {
    std::optional<std::string> partition;
    unsigned tasksAtOnce = 0;                // 0: as many as Slurm gives
    std::vector<std::string> sbatchOptions;  // each one argument of sbatch
};

// An array submitted: its job id and the runs it holds (numbers from 1).
struct Submission {
    std::string jobId;
    std::vector<std::size_t> runs;
};

struct SweepJob {
    std::string tool;
    std::filesystem::path start;  // the folder the sweep was started in (absolute)
    std::string replay;           // named as typed, relative to `start`
    std::vector<SetValues> sets;
    std::optional<std::string> csv, json;  // as typed, relative to `start`
    std::vector<std::string> plots;
    std::filesystem::path program;   // the flaresweep the tasks run (absolute)
    std::optional<SimSettings> sim;  // flaresim on each run's TOR file (--sim)
    ClusterOptions cluster;
    std::vector<Submission> submissions;
};

inline constexpr const char* kJobFile = "sweep.job";
inline constexpr const char* kRowRecord = "row.txt";

void writeJob(const std::filesystem::path& dir, const SweepJob& job);
// The description of the sweep in `dir`; a RunError names the file and
// its fault.
SweepJob readJob(const std::filesystem::path& dir);

// Each run's answers into its folder (made), and the batch script.
void writeRunInputs(const std::filesystem::path& dir, const SweepJob& job, const Grid& grid);

// The row record of a finished run (the run's folder `runDir`).
void writeRowRecord(const std::filesystem::path& runDir, const SweepRow& row, const FigureNames& names);
// The row of run `index` (from 0) when its record is there.
std::optional<SweepRow> readRowRecord(const std::filesystem::path& runDir, std::size_t index,
                                      FigureNames& names);

// Submits the runs `runs` (numbers from 1) of the sweep in `dir` as one
// job array; its job id.
std::string submitArray(const std::filesystem::path& dir, const SweepJob& job,
                        const std::vector<std::size_t>& runs);

// The arrays are followed, cancelled and asked about through Slurm's
// commands (common/process).
using slurm::arrayActive;
using slurm::arraySpec;
using slurm::cancelArray;
using slurm::followArray;
using slurm::FollowEnvironment;
using slurm::localOnlyPlace;

// The rows of the sweep in the grid's order: each run's record, or for a
// run that the last array holding it ended without one a failed row with
// Slurm's reason (kept in the run's task.failed).  With `askSlurm` false
// (after an interrupt) only the recorded rows.
std::vector<SweepRow> clusterRows(const std::filesystem::path& dir, const SweepJob& job, const Grid& grid,
                                  FigureNames& names, bool askSlurm);

// The runs (numbers from 1) without a finished row record.
std::vector<std::size_t> unfinishedRuns(const std::filesystem::path& dir, const Grid& grid);

// The Slurm reasons kept for `runs`, which are submitted again.
void forgetTaskFailures(const std::filesystem::path& dir, const Grid& grid,
                        const std::vector<std::size_t>& runs);

}  // namespace horn::sweep
