// The confirmation of an optimisation: the final horn (and, with
// --confirm-top K, the K best buildable horns of the search) analysed again
// by another method, as a rule the full-wave one, by the flaresim program
// on each horn's TOR file: one after another on this machine, or as one
// Slurm job array (--cluster slurm).  Each horn's goals are judged on the
// far field and S11 that flaresim wrote, as the search judged them on its
// own analysis.
//
// Files in the folder of the confirmations PREFIX-confirm/:
//   N/horn.tor        the horn ranked N (1: the final horn)
//   N/horn-sim.*      what flaresim wrote for it (cut file, CSV, picture)
//   N/flaresim.out, N/flaresim.err   what it showed (on this machine)
//   confirm.sbatch    the batch script of the tasks (on a cluster)
//   slurm-J_N.out     what task N of array J showed (on a cluster)
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "command_line.hpp"
#include "goals.hpp"
#include "horn_model.hpp"
#include "objective.hpp"

namespace horn::opt {

struct ConfirmSettings {
    std::optional<std::string> method;  // --confirm: fdtd, modes or aperture; none: no confirmation
    int top = 1;                        // --confirm-top
    std::vector<std::string> options;   // --confirm-option: further arguments of flaresim
    bool cluster = false;               // --cluster slurm
    std::optional<std::string> partition;
    std::vector<std::string> sbatchOptions;
    bool allowLocal = false;
    bool topGiven = false, clusterOptionGiven = false;
};

// The options above, added to a command line's table.
void addConfirmOptions(std::vector<OptionSpec>& options, ConfirmSettings& settings);

// Usage faults of the options together (a cluster option without
// --cluster, --confirm-top without --confirm, an output flaresim's
// arguments may not name); thrown as usage errors of flareopt.
void checkConfirmSettings(const ConfirmSettings& settings);

// The evaluations to confirm (indices into `history`): the best, then the
// next best buildable ones with other variables, `count` at most.
std::vector<std::size_t> bestEvaluations(const std::vector<Evaluation>& history, const Evaluation& best,
                                         int count);

struct ConfirmRequest {
    std::filesystem::path folder;  // PREFIX-confirm (made)
    const HornModel* design = nullptr;
    const std::vector<Variable>* variables = nullptr;
    const Goals* goals = nullptr;
    const Manufacturing* limits = nullptr;
    const std::vector<Evaluation>* history = nullptr;
    std::vector<std::size_t> chosen;  // bestEvaluations
    const std::atomic<bool>* interrupted = nullptr;
    // Progress lines ("flareopt: confirming horn 2 of 3"), or none.
    std::function<void(const std::string&)> progress;
};

// The folder's fault for a cluster run (a place the nodes do not share);
// checked before the search.
void checkConfirmFolder(const ConfirmSettings& settings, const std::filesystem::path& folder,
                        const std::string& shownName);

struct ConfirmOutcome {
    std::string report;      // for each horn its goals by the search's analysis and by
                             // the confirming method; a run that failed gives its reason
    std::size_t failed = 0;  // the runs that gave no figures
    bool stopped = false;    // an interrupt ended them
};

// Runs the confirmations.
ConfirmOutcome confirmHorns(const ConfirmSettings& settings, const ConfirmRequest& request);

// After the search: the `settings.top` best horns of `request.history`
// (`best` first) confirmed, the report on the console (progress on the
// error stream when asked), and a RunError counting the confirmations
// that gave no figures.
void confirmSearch(Io& io, const ConfirmSettings& settings, ConfirmRequest request, const Evaluation& best,
                   bool progress);

}  // namespace horn::opt
