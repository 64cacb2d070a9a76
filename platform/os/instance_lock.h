#pragma once
// Single-instance lock per user, shared by every program of the system that
// uses the same name: flock on a file in the per-user runtime folder, so a
// crash releases it.
#include <memory>
#include <string_view>

namespace korvex::os {

class InstanceLock {
  public:
    // Null when another process holds the lock of this name. Throws
    // std::runtime_error when the lock file cannot be made or locked at all,
    // so that a broken runtime folder is not taken for a running instance.
    static std::unique_ptr<InstanceLock> acquire(std::string_view name);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

  private:
    explicit InstanceLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace korvex::os
