#include "platform/os/paths.h"

#include <gtest/gtest.h>

#include "platform/os/tests/env_guard.h"
#include "tests/support/temp_dir.h"

namespace korvex::os {
namespace {

namespace fs = std::filesystem;
using korvex::testing::TempDir;
using korvex::testing::writeFile;
using testing::EnvGuard;

class PathMapperTest : public ::testing::Test {
  protected:
    void SetUp() override {
        writeFile(root / "c/KORVEX/Data/CONFFIS.DBF", "x");
        writeFile(root / "c/OLDSYS/Prg/DBF/Tabla.DBF", "x");
        fs::create_directories(root / "c/korvex_dir_only");
        fs::create_directories(root / "d/Backup");
    }
    TempDir root;
    PathMapper mapper{root.path()};
};

struct MapCase {
    const char* windowsPath;
    const char* expected;  // relative to the root
};

TEST_F(PathMapperTest, MapsDrivesSeparatorsAndCase) {
    const MapCase cases[] = {
        {"c:\\korvex\\data\\conffis.dbf", "c/KORVEX/Data/CONFFIS.DBF"},
        {"C:\\KORVEX\\DATA", "c/KORVEX/Data"},
        {"\\oldsys\\prg\\dbf\\tabla.dbf", "c/OLDSYS/Prg/DBF/Tabla.DBF"},
        {"/oldsys/prg/dbf", "c/OLDSYS/Prg/DBF"},
        {"korvex\\data", "c/KORVEX/Data"},  // relative: from the drive root
        {"c:korvex", "c/KORVEX"},
        {"c:\\", "c"},
        {"c:", "c"},
        {"D:\\backup\\x.zip", "d/Backup/x.zip"},
        {"e:\\nothing\\Here.TXT", "e/nothing/Here.TXT"},
        // New entries keep the case given, also below an existing folder.
        {"c:\\korvex\\NewDir\\File.Txt", "c/KORVEX/NewDir/File.Txt"},
        {"c:\\korvex\\motorEpson\\", "c/KORVEX/motorEpson"},
        {"c:\\\\korvex\\\\data", "c/KORVEX/Data"},
        {"c:\\.\\korvex\\.\\data", "c/KORVEX/Data"},
        {"c:\\korvex\\..\\oldsys", "c/OLDSYS"},
        {"c:\\korvex\\data\\..\\..", "c"},
        {"c:\\a\\b\\..\\..\\korvex", "c/KORVEX"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mapper.map(c.windowsPath), root.path() / c.expected) << c.windowsPath;
}

TEST_F(PathMapperTest, RefusesPathsThatLeaveTheDriveOrAreMalformed) {
    const char* refused[] = {
        "c:\\..",
        "c:\\..\\d\\backup",
        "\\korvex\\..\\..\\etc\\passwd",
        "..\\x",
        "c:\\korvex\\data\\..\\..\\..",
        "",
        "\\\\server\\share\\file",
        "1:\\x",
        "c:\\a:b",
        "c:\\stream.dbf:hidden",
    };
    for (const char* p : refused)
        EXPECT_THROW(mapper.map(p), PathError) << p;
    EXPECT_THROW(mapper.map(std::string_view("c:\\a\0b", 6)), PathError);
}

TEST_F(PathMapperTest, CurrentDriveIsConfigurable) {
    PathMapper onD(root.path(), 'D');
    EXPECT_EQ(onD.currentDrive(), 'd');
    EXPECT_EQ(onD.map("\\backup"), root.path() / "d/Backup");
    EXPECT_EQ(onD.map("c:\\korvex"), root.path() / "c/KORVEX");
    EXPECT_THROW(PathMapper(root.path(), '1'), PathError);
}

TEST_F(PathMapperTest, PrefersTheExactSpellingWhenSeveralDifferOnlyInCase) {
    writeFile(root / "c/dup/Name.txt", "1");
    writeFile(root / "c/dup/NAME.TXT", "2");
    EXPECT_EQ(mapper.map("c:\\dup\\NAME.TXT"), root.path() / "c/dup/NAME.TXT");
    EXPECT_EQ(mapper.map("c:\\dup\\Name.txt"), root.path() / "c/dup/Name.txt");
    // No exact one: the first in name order, every time.
    EXPECT_EQ(mapper.map("c:\\dup\\name.txt"), root.path() / "c/dup/NAME.TXT");
}

TEST_F(PathMapperTest, UsesAnUpperCaseDriveFolderWhenThatIsWhatExists) {
    TempDir other;
    writeFile(other / "C/KORVEX/x.dbf", "x");
    EXPECT_EQ(PathMapper(other.path()).map("c:\\korvex\\X.DBF"), other.path() / "C/KORVEX/x.dbf");
}

TEST_F(PathMapperTest, MapFileAddsTheDefaultExtension) {
    const MapCase cases[] = {
        {"c:\\korvex\\data\\conffis", "c/KORVEX/Data/CONFFIS.DBF"},
        {"\\oldsys\\prg\\dbf\\tabla", "c/OLDSYS/Prg/DBF/Tabla.DBF"},
        {"c:\\korvex\\data\\conffis.dbf", "c/KORVEX/Data/CONFFIS.DBF"},
        // Neither exists: the name with the extension, to be created.
        {"c:\\korvex\\data\\nueva", "c/KORVEX/Data/nueva.dbf"},
        // An entry without the extension exists: that is the one named.
        {"c:\\korvex_dir_only", "c/korvex_dir_only"},
        // An extension given is kept even when the file does not exist.
        {"c:\\korvex\\data\\conffis.ntx", "c/KORVEX/Data/conffis.ntx"},
        // A folder path gets no extension.
        {"c:\\korvex\\data\\", "c/KORVEX/Data"},
        {"d:", "d"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mapper.mapFile(c.windowsPath, ".dbf"), root.path() / c.expected) << c.windowsPath;
    EXPECT_THROW(mapper.mapFile("c:\\..\\conffis", ".dbf"), PathError);
}

TEST(DefaultRootTest, FollowsKorvexRootThenTheDataDirectory) {
    {
        EnvGuard root("KORVEX_ROOT", "/srv/farmacia");
        EnvGuard data("XDG_DATA_HOME", "/home/u/.data");
        EXPECT_EQ(defaultRoot(), fs::path("/srv/farmacia"));
    }
    {
        EnvGuard root("KORVEX_ROOT", nullptr);
        EnvGuard data("XDG_DATA_HOME", "/home/u/.data");
        EXPECT_EQ(defaultRoot(), fs::path("/home/u/.data/korvex"));
    }
    {
        EnvGuard root("KORVEX_ROOT", "");
        EnvGuard data("XDG_DATA_HOME", "relative/ignored");
        EnvGuard home("HOME", "/home/u");
        EXPECT_EQ(defaultRoot(), fs::path("/home/u/.local/share/korvex"));
    }
}

TEST(ProgramPathsTest, SetPathsReplacesTheProgramWideMapper) {
    TempDir a, b;
    setPaths(PathMapper(a.path()));
    const PathMapper& first = paths();
    EXPECT_EQ(first.root(), a.path());
    setPaths(PathMapper(b.path(), 'd'));
    EXPECT_EQ(paths().root(), b.path());
    EXPECT_EQ(paths().map("\\x"), b.path() / "d/x");
    // A reference taken earlier sees the replacement rather than dangling.
    EXPECT_EQ(first.root(), b.path());
}

struct PortCase {
    const char* name;
    std::optional<std::string> device;
};

TEST(SerialDeviceTest, MapsComNamesAndRefusesEverythingElse) {
    EnvGuard com1("KORVEX_COM1", nullptr);
    EnvGuard com3("KORVEX_COM3", nullptr);
    const PortCase cases[] = {
        {"COM1", "/dev/ttyS0"},      {"com3", "/dev/ttyS2"},
        {"Com12", "/dev/ttyS11"},    {"COM256", "/dev/ttyS255"},
        {"COM0", std::nullopt},      {"COM257", std::nullopt},
        {"COM01", std::nullopt},     {"COMx", std::nullopt},
        {"COM", std::nullopt},       {"COM-1", std::nullopt},
        {"COM+1", std::nullopt},     {"COM1 ", std::nullopt},
        {"COM1:", std::nullopt},     {"COM99999999999999999999", std::nullopt},
        {"COM1/../x", std::nullopt}, {"/dev/ttyS0", std::nullopt},
        {"LPT1", std::nullopt},      {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(serialDevice(c.name), c.device) << '"' << c.name << '"';
}

TEST(SerialDeviceTest, TheSettingNamesTheDevice) {
    EnvGuard com1("KORVEX_COM1", "/dev/ttyUSB0");
    EnvGuard com2("KORVEX_COM2", "");
    EXPECT_EQ(serialDevice("COM1"), "/dev/ttyUSB0");
    EXPECT_EQ(serialDevice("com1"), "/dev/ttyUSB0");
    EXPECT_EQ(serialDevice("COM2"), "/dev/ttyS1");
}

}  // namespace
}  // namespace korvex::os
