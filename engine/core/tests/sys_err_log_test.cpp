// The engine's error log: a row it cannot write is said once to the window
// (an unattended engine whose errors vanish would look sound).
#include "engine/core/sys_err_log.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace korvex::engine {
namespace {

TEST(SysErrLog, ARowThatCannotBeWrittenIsSaidOnceUntilOneIsWrittenAgain) {
    korvex::testing::TempDir root;
    os::PathMapper mapper(root.path());
    SysErrLog log(mapper, table::LockWait::tryOnce());
    log.useDataFolder("c:\\datos");
    std::vector<std::string> said;
    log.setNotice([&](const std::string& t) { said.push_back(t); });
    // A folder where the table should be: nothing can be written there.
    std::filesystem::path file = mapper.mapFile("c:\\datos\\SYS_ERR", ".dbf");
    std::filesystem::create_directories(file);
    log.log("p", 2, "uno");
    log.log("p", 2, "dos");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].rfind("NO SE PUEDE ESCRIBIR EL REGISTRO DE ERRORES c:\\datos\\SYS_ERR (", 0),
              0u)
        << said[0];

    std::filesystem::remove(file);
    log.log("p", 2, "tres");
    EXPECT_EQ(said.size(), 1u);
    std::filesystem::remove(file);
    std::filesystem::create_directories(file);
    log.log("p", 2, "cuatro");
    EXPECT_EQ(said.size(), 2u);
}

}  // namespace
}  // namespace korvex::engine
