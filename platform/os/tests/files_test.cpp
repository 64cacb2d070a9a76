/*
 * Runs the file operations on real files in a temporary folder: copy, move, synced write, remove,
 * trash, and listing by mask. The fixture points the program-wide path mapper into that folder,
 * which is what places the trash there too. Most tests check the file contents and, on failure,
 * the returned error text, and several list the folder afterwards to catch leftovers. Two tests
 * need a second file system and are skipped where there is none.
 */
#include "platform/os/files.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/os/paths.h"
#include "tests/support/temp_dir.h"

namespace korvex::os {
namespace {

namespace fs = std::filesystem;
using korvex::testing::readFile;
using korvex::testing::TempDir;
using korvex::testing::writeFile;

// Keeps the order it is given, so comparing its result also checks the order in which listFolder
// returns the files.
std::vector<std::string> names(const std::vector<fs::path>& paths) {
    std::vector<std::string> out;
    for (const auto& p : paths)
        out.push_back(p.filename().string());
    return out;
}

// Sorted, because a directory iterator promises no order and the comparisons would otherwise
// depend on the file system.
std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// A folder on another file system than the temp folder (tmpfs), for the
// fallbacks of a rename that cannot cross file systems.
class OtherFileSystemDir {
  public:
    // mkdtemp writes the final name over the X's in place, so it needs a writable string and not a
    // literal. On failure path_ stays empty, which the other methods take as "no folder".
    OtherFileSystemDir() {
        std::string tmpl = "/dev/shm/korvex-test-XXXXXX";
        if (mkdtemp(tmpl.data()))
            path_ = tmpl;
    }
    ~OtherFileSystemDir() {
        // The error code form keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        if (!path_.empty())
            fs::remove_all(path_, ec);
    }
    // False when there is no such folder, or it is on the same file system.
    bool usableAgainst(const fs::path& other) const {
        struct stat a {
        }, b{};
        // Equal device numbers mean a plain rename would work between the two folders, and the
        // copying fallback would go untested.
        return !path_.empty() && stat(path_.c_str(), &a) == 0 && stat(other.c_str(), &b) == 0 &&
               a.st_dev != b.st_dev;
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

class FilesTest : public ::testing::Test {
  protected:
    // The mapper is shared by the whole program and TrashOnAnotherFileSystem points it elsewhere,
    // so it is set anew before each test.
    void SetUp() override { setPaths(PathMapper(dir / "root")); }
    TempDir dir;
    std::string error;
};

TEST_F(FilesTest, CopyOverwritesAndLeavesNoScratchFile) {
    // The length counts the NUL, 3 + 1 + 4 = 8; without it the string would end at "new".
    writeFile(dir / "src/a.dbf", std::string("new\0data", 8));
    // 28 bytes against the 8 that replace them: a copy that wrote over the old file without
    // cutting it would leave a tail.
    writeFile(dir / "dst/a.dbf", "old contents that are longer");
    chmod((dir / "src/a.dbf").c_str(), 0640);
    ASSERT_TRUE(copyFile(dir / "src/a.dbf", dir / "dst/a.dbf", &error)) << error;
    EXPECT_EQ(readFile(dir / "dst/a.dbf"), std::string("new\0data", 8));
    EXPECT_EQ(readFile(dir / "src/a.dbf"), std::string("new\0data", 8));
    EXPECT_EQ(entries(dir / "dst"), std::vector<std::string>{"a.dbf"});
    // The copy must take over the source's mode 0640: read and write for the owner, read for the
    // group. The mask leaves only the nine permission bits to compare.
    EXPECT_EQ(fs::status(dir / "dst/a.dbf").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // The same copy again, this time to a name that does not exist yet.
    ASSERT_TRUE(copyFile(dir / "src/a.dbf", dir / "dst/b.dbf", &error)) << error;
    EXPECT_EQ(readFile(dir / "dst/b.dbf"), std::string("new\0data", 8));
}

TEST_F(FilesTest, CopyFailuresAreReportedAndTouchNothing) {
    writeFile(dir / "dst/a.dbf", "keep");
    fs::create_directories(dir / "folder");
    EXPECT_FALSE(copyFile(dir / "missing.dbf", dir / "dst/a.dbf", &error));
    EXPECT_NE(error.find("missing.dbf"), std::string::npos) << error;
    EXPECT_EQ(readFile(dir / "dst/a.dbf"), "keep");
    // A folder is refused both as source and as target, and a missing parent folder is not
    // created.
    EXPECT_FALSE(copyFile(dir / "folder", dir / "dst/a.dbf", &error));
    EXPECT_FALSE(copyFile(dir / "dst/a.dbf", dir / "folder", &error));
    EXPECT_FALSE(copyFile(dir / "dst/a.dbf", dir / "no/such/folder/a.dbf", &error));
    EXPECT_FALSE(copyFile(dir / "missing.dbf", dir / "x.dbf"));  // no error text wanted
    // Checked after all the failed calls, so a scratch file that any of them left beside the
    // target would show up here.
    EXPECT_EQ(entries(dir / "dst"), std::vector<std::string>{"a.dbf"});
    EXPECT_EQ(readFile(dir / "dst/a.dbf"), "keep");
}

TEST_F(FilesTest, MoveOverwrites) {
    writeFile(dir / "a.txt", "moved");
    writeFile(dir / "b.txt", "replaced");
    ASSERT_TRUE(moveFile(dir / "a.txt", dir / "b.txt", &error)) << error;
    EXPECT_FALSE(fs::exists(dir / "a.txt"));
    EXPECT_EQ(readFile(dir / "b.txt"), "moved");
    // The first move took a.txt away, so this one has no source.
    EXPECT_FALSE(moveFile(dir / "a.txt", dir / "c.txt", &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(FilesTest, MoveAcrossFileSystemsCopiesThenRemoves) {
    OtherFileSystemDir other;
    if (!other.usableAgainst(dir.path()))
        GTEST_SKIP() << "no second file system";
    writeFile(dir / "a.txt", "across");
    // The target already exists, so the fallback has to replace it just as a rename would. The
    // listing at the end shows that no scratch file stays on the far side.
    writeFile(other.path() / "a.txt", "old");
    ASSERT_TRUE(moveFile(dir / "a.txt", other.path() / "a.txt", &error)) << error;
    EXPECT_FALSE(fs::exists(dir / "a.txt"));
    EXPECT_EQ(readFile(other.path() / "a.txt"), "across");
    EXPECT_EQ(entries(other.path()), std::vector<std::string>{"a.txt"});
}

// Whether the bytes reached the disk cannot be seen from here; what can is
// that the file holds exactly them, a longer old file included, and that a
// file that cannot be made or a folder that is not one is told.
TEST_F(FilesTest, ASyncedWriteReplacesTheWholeFileAndTellsItsFailures) {
    writeFile(dir / "out/pedido.txt", "old contents that are longer");
    // The NUL and the CR LF pair must arrive as given, five bytes in all, with no line end
    // translation.
    ASSERT_TRUE(writeFileSynced(dir / "out/pedido.txt", std::string("a\0b\r\n", 5), &error))
        << error;
    EXPECT_EQ(readFile(dir / "out/pedido.txt"), std::string("a\0b\r\n", 5));
    // Empty contents still make a file; they are not taken as nothing to do.
    ASSERT_TRUE(writeFileSynced(dir / "out/empty.txt", "", &error)) << error;
    EXPECT_EQ(readFile(dir / "out/empty.txt"), "");
    // A new file's name is kept in its folder, so syncing the file alone need not make the name
    // last.
    EXPECT_TRUE(syncFolder(dir / "out", &error)) << error;

    EXPECT_FALSE(writeFileSynced(dir / "no/such/folder/a.txt", "x", &error));
    EXPECT_NE(error.find("a.txt"), std::string::npos) << error;
    // Here a folder stands where the file should go; the last check is the reverse, a file given
    // as the folder.
    EXPECT_FALSE(writeFileSynced(dir / "out", "x", &error));
    EXPECT_FALSE(syncFolder(dir / "no/such/folder", &error));
    EXPECT_NE(error.find("folder"), std::string::npos) << error;
    EXPECT_FALSE(syncFolder(dir / "out/pedido.txt", &error));
}

TEST_F(FilesTest, RemoveDeletesFilesOnly) {
    writeFile(dir / "a.txt", "x");
    fs::create_directories(dir / "folder");
    ASSERT_TRUE(removeFile(dir / "a.txt", &error)) << error;
    EXPECT_FALSE(fs::exists(dir / "a.txt"));
    // Removing a file that is already gone counts as a failure, not as done.
    EXPECT_FALSE(removeFile(dir / "a.txt", &error));
    // The folder is empty, so std::filesystem::remove would delete it; removeFile has to tell
    // folders apart itself.
    EXPECT_FALSE(removeFile(dir / "folder", &error));
    EXPECT_TRUE(fs::exists(dir / "folder"));
}

TEST_F(FilesTest, TrashKeepsEveryFileOfTheSameName) {
    // The trash lies under the mapper's root. Nothing in this test creates it, so the functions
    // under test have to.
    EXPECT_EQ(trashFolder(), dir / "root/trash");
    for (const char* text : {"first", "second", "third"}) {
        writeFile(dir / "data/CONFFIS.DBF", text);
        ASSERT_TRUE(moveToTrash(dir / "data/CONFFIS.DBF", &error)) << error;
        EXPECT_FALSE(fs::exists(dir / "data/CONFFIS.DBF"));
    }
    writeFile(dir / "data/README", "no extension");
    ASSERT_TRUE(moveToTrash(dir / "data/README", &error)) << error;
    writeFile(dir / "data/README", "again");
    ASSERT_TRUE(moveToTrash(dir / "data/README", &error)) << error;

    // The first file keeps its name and later ones get the first free number. It goes before the
    // extension, so CONFFIS (1).DBF still matches *.DBF; README has none and takes it at the end.
    EXPECT_EQ(readFile(dir / "root/trash/CONFFIS.DBF"), "first");
    EXPECT_EQ(readFile(dir / "root/trash/CONFFIS (1).DBF"), "second");
    EXPECT_EQ(readFile(dir / "root/trash/CONFFIS (2).DBF"), "third");
    EXPECT_EQ(readFile(dir / "root/trash/README (1)"), "again");
    EXPECT_EQ(entries(dir / "root/trash").size(), 5u);

    EXPECT_FALSE(moveToTrash(dir / "data/missing.dbf", &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(FilesTest, TrashOnAnotherFileSystem) {
    OtherFileSystemDir other;
    if (!other.usableAgainst(dir.path()))
        GTEST_SKIP() << "no second file system";
    // With the root moved to the other file system, trashing a file from the temp folder cannot be
    // a plain rename.
    setPaths(PathMapper(other.path()));
    // This file holds the plain name, so the newcomer must become "a (1).dbf". Unlike moveFile,
    // the trash must not overwrite, even when it has to copy.
    writeFile(other.path() / "trash/a.dbf", "earlier");
    writeFile(dir / "a.dbf", "later");
    ASSERT_TRUE(moveToTrash(dir / "a.dbf", &error)) << error;
    EXPECT_FALSE(fs::exists(dir / "a.dbf"));
    EXPECT_EQ(readFile(other.path() / "trash/a.dbf"), "earlier");
    EXPECT_EQ(readFile(other.path() / "trash/a (1).dbf"), "later");
}

TEST_F(FilesTest, ListFolderByMaskWithoutRegardToCase) {
    for (const char* name : {"b.DBF", "A.dbf", "c.Dbf", "notes.txt", "FISCA001.FIS", "fisca02.fis",
                             "FISCA0003.FIS", "x.dbf.bak"})
        writeFile(dir / "data" / name, "x");
    // Its name fits *.dbf, but only files are listed: it is missing from the first result, and "*"
    // gives 8 and not 9.
    fs::create_directories(dir / "data/folder.dbf");
    EXPECT_EQ(names(listFolder(dir / "data", "*.dbf")),
              (std::vector<std::string>{"A.dbf", "b.DBF", "c.Dbf"}));
    // Each "?" takes exactly one character: FISCA001 has three after the letters, while fisca02
    // has two and FISCA0003 four.
    EXPECT_EQ(names(listFolder(dir / "data", "fisca???.fis")),
              std::vector<std::string>{"FISCA001.FIS"});
    EXPECT_EQ(names(listFolder(dir / "data", "*")).size(), 8u);
    EXPECT_TRUE(listFolder(dir / "data", "*.ntx").empty());
    // A folder that does not exist gives an empty list, so a caller cannot tell it from one
    // without matches.
    EXPECT_TRUE(listFolder(dir / "no-such-folder", "*").empty());
}

TEST(MaskTest, DosMasks) {
    struct Case {
        const char* mask;
        const char* name;
        bool matches;
    };
    // The mask with eight stars cannot match a name made of "a" alone, but a matcher that tries
    // every split for every star would take practically forever to find out. The last case has a
    // letter of two bytes in UTF-8, which must match itself.
    const Case cases[] = {
        {"*.dbf", "CONFFIS.DBF", true},
        {"*.dbf", "conffis.dbf.bak", false},
        {"*.dbf", ".dbf", true},
        {"FISCA???.FIS", "fisca123.fis", true},
        {"FISCA???.FIS", "FISCA12.FIS", false},
        {"FISCA???.FIS", "FISCA1234.FIS", false},
        {"*", "", true},
        {"*", "anything.at.all", true},
        {"*.*", "README", true},  // as on DOS: no extension is an empty one
        {"*.*", "a.b", true},
        {"READ*.*", "README", true},
        {"READ*.*", "NOTES", false},
        {"?", "", false},
        {"", "", true},
        {"", "a", false},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        {"ñ*", "ñandú", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(maskMatches(c.mask, c.name), c.matches) << c.mask << " vs " << c.name;
}

}  // namespace
}  // namespace korvex::os
