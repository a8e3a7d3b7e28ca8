/*
 * Blocks three stop signals for an object's life and reads them from a descriptor, so that they
 * are noticed only where the run asks. The mask is set before the descriptor is opened, and
 * restored only after it is drained and closed. The first signal read is kept and answers each
 * later call.
 */
#include "stop_signals.hpp"

#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace horn::sim {

std::string signalName(int signal) {
    switch (signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "signal " + std::to_string(signal);
    }
}

StopSignals::StopSignals() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    sigaddset(&set_, SIGHUP);
    if (pthread_sigmask(SIG_BLOCK, &set_, &old_) != 0) throw std::runtime_error("cannot hold the signals");
    fd_ = signalfd(-1, &set_, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ < 0) {
        // Kept at once, since the next call may change errno before the message is made.
        const int error = errno;
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
        throw std::runtime_error(std::string("cannot read the signals: ") + std::strerror(error));
    }
}

StopSignals::~StopSignals() {
    // Whatever came after the last check is read away, so that restoring
    // the mask does not end the program after its run has ended.
    signalfd_siginfo info;
    while (read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    }
    close(fd_);
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

int StopSignals::received() {
    signalfd_siginfo info;
    while (received_ == 0) {
        const ssize_t got = read(fd_, &info, sizeof info);
        if (got == static_cast<ssize_t>(sizeof info)) {
            received_ = static_cast<int>(info.ssi_signo);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            // Nothing is waiting: the descriptor does not block, so read fails at once.
            break;
        }
    }
    return received_;
}

void StopSignals::check(const char* point) {
    if (hook) hook(point);
    if (received() != 0) throw Interrupted{received_};
}

}  // namespace horn::sim
