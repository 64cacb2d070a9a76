// The legacy environment of the imports: its folders, the month scheme from
// the code table, and its number and date formats.
#include "shell/core/legacy_env.h"

#include <gtest/gtest.h>

#include "platform/table/errors.h"
#include "shell/core/tests/site_fixture.h"

namespace korvex::shell {
namespace {

// Collects the messages that setenv sends to the operator, so that the tests can compare them with
// the environment it returns. setenv looks for TABLA in the start folder and then in the legacy
// one, and takes the month scheme from its CME row. A missing row is told and survived, while a
// missing table throws. The number and date formats are static and need no site.
struct Told {
    std::vector<std::string> lines;
    std::function<void(std::string_view)> fn() {
        // Captures this, so the Told must outlive the function and stay where it is. The text is
        // copied because a string_view does not own it.
        return [this](std::string_view s) { lines.emplace_back(s); };
    }
};

TEST(LegacyEnvironment, FoldersAndMonthScheme) {
    testing::SiteFixture site;
    table::Table tabla = site.create("\\oldsys\\prg\\dbf\\tabla", tables::tabla());
    testing::addCode(tabla, "CME", "000001", "SI, POR DIA");
    Told told;
    LegacyEnvironment env = setenv(site.mapper(), told.fn());
    // Only the first character of "SI, POR DIA" is kept.
    EXPECT_EQ(env.con_mes, "S");
    EXPECT_EQ(env.cla_mes, "CME000001");
    EXPECT_EQ(env._tipmes, "   ");
    EXPECT_EQ(env.camino, "\\oldsys\\prg\\dbf\\");
    EXPECT_EQ(env.camino1, "\\oldsys\\prg\\");
    EXPECT_EQ(env.camino2, "\\oldsys\\prg\\copi");
    // The legacy folder is listed without the closing backslash that camino has.
    EXPECT_EQ(env.tableFolders(), (std::vector<std::string>{"c:\\korvex", "\\oldsys\\prg\\dbf"}));
    EXPECT_FALSE(env.showDeleted);
    EXPECT_TRUE(told.lines.empty());
}

TEST(LegacyEnvironment, MissingMonthSchemeIsToldAndLeavesABlank) {
    testing::SiteFixture site;
    site.create("\\oldsys\\prg\\dbf\\tabla", tables::tabla());
    Told told;
    LegacyEnvironment env = setenv(site.mapper(), told.fn());
    // One blank, not an empty string, so the field keeps its width of one character.
    EXPECT_EQ(env.con_mes, " ");
    EXPECT_EQ(told.lines, std::vector<std::string>{"NO SE ENCONTRO CONTROL DE MESES"});
}

TEST(LegacyEnvironment, CodeTableOfTheStartFolderComesFirst) {
    testing::SiteFixture site;
    table::Table legacy = site.create("\\oldsys\\prg\\dbf\\tabla", tables::tabla());
    testing::addCode(legacy, "CME", "000001", "S");
    table::Table local = site.create("c:\\korvex\\TABLA", tables::tabla());
    // The two tables differ in their scheme, so "M" can only come from the start folder.
    testing::addCode(local, "CME", "000001", "M");
    Told told;
    EXPECT_EQ(setenv(site.mapper(), told.fn()).con_mes, "M");
}

TEST(LegacyEnvironment, NoCodeTableAnywhereIsAnError) {
    testing::SiteFixture site;
    Told told;
    try {
        setenv(site.mapper(), told.fn());
        FAIL() << "no error without TABLA";
    } catch (const table::TableError& e) {
        EXPECT_EQ(e.code(), table::ErrorCode::NotFound);
    }
}

TEST(LegacyEnvironment, NumbersAndDates) {
    // The value is units divided by ten to the scale: 999 with scale 3 is 0.999, which rounds to
    // 1.00, and -5 with scale 2 keeps its sign although its whole part is zero.
    struct {
        std::int64_t units;
        int scale;
        const char* text;
    } numbers[] = {
        {0, 0, "0.00"},
        {123456, 2, "1,234.56"},
        {-123456789, 2, "-1,234,567.89"},
        {100000, 0, "100,000.00"},
        {999, 3, "1.00"},
        {-5, 2, "-0.05"},
        {12345, 2, "123.45"},
    };
    for (const auto& n : numbers)
        EXPECT_EQ(LegacyEnvironment::formatNumber(table::Decimal(n.units, n.scale)), n.text);

    EXPECT_EQ(LegacyEnvironment::formatDate("20240305"), "05/03/2024");
    EXPECT_EQ(LegacyEnvironment::formatDate(""), "");
    EXPECT_EQ(LegacyEnvironment::parseDate("29/02/2024"), "20240229");
    // Days are checked against the month and leap year, and the two-digit day and month and
    // four-digit year are required, so "5/3/2024" is refused.
    for (const char* bad : {"29/02/2023", "31/04/2024", "05/03/24", "5/3/2024", "aa/bb/cccc",
                            "00/01/2024", "01/13/2024"})
        EXPECT_EQ(LegacyEnvironment::parseDate(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace korvex::shell
