/*
 * Writes a configuration for one node, starts munged, slurmctld and slurmd on it, and stops them
 * in the reverse order. The daemons go into the background, so `run` sees only their launchers
 * end; afterwards they are reached through the pid files in the scratch folder. SLURM_CONF, set in
 * the test's own environment, is what leads the Slurm commands of both the test and the polling
 * loops to this cluster.
 */
#include "slurm_cluster.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <thread>

extern char** environ;

namespace horn::testing {

namespace fs = std::filesystem;

std::string SlurmCluster::missing() {
    if (::geteuid() != 0) return "the Slurm test cluster needs root (munged and slurmd run as root)";
    for (const char* f : {"/usr/sbin/munged", "/usr/sbin/slurmctld", "/usr/sbin/slurmd", "/usr/bin/sbatch",
                          "/usr/bin/squeue", "/usr/bin/scontrol", "/usr/bin/scancel", "/etc/munge/munge.key"})
        if (!fs::exists(f)) return std::string(f) + " is missing (the packages slurm-wlm and munge)";
    return {};
}

std::string SlurmCluster::start() {
    // The zeroed buffer and the length one short of it keep the name terminated even when it is
    // cut off.
    char host[256] = "";
    ::gethostname(host, sizeof host - 1);
    std::string node = host;
    // Slurm is given the short host name: "node1.lan" becomes "node1", and a name without a dot
    // stays whole.
    node = node.substr(0, node.find('.'));
    // Each cluster takes an even port and the one after it, from 20000 to 39999. Pid 12345 gives
    // 24690 for the controller and 24691 for the node.
    const int port = 20000 + static_cast<int>(::getpid() % 10000) * 2;
    for (const char* d : {"ctld", "d", "log", "munge"}) fs::create_directories(dir_ / d);
    const std::string s = dir_.string();
    // The stream is a temporary, so the file is closed and complete at the end of this statement,
    // before a daemon reads it.
    std::ofstream(dir_ / "slurm.conf")
        << "ClusterName=flaresweeptest\nSlurmctldHost=" << node << "\nSlurmctldPort=" << port
        << "\nSlurmdPort=" << port + 1
        << "\nProctrackType=proctrack/linuxproc\nTaskPlugin=task/none\nSelectType=select/cons_tres\n"
           "SelectTypeParameters=CR_Core\nSlurmctldPidFile="
        << s << "/ctld.pid\nSlurmdPidFile=" << s << "/d.pid\nSlurmdSpoolDir=" << s
        << "/d\nStateSaveLocation=" << s
        << "/ctld\nSlurmUser=root\nAuthType=auth/munge\nAuthInfo=socket=" << s
        << "/munge/socket\nMpiDefault=none\nReturnToService=2\nSchedulerType=sched/backfill\n"
           "JobCompType=jobcomp/none\nAccountingStorageType=accounting_storage/none\nSlurmctldLogFile="
        << s << "/log/ctld.log\nSlurmdLogFile=" << s << "/log/d.log\nNodeName=" << node
        << " CPUs=4 State=UNKNOWN\nPartitionName=debug Nodes=" << node
        << " Default=YES MaxTime=INFINITE State=UP\n";
    ::setenv("SLURM_CONF", (dir_ / "slurm.conf").c_str(), 1);
    // Set before the first daemon starts, so that `stop` also cleans up after a start that failed
    // halfway.
    started_ = true;
    // munged comes first because the configuration makes the Slurm daemons authenticate through
    // its socket.
    if (!run({"/usr/sbin/munged", "--force", "--socket=" + s + "/munge/socket",
              "--pid-file=" + s + "/munge.pid", "--log-file=" + s + "/log/munge.log",
              "--seed-file=" + s + "/munge/seed", "--key-file=/etc/munge/munge.key"}))
        return "munged did not start (see " + s + "/log/munge.log)";
    const std::string conf = s + "/slurm.conf";
    if (!run({"/usr/sbin/slurmctld", "-f", conf})) return "slurmctld did not start";
    if (!run({"/usr/sbin/slurmd", "-f", conf})) return "slurmd did not start";
    for (int tick = 0; tick < 120; ++tick) {
        // The pipeline needs a shell; its status is that of grep, so true means that the node is
        // listed as idle.
        if (run({"/usr/bin/sh", "-c", "sinfo --noheader --format=%t | grep -q idle"})) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return "the node did not become idle within 30 s";
}

void SlurmCluster::stop() {
    if (!started_) return;
    started_ = false;
    // Every job ended and every step's end reported first: a step that is
    // still reporting when the controller goes keeps its node daemon (and
    // itself) waiting.
    for (int tick = 0; tick < 120; ++tick) {
        // The -x makes grep match the whole line, so only the plain state counts. After 120 rounds
        // the shutdown goes on regardless.
        if (run({"/usr/bin/sh", "-c",
                 "test -z \"$(squeue --noheader)\" && sinfo --noheader --format=%t | grep -qx idle"}))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    for (const char* pidFile : {"d.pid", "ctld.pid", "munge.pid"}) {
        std::ifstream in(dir_ / pidFile);
        pid_t pid = 0;
        // A daemon that never started left no pid. Zero, one and negative numbers are refused
        // because kill would take them as the test's own process group, init or whole groups.
        if (!(in >> pid) || pid <= 1) continue;
        ::kill(pid, SIGTERM);
        // Signal 0 only asks whether the process still exists; the wait is about 10 s at most for
        // each daemon.
        for (int tick = 0; tick < 100 && ::kill(pid, 0) == 0; ++tick)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // One that holds out is ended.
        if (::kill(pid, 0) == 0) ::kill(pid, SIGKILL);
    }
    ::unsetenv("SLURM_CONF");
}

// The first argument must be a full path, since posix_spawn does not search PATH. The child gets
// the current environment and with it SLURM_CONF.
bool SlurmCluster::run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
    int status = 0;
    // A signal may interrupt the wait, which is then taken up again so that the child is reaped.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace horn::testing
