/*
 * Runs a test body in a forked process and gives parent and child a pipe to signal over. The
 * body's result travels back as the exit status, which wait() collects and keeps for later calls.
 * A Signal has to exist before the Child is forked, so that both processes hold the same pipe.
 */
#include "tests/support/child_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace korvex::testing {

Child::Child(std::function<int()> body) {
    // Output still buffered at the fork would be copied into the child and printed twice.
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        int rc = 99;
        try {
            rc = body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "child: %s\n", e.what());
            rc = 98;
        } catch (...) {
            rc = 97;
        }
        std::fflush(nullptr);
        _exit(rc);
    }
}

Child::~Child() {
    if (!reaped_) {
        ::kill(pid_, SIGKILL);
        wait();
    }
}

int Child::wait() {
    if (!reaped_) {
        while (waitpid(pid_, &status_, 0) < 0) {
        }
        reaped_ = true;
    }
    if (WIFEXITED(status_))
        return WEXITSTATUS(status_);
    if (WIFSIGNALED(status_))
        return 128 + WTERMSIG(status_);
    return -1;
}

void Child::kill(int signal) {
    // Once reaped, the pid may belong to another process.
    if (!reaped_)
        ::kill(pid_, signal);
}

Signal::Signal() {
    if (pipe(fds_) != 0)
        throw std::runtime_error("pipe failed");
}

Signal::~Signal() {
    close(fds_[0]);
    close(fds_[1]);
}

void Signal::notify() {
    char c = 1;
    (void)!write(fds_[1], &c, 1);
}

bool Signal::waitFor(int timeoutMs) {
    pollfd p{fds_[0], POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0)
        return false;
    char c;
    return read(fds_[0], &c, 1) == 1;
}

}  // namespace korvex::testing
