#pragma once
#include <sys/types.h>

#include <functional>

namespace korvex::testing {

// Runs `body` in a forked child; its return value is the child's exit code.
// A child never returns into the test runner: it ends with _exit.
class Child {
  public:
    explicit Child(std::function<int()> body);
    ~Child();  // kills the child if it still runs
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Waits for the child; its exit code, or 128+signal when killed.
    int wait();
    void kill(int signal = 9);
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
};

// A pipe for one-byte signals between a test and its children.
class Signal {
  public:
    Signal();
    ~Signal();
    void notify();                        // writes one byte
    bool waitFor(int timeoutMs = 10000);  // reads one byte; false on time-out

  private:
    int fds_[2] = {-1, -1};
};

}  // namespace korvex::testing
