#include "platform/table/index/header_view.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/temp_dir.h"

namespace korvex::table {
namespace {

using korvex::testing::TempDir;

int fileOfPage(const std::filesystem::path& p, char fill) {
    int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    std::string page(4096, fill);
    EXPECT_EQ(::pwrite(fd, page.data(), page.size(), 0), 4096);
    return fd;
}

// Cut to nothing under the view, again and again: each look fails (a second
// fault must be caught as the first was), and once the file is back so is
// the view, showing what another writer put there.
TEST(HeaderView, ALookAtAFileCutShortFailsUntilTheFileIsBack) {
    TempDir dir;
    int fd = fileOfPage(dir / "IDX.kix", 'a');
    HeaderView v = HeaderView::of(fd, 64);
    ASSERT_TRUE(v.mapped());  // the scratch folder is on a local disk
    std::uint8_t got[64];
    ASSERT_TRUE(v.copy(got));
    EXPECT_EQ(got[63], 'a');
    ASSERT_EQ(::ftruncate(fd, 0), 0);
    EXPECT_FALSE(v.copy(got));
    EXPECT_FALSE(v.copy(got));
    int other = ::open((dir / "IDX.kix").c_str(), O_RDWR | O_CLOEXEC);
    std::string page(4096, 'b');
    ASSERT_EQ(::pwrite(other, page.data(), page.size(), 0), 4096);
    ::close(other);
    ASSERT_TRUE(v.copy(got));
    EXPECT_EQ(got[0], 'b');
    EXPECT_EQ(got[63], 'b');
    ::close(fd);
}

// The guard is only for its own copies: any other such fault still ends the
// process, as it would without it.
TEST(HeaderView, AnyOtherFaultStillEndsTheProcess) {
    TempDir dir;
    int fd = fileOfPage(dir / "OTHER", 'x');
    HeaderView v = HeaderView::of(fd, 64);
    ASSERT_TRUE(v.mapped());
    EXPECT_EXIT(
        {
            void* m = ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
            if (m == MAP_FAILED || ::ftruncate(fd, 0) != 0)
                std::_Exit(0);
            volatile char c = *static_cast<volatile char*>(m);
            (void)c;
            std::_Exit(0);
        },
        [](int status) {
            return WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0);
        },
        "");
    ::close(fd);
}

}  // namespace
}  // namespace korvex::table
