// Unpacking update packages made by the tests themselves with libzip, hostile
// names, links, encryption and damage included; packing and reading back.
#include "platform/archive/archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>

#include "platform/table/table.h"
#include "platform/table/table_def.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using korvex::archive::ExtractOptions;
using korvex::archive::Overwrite;
using korvex::archive::Refusal;
using korvex::testing::readFile;
using korvex::testing::TempDir;
using korvex::testing::writeFile;

// The tests fill this by position, so the order of the flags matters: {"enlace", "/etc/passwd",
// true} is a link whose data is its target, {.., false, true} is encrypted, and {.., false, false,
// true} is stored.
struct Entry {
    std::string name;
    std::string data;
    bool link = false;
    bool encrypted = false;
    bool stored = false;  // no compression: the data is in the file as is
};

// Returns void because the ASSERT macros leave the function with a bare return; a failed one ends
// only this helper, and the calling test runs on with the failure recorded. No name may be empty,
// since back() is called on each.
void makeZip(const fs::path& file, const std::vector<Entry>& entries) {
    int code = 0;
    zip_t* za = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(za, nullptr);
    for (const Entry& e : entries) {
        // The last argument 0 leaves the buffer with the caller, and libzip reads it only in
        // zip_close. The strings must therefore outlive the loop, which they do as part of the
        // caller's `entries`.
        zip_source_t* src = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
        zip_int64_t i = e.name.back() == '/' ? zip_dir_add(za, e.name.c_str(), 0)
                                             : zip_file_add(za, e.name.c_str(), src, 0);
        // zip_file_add takes over the source when it succeeds, but zip_dir_add is never given it,
        // so a folder entry has to free its own.
        if (e.name.back() == '/')
            zip_source_free(src);
        ASSERT_GE(i, 0) << e.name << ": " << zip_strerror(za);
        auto at = static_cast<zip_uint64_t>(i);
        // A Unix mode sits in the upper 16 bits of the external attributes: S_IFLNK | 0777 is
        // 0xA1FF, shifted to 0xA1FF0000. The file type bits there are what make the entry a link;
        // its data stays ordinary bytes.
        if (e.link)
            zip_file_set_external_attributes(za, at, 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777) << 16);
        if (e.encrypted) {
            ASSERT_EQ(zip_file_set_encryption(za, at, ZIP_EM_AES_256, "secreto"), 0);
        }
        if (e.stored)
            zip_set_file_compression(za, at, ZIP_CM_STORE, 0);
    }
    // Nothing reaches the disk before this call, which compresses, encrypts and writes the entries
    // added above.
    ASSERT_EQ(zip_close(za), 0) << zip_strerror(za);
}

class ArchiveTest : public ::testing::Test {
  protected:
    fs::path root() const { return dir.path() / "root"; }
    // A Windows-style path without a drive letter maps below "c" under the root, so "\oldsys\prg"
    // is checked here as local("oldsys/prg").
    fs::path local(const std::string& rel) const { return root() / "c" / rel; }
    // Must stay declared before `mapper` and `zip`: members are initialised in declaration order
    // and both of those use dir.path().
    TempDir dir;
    korvex::os::PathMapper mapper{dir.path() / "root"};
    fs::path zip = dir.path() / "PAQ.zip";
};

TEST(LandingTest, NamesLandInsideTheFolderOrAreRefused) {
    struct Case {
        const char* stored;
        bool restore;
        bool accepted;
        // Compared only for refused rows; the {} in accepted rows is just a filler.
        Refusal reason;
        const char* path;
    } cases[] = {
        {"MANUAL.DAT", true, true, {}, "\\oldsys\\prg\\dbf\\MANUAL.DAT"},
        {"sub/a.txt", true, true, {}, "\\oldsys\\prg\\dbf\\sub\\a.txt"},
        {"sub\\a.txt", true, true, {}, "\\oldsys\\prg\\dbf\\sub\\a.txt"},
        {"sub/a.txt", false, true, {}, "\\oldsys\\prg\\dbf\\a.txt"},
        {"sub/../a.txt", true, true, {}, "\\oldsys\\prg\\dbf\\a.txt"},
        {"./a.txt", true, true, {}, "\\oldsys\\prg\\dbf\\a.txt"},
        {"../x", true, false, Refusal::OutsideFolder, ""},
        {"sub/../../x", true, false, Refusal::OutsideFolder, ""},
        {"../x", false, false, Refusal::OutsideFolder, ""},
        {"/x", true, false, Refusal::AbsoluteName, ""},
        {"\\x", true, false, Refusal::AbsoluteName, ""},
        {"c:x", true, false, Refusal::DriveLetter, ""},
        {"C:\\x", true, false, Refusal::DriveLetter, ""},
        {"sub/c:x", true, false, Refusal::DriveLetter, ""},
    };
    // Climbing is judged along the whole name: "sub/../a.txt" goes down one and back up, ending in
    // the target, while "sub/../../x" goes one level above it. "../x" is refused even when
    // flattening would reduce it to "x", and a drive letter counts in a later component too, as in
    // "sub/c:x".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        auto l = korvex::archive::landing(c.stored, "\\oldsys\\prg\\dbf", c.restore);
        EXPECT_EQ(l.accepted, c.accepted);
        if (c.accepted)
            EXPECT_EQ(l.windowsPath, c.path);
        else
            EXPECT_EQ(l.reason, c.reason);
    }
}

TEST_F(ArchiveTest, RestoreStructureOneKeepsFoldersZeroFlattens) {
    makeZip(zip, {{"MANUAL.DAT", "precios"}, {"sub/", ""}, {"sub/perfu.txt", "perfumes"}});
    auto one = korvex::archive::extract(zip, "\\oldsys\\prg\\dbf", mapper);
    // Three entries but a count of 2: the folder entry "sub/" is neither counted as written nor
    // listed as refused.
    EXPECT_EQ(one.count(), 2);
    EXPECT_TRUE(one.refused.empty());
    EXPECT_EQ(readFile(local("oldsys/prg/dbf/MANUAL.DAT")), "precios");
    EXPECT_EQ(readFile(local("oldsys/prg/dbf/sub/perfu.txt")), "perfumes");

    ExtractOptions flat;
    flat.restoreStructure = false;
    auto zero = korvex::archive::extract(zip, "\\oldsys\\prg1", mapper, flat);
    EXPECT_EQ(zero.count(), 2);
    EXPECT_EQ(readFile(local("oldsys/prg1/perfu.txt")), "perfumes");
    // When flattening, the "sub/" entry must not create its folder either.
    EXPECT_FALSE(fs::exists(local("oldsys/prg1/sub")));
}

TEST_F(ArchiveTest, IncludeMasksPickEntriesByFileName) {
    makeZip(zip, {{"a.dbf", "1"}, {"b.DBF", "2"}, {"c.txt", "3"}, {"NOEXT", "4"}});
    ExtractOptions all;
    // By the DOS rule "*.*" also matches a name without a dot, so NOEXT is among the four.
    all.include = "*.*";
    EXPECT_EQ(korvex::archive::extract(zip, "\\t1", mapper, all).count(), 4);
    ExtractOptions dbf;
    dbf.include = "*.dbf";
    auto r = korvex::archive::extract(zip, "\\t2", mapper, dbf);
    EXPECT_EQ(r.count(), 2);
    EXPECT_TRUE(r.wrote("A.DBF"));
    EXPECT_FALSE(r.wrote("c.txt"));
    ExtractOptions two;
    // "noext" picks the entry NOEXT, so names, like masks, match without regard to case.
    two.include = "c.txt|noext";
    EXPECT_EQ(korvex::archive::extract(zip, "\\t3", mapper, two).count(), 2);
}

TEST_F(ArchiveTest, HostileEntriesAreRefusedCountedAndTheRestLands) {
    makeZip(zip, {{"../x", "out"},
                  {"/x", "abs"},
                  {"c:x", "drive"},
                  {"enlace", "/etc/passwd", true},
                  {"cifrado.txt", "secret", false, true},
                  {"bueno.txt", "ok"}});
    auto r = korvex::archive::extract(zip, "\\oldsys\\prg\\dbf", mapper);
    EXPECT_EQ(r.count(), 1);
    EXPECT_EQ(readFile(local("oldsys/prg/dbf/bueno.txt")), "ok");
    std::vector<std::pair<std::string, Refusal>> refused;
    for (const auto& f : r.refused)
        refused.emplace_back(f.entry, f.reason);
    // The comparison is exact, so it also fixes the order: refusals are listed as the entries come
    // in the archive, under their stored names.
    EXPECT_EQ(refused,
              (std::vector<std::pair<std::string, Refusal>>{{"../x", Refusal::OutsideFolder},
                                                            {"/x", Refusal::AbsoluteName},
                                                            {"c:x", Refusal::DriveLetter},
                                                            {"enlace", Refusal::Link},
                                                            {"cifrado.txt", Refusal::Encrypted}}));
    // Where "../x" would land if it were simply joined to the target \oldsys\prg\dbf.
    EXPECT_FALSE(fs::exists(local("oldsys/prg/x")));
    EXPECT_FALSE(fs::exists(dir.path() / "root" / "x"));
    EXPECT_FALSE(fs::exists(local("oldsys/prg/dbf/enlace")));
    EXPECT_FALSE(fs::exists(local("oldsys/prg/dbf/cifrado.txt")));
}

// Flips bits in the middle byte of the first occurrence of `inside`, which must appear
// uncompressed in the archive. The length stays the same, so the zip's offsets still hold and only
// the entry's CRC-32 is wrong. For 5000 'P's, byte 2500 goes from 0x50 to 0x0A.
std::string damage(const fs::path& file, const std::string& inside) {
    std::string bytes = readFile(file);
    std::size_t at = bytes.find(inside);
    EXPECT_NE(at, std::string::npos);
    bytes[at + inside.size() / 2] ^= 0x5A;
    writeFile(file, bytes);
    return bytes;
}

TEST_F(ArchiveTest, ADamagedEntryLeavesTheOldFileAndNoScratch) {
    writeFile(local("oldsys/prg/dbf/MANUAL.DAT"), "old prices");
    const std::string fresh(5000, 'P');
    // Stored, so that damage() can find the run of 'P's in the raw archive. The second entry shows
    // that unpacking goes on after a refusal.
    makeZip(zip, {{"MANUAL.DAT", fresh, false, false, true}, {"otro.txt", "fine"}});
    damage(zip, fresh);
    auto r = korvex::archive::extract(zip, "\\oldsys\\prg\\dbf", mapper);
    ASSERT_EQ(r.refused.size(), 1u);
    EXPECT_EQ(r.refused[0].entry, "MANUAL.DAT");
    EXPECT_EQ(r.refused[0].reason, Refusal::Damaged);
    EXPECT_EQ(readFile(local("oldsys/prg/dbf/MANUAL.DAT")), "old prices");
    EXPECT_EQ(r.count(), 1);
    // A scratch file left beside the target would show up here by the ".kxpart" in its name.
    for (const auto& e : fs::directory_iterator(local("oldsys/prg/dbf")))
        EXPECT_EQ(e.path().filename().string().find(".kxpart"), std::string::npos);
}

TEST_F(ArchiveTest, ADamagedCompressedStreamIsRefused) {
    std::string text;
    // The numbers run 0, 919, 838, 757 and take 1000 different values before repeating, so the
    // deflated data stays far larger than the zip headers around it and the middle of the archive
    // falls inside it.
    for (int i = 0; i < 4000; ++i)
        text += std::to_string(i * 7919 % 1000) + ",";
    makeZip(zip, {{"perfu.txt", text}});
    // The middle of the file is the deflated data of the only entry.
    std::string bytes = readFile(zip);
    // Whether the inflater stops on the changed bytes or yields wrong data that fails the CRC, the
    // expected reason is the same: Damaged.
    bytes[bytes.size() / 2] ^= 0xFF;
    bytes[bytes.size() / 2 + 1] ^= 0xFF;
    writeFile(zip, bytes);
    auto r = korvex::archive::extract(zip, "\\oldsys\\prg\\dbf", mapper);
    EXPECT_EQ(r.count(), 0);
    ASSERT_EQ(r.refused.size(), 1u);
    EXPECT_EQ(r.refused[0].reason, Refusal::Damaged);
    EXPECT_FALSE(fs::exists(local("oldsys/prg/dbf/perfu.txt")));
}

TEST_F(ArchiveTest, ATruncatedArchiveOrAMissingOneIsAnArchiveError) {
    makeZip(zip, {{"a.txt", std::string(3000, 'a')}});
    std::string bytes = readFile(zip);
    // A zip's directory is at its end, so the first half alone has lost it and the archive cannot
    // be opened at all; this is an exception, not a refused entry.
    writeFile(zip, bytes.substr(0, bytes.size() / 2));
    EXPECT_THROW(korvex::archive::extract(zip, "\\d", mapper), korvex::archive::ArchiveError);
    EXPECT_THROW(korvex::archive::extract(dir.path() / "none.zip", "\\d", mapper),
                 korvex::archive::ArchiveError);
    EXPECT_THROW(korvex::archive::extract(dir.path(), "\\d", mapper),
                 korvex::archive::ArchiveError);
}

TEST_F(ArchiveTest, ALowerCaseNameReplacesTheUpperCaseFile) {
    writeFile(local("oldsys/prg/dbf/MANUAL.DAT"), "old");
    makeZip(zip, {{"manual.dat", "new"}});
    // The target folder is given in capitals while the disk has it in lower case, so folder
    // components are matched without regard to case as well.
    auto r = korvex::archive::extract(zip, "\\OLDSYS\\PRG\\DBF", mapper);
    EXPECT_EQ(r.count(), 1);
    EXPECT_EQ(readFile(local("oldsys/prg/dbf/MANUAL.DAT")), "new");
    // On a case-sensitive file system "manual.dat" could land beside "MANUAL.DAT"; a single file
    // proves it replaced the old one.
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(local("oldsys/prg/dbf")))
        ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(ArchiveTest, OverwriteModesDecideAboutExistingFiles) {
    writeFile(local("d/a.txt"), "old a");
    writeFile(local("d/b.txt"), "old b");
    makeZip(zip, {{"a.txt", "new a"}, {"b.txt", "new b"}, {"c.txt", "new c"}});

    ExtractOptions never;
    // 20 is above the range and becomes 12, Never; the 5 used further down is below it and becomes
    // 10, Ask.
    never.overwrite = korvex::archive::overwriteMode(20);
    auto r = korvex::archive::extract(zip, "\\d", mapper, never);
    // Only c.txt is new, so it is written while a.txt and b.txt are kept.
    EXPECT_EQ(r.count(), 1);
    EXPECT_EQ(r.kept, 2);
    EXPECT_EQ(readFile(local("d/a.txt")), "old a");

    ExtractOptions ask;
    ask.overwrite = korvex::archive::overwriteMode(5);
    std::vector<std::string> asked;
    ask.askOverwrite = [&](const std::string& p) {
        asked.push_back(p);
        return p.ends_with("a.txt");
    };
    r = korvex::archive::extract(zip, "\\d", mapper, ask);
    // c.txt is asked about too, because the pass with Never has already created it. The steps of
    // this test depend on each other in this order.
    EXPECT_EQ(asked, (std::vector<std::string>{"\\d\\a.txt", "\\d\\b.txt", "\\d\\c.txt"}));
    EXPECT_EQ(readFile(local("d/a.txt")), "new a");
    EXPECT_EQ(readFile(local("d/b.txt")), "old b");
    EXPECT_EQ(korvex::archive::overwriteMode(11), Overwrite::Always);
}

korvex::table::TableDef smallTable() {
    using namespace korvex::table::fields;
    return korvex::table::TableDef{"TMUTUAL", {text("CODMUT", 3)}, {}};
}

TEST_F(ArchiveTest, ATableOpenInAnotherProcessIsRefusedAndKept) {
    fs::create_directories(local("oldsys/prg/dbf"));
    const fs::path table = local("oldsys/prg/dbf/tmutual.dbf");
    korvex::table::Table::create(table, smallTable());
    const std::string before = readFile(table);
    // Both names differ in case from the files on disk, so the check for an open table has to work
    // on the mapped file, not on the stored name.
    makeZip(zip, {{"TMUTUAL.DBF", "new table bytes"}, {"tmutual.fpt", "memo"}, {"x.txt", "x"}});
    writeFile(local("oldsys/prg/dbf/TMUTUAL.FPT"), "old memo");

    // Two pipes keep the processes in step: the child writes to `ready` once it has the table
    // open, then blocks on `done` until the parent has finished unpacking.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto t = korvex::table::Table::open(table);
        char c = 1;
        (void)!write(ready[1], &c, 1);
        (void)!read(done[0], &c, 1);
        // _exit skips destructors and exit handlers, so the child's copy of the fixture and of the
        // test framework is not torn down while the parent still uses the folder. The system
        // closes the child's files.
        _exit(0);
    }
    char c = 0;
    // Blocks until the table is open in the child; unpacking earlier could find it free and
    // replace it.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    auto r = korvex::archive::extract(zip, "\\oldsys\\prg\\dbf", mapper);
    (void)!write(done[1], &c, 1);
    int status = 0;
    // Waiting for the child to end makes sure its hold on the table is gone before the second
    // unpacking below.
    waitpid(child, &status, 0);

    EXPECT_EQ(r.count(), 1);
    ASSERT_EQ(r.refused.size(), 2u);
    EXPECT_EQ(r.refused[0].reason, Refusal::HeldOpen);
    // The child opens only the table by name, yet its memo file is expected to be refused along
    // with it.
    EXPECT_EQ(r.refused[1].reason, Refusal::HeldOpen);
    EXPECT_EQ(readFile(table), before);
    EXPECT_EQ(readFile(local("oldsys/prg/dbf/TMUTUAL.FPT")), "old memo");

    // Once nobody holds it, the same package replaces both.
    r = korvex::archive::extract(zip, "\\oldsys\\prg\\dbf", mapper);
    EXPECT_EQ(r.count(), 3);
    EXPECT_EQ(readFile(table), "new table bytes");
}

TEST_F(ArchiveTest, CompressPacksIncludedLessExcludedWithPasswordAndComment) {
    writeFile(dir.path() / "src/a.txt", "alpha");
    writeFile(dir.path() / "src/sub/b.txt", "beta");
    writeFile(dir.path() / "src/skip.log", "no");
    korvex::archive::CompressOptions o;
    o.include = {dir.path() / "src"};
    o.exclude = {"*.log"};
    o.password = "clave";
    o.comment = "respaldo";
    o.level = 3;
    // a.txt and sub/b.txt are packed; skip.log falls to the mask, which is compared with the file
    // name alone.
    EXPECT_EQ(korvex::archive::compress(zip, o), 2);

    int code = 0;
    zip_t* za = zip_open(zip.c_str(), ZIP_RDONLY, &code);
    ASSERT_NE(za, nullptr);
    EXPECT_STREQ(zip_get_archive_comment(za, nullptr, 0), "respaldo");
    std::vector<std::string> names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
        names.push_back(st.name);
        EXPECT_EQ(st.encryption_method, ZIP_EM_AES_256);
    }
    // Sorted because the order in which the folder is walked is not part of what is tested.
    std::sort(names.begin(), names.end());
    // `base` is not set, so names start at the parent of the included folder and keep "src/".
    EXPECT_EQ(names, (std::vector<std::string>{"src/a.txt", "src/sub/b.txt"}));
    zip_file_t* f = zip_fopen_encrypted(za, "src/a.txt", 0, "clave");
    ASSERT_NE(f, nullptr);
    // Zero-filled, because zip_fread adds no terminator: the 5 bytes of "alpha" are followed by a
    // NUL for the string comparison.
    char buf[16] = {};
    EXPECT_EQ(zip_fread(f, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "alpha");
    zip_fclose(f);
    // Closes the archive without writing anything back, before compress() replaces it below.
    zip_discard(za);

    // Unpacking never binds a password: both are refused as encrypted.
    auto r = korvex::archive::extract(zip, "\\d", mapper);
    EXPECT_EQ(r.count(), 0);
    EXPECT_EQ(r.refused.size(), 2u);

    o.password.clear();
    o.saveStructure = false;
    // Replaces the encrypted archive with an open one. Without structure, src/sub/b.txt is packed
    // as "b.txt", so it lands directly in \d.
    EXPECT_EQ(korvex::archive::compress(zip, o), 2);
    r = korvex::archive::extract(zip, "\\d", mapper);
    EXPECT_EQ(r.count(), 2);
    EXPECT_EQ(readFile(local("d/b.txt")), "beta");
}

TEST(Crc32Test, KnownValue) {
    // The standard check value of CRC-32: the nine ASCII digits, starting from 0, give 0xCBF43926.
    // It pins the polynomial, the bit order and the final inversion.
    EXPECT_EQ(korvex::archive::crc32(0, "123456789", 9), 0xCBF43926u);
}

}  // namespace
