// The data-folder map: reading its rows, writing the first row's path under
// the table lock, and the folders a table named without one is found in.
#include "shell/core/data_folder_map.h"

#include <gtest/gtest.h>

#include "platform/table/errors.h"
#include "platform/table/operator_text.h"
#include "shell/core/folders.h"
#include "shell/core/tests/site_fixture.h"

namespace korvex::shell {
namespace {

using table::LockWait;
using table::Table;

// Runs the map functions on a table file that a new SiteFixture creates for each test, reached
// through paths such as c:\korvex\data\mappath that its mapper turns into local ones. SetUp leaves
// two rows in the map, and the tests then open handles of their own on it: one that writes, a
// rival that holds the lock, and the reader inside firstPath. The Folders tests share none of this
// and build their own site, to follow a table name through a list of folders and a local path back
// to its drive.
class DataFolderMapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Table t = site.create("c:\\korvex\\data\\mappath", tables::mappath());
        // Item 2 goes in before item 1, so the first row and item 1 are different rows and a
        // mix-up of position and item number shows. The blanks around the path test the trimming.
        testing::addMap(t, 2, "c:", " \\datos2 ");
        testing::addMap(t, 1, "c:", "\\datos1");
    }
    std::filesystem::path file() const { return dataFolderMapFile(site.mapper()); }
    // Reads through a new handle, so the value comes from the file and not from the writer's
    // record. Only the right side is trimmed, so a leading blank in the field stays. EXPECT is
    // used because ASSERT cannot stand in a function that returns a value.
    std::string firstPath() {
        Table t = Table::open(file());
        EXPECT_TRUE(t.first());
        return std::string(table::trimRight(t.getString("PATH")));
    }
    testing::SiteFixture site;
};

TEST_F(DataFolderMapTest, RowsAndFoldersByItem) {
    std::vector<DataFolderRow> rows = readDataFolderMap(file());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].item, 2);
    EXPECT_EQ(rows[0].unidad, "c:");
    // The stored " \datos2 " loses its blanks at both ends, and the drive stays apart in unidad.
    EXPECT_EQ(rows[0].folder(), "\\datos2");
    EXPECT_EQ(folderOfItem(rows, 1), "\\datos1");
    EXPECT_EQ(folderOfItem(rows, 2), "\\datos2");
    // An item without a row gives an empty folder, not an error.
    EXPECT_EQ(folderOfItem(rows, 3), "");
}

TEST_F(DataFolderMapTest, WritesTheFirstRowsPath) {
    Table t = Table::open(file());
    EXPECT_EQ(writeFirstRowPath(t, "c:\\nueva\\carpeta", LockWait::tryOnce()), MapWrite::Written);
    EXPECT_FALSE(t.isFileLocked());
    EXPECT_EQ(firstPath(), "c:\\nueva\\carpeta");
    // The second row must come through the write unchanged.
    EXPECT_EQ(readDataFolderMap(file())[1].folder(), "\\datos1");
}

TEST_F(DataFolderMapTest, RefusedLockWritesNothing) {
    Table other = Table::open(file());
    // The lock belongs to the handle, so a second handle in the same process is refused just as
    // another station would be.
    ASSERT_TRUE(other.lockFile());
    Table t = Table::open(file());
    EXPECT_EQ(writeFirstRowPath(t, "c:\\otra", LockWait::tryOnce()), MapWrite::Refused);
    other.unlockFile();
    // The leading blank shows that the field is still as SetUp stored it.
    EXPECT_EQ(firstPath(), " \\datos2");
}

TEST_F(DataFolderMapTest, PathWiderThanTheFieldIsRefused) {
    Table t = Table::open(file());
    // Three characters of "c:\" and 27 letters make 30, the widest path the field takes; one more
    // letter makes 31.
    std::string thirty = "c:\\" + std::string(27, 'a');
    EXPECT_EQ(writeFirstRowPath(t, thirty, LockWait::tryOnce()), MapWrite::Written);
    EXPECT_EQ(firstPath(), thirty);
    try {
        writeFirstRowPath(t, thirty + "b", LockWait::tryOnce());
        FAIL() << "a 31-character path was taken";
    } catch (const table::TableError& e) {
        EXPECT_EQ(e.code(), table::ErrorCode::ValueDoesNotFit);
    }
    // The refusal comes before anything is stored: the path is not cut to fit, and the earlier 30
    // characters remain.
    EXPECT_EQ(firstPath(), thirty);
}

TEST(DataFolderMap, EmptyMapHasNoRowToWrite) {
    testing::SiteFixture site;
    Table t = site.create("c:\\korvex\\data\\mappath", tables::mappath());
    EXPECT_EQ(writeFirstRowPath(t, "c:\\x", LockWait::tryOnce()), MapWrite::NoRow);
}

TEST(Folders, TablesAreFoundInTheFirstFolderThatHoldsThem) {
    testing::SiteFixture site;
    site.create("\\oldsys\\prg\\dbf\\SYS_ERR", tables::sysErr());
    site.create("c:\\korvex\\data\\sys_err", tables::sysErr());
    // The first folder does not exist and is passed over. The second holds the table and wins over
    // the third, although its letter case and that of the name differ from the file's.
    auto found =
        findTable("sys_err", {"\\vacia", "\\OLDSYS\\PRG\\DBF", "c:\\korvex\\data"}, site.mapper());
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, site.file("\\oldsys\\prg\\dbf\\SYS_ERR"));
    // An empty folder and one that climbs out of its drive are skipped without an error, and a
    // closing backslash on a folder makes no difference.
    EXPECT_EQ(findTable("sys_err", {"", "..\\..", "c:\\korvex\\data\\"}, site.mapper()),
              site.file("c:\\korvex\\data\\sys_err"));
    EXPECT_EQ(findTable("tabla", {"\\oldsys\\prg\\dbf"}, site.mapper()), std::nullopt);
}

// A table a form cannot go without: found as findTable finds it, or an error
// whose operator text names the table and where it belongs, the folders
// looked in first kept for the log.
TEST(Folders, AMissingRequiredTableIsNamedToTheOperator) {
    testing::SiteFixture site;
    site.create("\\oldsys\\prg\\dbf\\TURNOS", tables::sysErr());
    EXPECT_EQ(requireTable("turnos", {"c:\\datos", "\\oldsys\\prg\\dbf"}, site.mapper()),
              site.file("\\oldsys\\prg\\dbf\\TURNOS"));
    struct Case {
        const char* name;
        std::vector<std::string> folders;
        const char* log;
        const char* shown;
    };
    // The last folder of the list is the one the table is said to belong in; those before it go
    // into "nor in", with empty ones left out. A name without an extension gets .DBF, while
    // sys_err.dbf keeps its own and is shown to the operator as SYS_ERR.
    const Case cases[] = {
        {"VENDE",
         {"c:\\datos", "\\oldsys\\prg\\dbf"},
         "\\oldsys\\prg\\dbf\\VENDE.DBF: not found (nor in c:\\datos)",
         "NO SE ENCUENTRA LA TABLA VENDE (\\oldsys\\prg\\dbf\\VENDE.DBF)"},
        // No default folder in the map: the legacy folder alone.
        {"AUDI",
         {"", "\\oldsys\\prg\\dbf\\"},
         "\\oldsys\\prg\\dbf\\AUDI.DBF: not found",
         "NO SE ENCUENTRA LA TABLA AUDI (\\oldsys\\prg\\dbf\\AUDI.DBF)"},
        {"sys_err.dbf",
         {"c:\\a", "c:\\b", "c:\\korvex\\data"},
         "c:\\korvex\\data\\sys_err.dbf: not found (nor in c:\\a, c:\\b)",
         "NO SE ENCUENTRA LA TABLA SYS_ERR (c:\\korvex\\data\\sys_err.dbf)"},
        {"TURNOS",
         {},
         "TURNOS.DBF: not found, no folder to look in",
         "NO SE ENCUENTRA LA TABLA TURNOS (TURNOS.DBF)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            requireTable(c.name, c.folders, site.mapper());
            ADD_FAILURE() << "found";
        } catch (const table::TableError& e) {
            EXPECT_EQ(e.code(), table::ErrorCode::NotFound);
            EXPECT_EQ(std::string(e.what()), c.log);
            EXPECT_EQ(table::operatorText(e), c.shown);
        }
    }
}

TEST(Folders, LocalFoldersAsTheSystemNamesThem) {
    testing::SiteFixture site;
    const auto& root = site.root();
    EXPECT_EQ(windowsPathOf(root / "c" / "Korvex" / "Data", site.mapper()), "c:\\Korvex\\Data");
    // A drive's own directory needs the backslash, since "d:" alone would mean the current folder
    // of that drive.
    EXPECT_EQ(windowsPathOf(root / "d", site.mapper()), "d:\\");
    EXPECT_EQ(windowsPathOf(root / "c" / "a" / ".." / "b", site.mapper()), "c:\\b");
    // A path above the root, or under it but not in a drive's directory, has no Windows name.
    EXPECT_EQ(windowsPathOf(root.parent_path(), site.mapper()), std::nullopt);
    EXPECT_EQ(windowsPathOf(root / "trash" / "x", site.mapper()), std::nullopt);
    EXPECT_EQ(windowsPathOf("/etc", site.mapper()), std::nullopt);
}

}  // namespace
}  // namespace korvex::shell
