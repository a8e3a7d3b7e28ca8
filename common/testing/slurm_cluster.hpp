// A one-machine Slurm cluster of its own for the tests that submit job
// arrays: munge, the controller and the node, their configuration,
// sockets, state and logs in a scratch folder, on ports of their own
// (from the test's pid); SLURM_CONF points Slurm's commands at it while it
// runs, and the daemons are stopped again by their pids.  It needs root
// and the packages slurm-wlm and munge: `missing` says why it cannot be
// had, for the test to skip with.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace horn::testing {

class SlurmCluster {
public:
    explicit SlurmCluster(const std::filesystem::path& dir) : dir_(dir) {}
    ~SlurmCluster() { stop(); }
    SlurmCluster(const SlurmCluster&) = delete;
    SlurmCluster& operator=(const SlurmCluster&) = delete;

    // Why the cluster cannot be had here; empty when it can.
    static std::string missing();
    // Starts the daemons; the reason when the node does not come up.
    std::string start();
    void stop();
    // A command to its end; true when it ended with status 0.
    static bool run(const std::vector<std::string>& argv);

private:
    std::filesystem::path dir_;
    bool started_ = false;
};

}  // namespace horn::testing
