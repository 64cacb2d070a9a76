// Start-up over a site on disk: the data folder from the map's first row,
// the title lines from the code table, the single-instance lock.
#include "shell/core/startup.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "shell/core/tests/site_fixture.h"
#include "tests/support/temp_dir.h"

namespace korvex::shell {
namespace {

using testing::SiteFixture;

TEST(Startup, TitleLinesAndDataFolderFromTheSite) {
    SiteFixture site;
    table::Table map = site.create("c:\\korvex\\data\\mappath", tables::mappath());
    // This row comes first in the file although its ITEM is 2. The expected drive c: shows that
    // the first row is taken by record order, not by ITEM.
    testing::addMap(map, 2, "c:", "  \\oldsys\\prg\\dbf   ");
    testing::addMap(map, 1, "d:", "\\otra");
    table::Table tabla = site.create("\\oldsys\\prg\\dbf\\tabla", tables::tabla());
    testing::addCode(tabla, "TTT", "000003", "Tel. 4455-1234");
    // TABREN decides which title a text goes to, not the order of the rows: 000001 gives rn1 and
    // 000003 gives rn3. Class TTX is ignored, so rn2 stays empty.
    testing::addCode(tabla, "TTT", "000001", "Farmacia Central   ");
    testing::addCode(tabla, "TTX", "000002", "not a title line");

    Site s = loadSite(site.mapper());
    EXPECT_TRUE(s.problems.empty());
    EXPECT_EQ(s.unidad, "c:");
    EXPECT_EQ(s.ppath, "  \\oldsys\\prg\\dbf             ");  // as stored, padded to 30
    EXPECT_EQ(s.camino, "\\oldsys\\prg\\dbf");
    EXPECT_EQ(s.defaultFolder(), "\\oldsys\\prg\\dbf");
    EXPECT_EQ(s.rn1, "Farmacia Central");
    EXPECT_EQ(s.rn2, "");
    EXPECT_EQ(s.rn3, "Tel. 4455-1234");
    EXPECT_EQ(s.caption(), " Z.E.P. Farmacia Central");
}

TEST(Startup, StoredTextsReachTheFormsAsUtf8) {
    SiteFixture site;
    // The map has no rows here, yet the title is still read from the table under \oldsys\prg\dbf.
    site.create("c:\\korvex\\data\\mappath", tables::mappath());
    table::Table tabla = site.create("\\oldsys\\prg\\dbf\\tabla", tables::tabla());
    testing::addCode(tabla, "TTT", "000001",
                     "Farmacia \xd1"
                     "and\xfa");
    EXPECT_EQ(loadSite(site.mapper()).rn1, "Farmacia Ñandú");
}

TEST(Startup, MissingTitleOneLeavesTheCaptionBare) {
    SiteFixture site;
    site.create("c:\\korvex\\data\\mappath", tables::mappath());
    table::Table tabla = site.create("\\oldsys\\prg\\dbf\\tabla", tables::tabla());
    testing::addCode(tabla, "TTT", "000002", "Linea dos");
    Site s = loadSite(site.mapper());
    EXPECT_EQ(s.caption(), " Z.E.P. ");
    EXPECT_EQ(s.rn2, "Linea dos");
}

TEST(Startup, EmptyPathOrEmptyMapKeepsTheStartFolder) {
    SiteFixture site;
    table::Table map = site.create("c:\\korvex\\data\\mappath", tables::mappath());
    site.create("\\oldsys\\prg\\dbf\\tabla", tables::tabla());
    EXPECT_EQ(loadSite(site.mapper()).defaultFolder(), "c:\\korvex");

    // The row is added through the handle that is still open. loadSite() reads the tables again on
    // each call, so the next one sees it.
    testing::addMap(map, 1, "c:", "");
    Site s = loadSite(site.mapper());
    EXPECT_EQ(s.camino, "");
    EXPECT_EQ(s.defaultFolder(), "c:\\korvex");
    EXPECT_EQ(s.tableFolders().front(), "c:\\korvex");
    EXPECT_EQ(s.tableFolders()[1], "\\korvex");
}

TEST(Startup, DeletedFirstRowIsPassedOver) {
    SiteFixture site;
    table::Table map = site.create("c:\\korvex\\data\\mappath", tables::mappath());
    testing::addMap(map, 1, "c:", "\\borrado");
    // Adding a row leaves it current, so this deletes the row just added.
    map.deleteRecord();
    testing::addMap(map, 1, "c:", "\\vivo");
    site.create("\\oldsys\\prg\\dbf\\tabla", tables::tabla());
    EXPECT_EQ(loadSite(site.mapper()).camino, "\\vivo");
}

TEST(Startup, MissingTablesAreReportedAndLeaveValuesEmpty) {
    SiteFixture site;
    Site s = loadSite(site.mapper());
    // Missing tables do not stop the load: each one adds a problem, the map first and then the
    // code table.
    ASSERT_EQ(s.problems.size(), 2u);
    EXPECT_NE(s.problems[0].find("MAPPATH"), std::string::npos);
    EXPECT_NE(s.problems[1].find("TABLA"), std::string::npos);
    EXPECT_EQ(s.camino, "");
    EXPECT_EQ(s.rn1, "");
    EXPECT_EQ(s.caption(), " Z.E.P. ");
}

TEST(Startup, SecondInstanceIsRefusedUntilTheFirstLetsGo) {
    korvex::testing::TempDir runtime;
    // The runtime folder is meant to be open to its owner alone, so other permission bits are
    // removed, not just left out of a request.
    std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    const char* before = getenv("XDG_RUNTIME_DIR");
    // The value is copied because setenv() may invalidate the pointer from getenv(). Afterwards
    // the pointer only tells whether the variable was set.
    std::string saved = before ? before : "";
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);

    InstanceCheck first = checkSingleInstance();
    ASSERT_TRUE(first.lock);
    EXPECT_FALSE(first.alreadyRunning);
    InstanceCheck second = checkSingleInstance();
    EXPECT_TRUE(second.alreadyRunning);
    EXPECT_FALSE(second.lock);
    // An empty lockProblem tells a refusal because another instance runs from a failure to take
    // the lock at all.
    EXPECT_TRUE(second.lockProblem.empty());
    // The lock lasts as long as the object that holds it; once that is gone, the next check can
    // take it.
    first.lock.reset();
    EXPECT_TRUE(checkSingleInstance().lock);

    if (before)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace korvex::shell
