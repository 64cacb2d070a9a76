#include "platform/os/instance_lock.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/os/tests/env_guard.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace korvex::os {
namespace {

using korvex::testing::Child;
using korvex::testing::Signal;
using korvex::testing::TempDir;
using testing::EnvGuard;

// Waits until process `pid` runs another program than this test binary.
bool waitForExec(pid_t pid) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    for (int i = 0; i < 10000; ++i) {
        fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
        if (!ec && exe != self)
            return true;
        usleep(1000);
    }
    return false;
}

class InstanceLockTest : public ::testing::Test {
  protected:
    TempDir runtime;
    EnvGuard env{"XDG_RUNTIME_DIR", runtime.path().c_str()};
};

TEST_F(InstanceLockTest, ASecondProcessIsRefusedUntilTheHolderDies) {
    Signal held;
    Child holder([&] {
        auto lock = InstanceLock::acquire("korvex");
        if (!lock)
            return 1;
        held.notify();
        for (;;)
            pause();
    });
    ASSERT_TRUE(held.waitFor());
    EXPECT_TRUE(std::filesystem::exists(runtime / "korvex.lock"));

    Child second([] { return InstanceLock::acquire("korvex") ? 0 : 7; });
    EXPECT_EQ(second.wait(), 7);
    EXPECT_EQ(InstanceLock::acquire("korvex"), nullptr);
    // Another name is another lock.
    EXPECT_NE(InstanceLock::acquire("quillon-test"), nullptr);

    holder.kill(SIGKILL);
    EXPECT_EQ(holder.wait(), 128 + SIGKILL);
    EXPECT_NE(InstanceLock::acquire("korvex"), nullptr);
}

TEST_F(InstanceLockTest, ReleasedWhenTheHolderLetsGo) {
    auto lock = InstanceLock::acquire("korvex");
    ASSERT_NE(lock, nullptr);
    Child whileHeld([] { return InstanceLock::acquire("korvex") ? 0 : 7; });
    EXPECT_EQ(whileHeld.wait(), 7);
    lock.reset();
    Child afterRelease([] { return InstanceLock::acquire("korvex") ? 0 : 7; });
    EXPECT_EQ(afterRelease.wait(), 0);
}

TEST_F(InstanceLockTest, NotInheritedByAProgramTheHolderStarts) {
    auto lock = InstanceLock::acquire("korvex");
    ASSERT_NE(lock, nullptr);
    // A started program (here: sleep) outliving its parent must not keep the lock.
    Child started([] {
        execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
        return 127;
    });
    ASSERT_TRUE(waitForExec(started.pid()));
    lock.reset();
    EXPECT_NE(InstanceLock::acquire("korvex"), nullptr);
    started.kill(SIGKILL);
}

TEST_F(InstanceLockTest, RefusesNamesThatAreNotPlainFileNames) {
    for (const char* name : {"", ".", "..", "../korvex", "a/b"})
        EXPECT_THROW(InstanceLock::acquire(name), std::invalid_argument) << name;
}

TEST(InstanceLockFallbackTest, UsesAPrivateFolderUnderTmpWithoutARuntimeDir) {
    EnvGuard env("XDG_RUNTIME_DIR", nullptr);
    std::string name = "korvex-test-" + std::to_string(getpid());
    auto lock = InstanceLock::acquire(name);
    ASSERT_NE(lock, nullptr);
    std::string dir = "/tmp/korvex-" + std::to_string(getuid());
    struct stat st {};
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, getuid());
    EXPECT_EQ(st.st_mode & 0077, 0u);
    std::string file = dir + "/" + name + ".lock";
    EXPECT_EQ(access(file.c_str(), F_OK), 0);
    lock.reset();
    unlink(file.c_str());
}

}  // namespace
}  // namespace korvex::os
