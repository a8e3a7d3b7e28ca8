// Job arrays on a Slurm cluster through Slurm's own commands (sbatch,
// squeue, scontrol, scancel), each run as a child process: an array
// submitted from a folder the nodes share, followed to its end, cancelled,
// and the reason a task ended without its result, as Slurm tells it.
//
// Every task of an array writes what it shows to FOLDER/slurm-J_I.out
// (J the array's job id, I the task's index).
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace horn::slurm {

struct ArrayRequest {
    std::string jobName;
    std::filesystem::path folder;    // the tasks' working folder, where their output files go
    std::filesystem::path script;    // the batch script every task runs
    std::vector<std::size_t> tasks;  // the array indices
    unsigned tasksAtOnce = 0;        // 0: as many as Slurm gives
    std::optional<std::string> partition;
    std::vector<std::string> sbatchOptions;  // each one argument of sbatch
};

// Submits the array; its job id.  A RunError names what went wrong (sbatch
// not on PATH, or what sbatch said).
std::string submitArray(const ArrayRequest& request);

struct FollowEnvironment {
    const std::atomic<bool>* interrupted = nullptr;
    // Called about once a second while tasks are pending or running.
    std::function<void()> onPoll;
};

// Waits until no task of `jobId` is pending or running.  After an
// interrupt it cancels the array, waits for its tasks to end and returns
// false.
bool followArray(const std::string& jobId, const FollowEnvironment& env);

// Whether a task of `jobId` is pending or running.
bool arrayActive(const std::string& jobId);

// Cancels the array (scancel).
void cancelArray(const std::string& jobId);

// Why task `task` of `jobId` ended without its result, as Slurm tells it:
// "Slurm task 12_3 ended CANCELLED", "Slurm task 12_4 ended TIMEOUT
// (TimeLimit) ...: <the last line of its output file in `folder`>".
std::string taskFailure(const std::filesystem::path& folder, const std::string& jobId, std::size_t task);

// The array indices "1-3,5" (with "%M" for M tasks at once).
std::string arraySpec(const std::vector<std::size_t>& tasks, unsigned tasksAtOnce);

// Why `dir` is a place only this machine sees (under /tmp, /var/tmp,
// /dev/shm, /run, or a memory file system); nothing when the nodes may
// share it.
std::optional<std::string> localOnlyPlace(const std::filesystem::path& dir);

// A word of a shell script: `s` in single quotes.
std::string shellWord(const std::string& s);

}  // namespace horn::slurm
