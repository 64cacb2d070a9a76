/*
 * Tests how layout text is parsed and how layout files are found. The parse tests hand over whole
 * layouts as strings and look at the resulting structure, or at a part of the error text. The
 * lookup test builds folders in a temporary directory and searches them by system name, and the
 * last test loads the layouts in the shipped folder, so a parser change that rejects one of them
 * shows up here.
 */
#include "platform/report/layout.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace korvex::report {
namespace {

const char* kMinimal = R"(
[columns]
codigo = clicod | Codigo | 6
)";

TEST(LayoutParse, ReadsEverySection) {
    // Two parts come out of this text: the sections before [part cajas] form the first, and the
    // second starts there with columns of its own.
    Layout l = parseLayout(R"(
# comment
[page]
width = 80
lines = 40
gap = 2
orientation = landscape
[header]
line = {rn1} | | Hoja {page}
line = a | b | c
center = "  {XX}  "
[columns]
cod = clicod | Codigo | 6
sal = cliene + clifeb - clidic | Saldo | 12 | right | #,##0.00
[group]
by = clitrab
header = Lugar: {clitrab}
footer = Subtotal
sum = sal
newpage = yes
[totals]
label = TOTAL
sum = sal
[part cajas]
title = Cajas
newpage = yes
[columns]
nro = cajnro | Caja | 4
)",
                           "t");
    EXPECT_EQ(l.page.width, 80);
    EXPECT_EQ(l.page.lines, 40);
    EXPECT_EQ(l.page.gap, 2);
    EXPECT_EQ(l.page.orientation, Orientation::Landscape);
    ASSERT_EQ(l.header.size(), 3u);
    // Bars split a line into left, center and right. A center entry fills the middle alone, and
    // its quotes keep the blanks at both ends.
    EXPECT_EQ(l.header[0].left, "{rn1}");
    EXPECT_EQ(l.header[0].right, "Hoja {page}");
    EXPECT_EQ(l.header[1].center, "b");
    EXPECT_EQ(l.header[2].center, "  {XX}  ");
    ASSERT_EQ(l.parts.size(), 2u);
    const PartSpec& p = l.parts[0];
    ASSERT_EQ(p.columns.size(), 2u);
    // The expression becomes two lists of equal length. The first field has no sign written and
    // counts as 1; clidic follows a minus and gets -1.
    EXPECT_EQ(p.columns[1].fields, (std::vector<std::string>{"cliene", "clifeb", "clidic"}));
    EXPECT_EQ(p.columns[1].signs, (std::vector<int>{1, 1, -1}));
    EXPECT_EQ(p.columns[1].decimals, 2);
    EXPECT_TRUE(p.columns[1].grouping);
    EXPECT_EQ(p.columns[1].align, Align::Right);
    ASSERT_EQ(p.groups.size(), 1u);
    EXPECT_TRUE(p.groups[0].newPage);
    EXPECT_EQ(p.groups[0].sums, (std::vector<std::string>{"sal"}));
    EXPECT_TRUE(p.totals.present);
    EXPECT_EQ(l.parts[1].dataset, "cajas");
    EXPECT_TRUE(l.parts[1].newPage);
}

struct BadLayout {
    const char* text;
    const char* message;  // part of the error
};

TEST(LayoutParse, RefusesFaultyLayoutsWithTheLine) {
    // In the width case 15 and 10 plus one blank between the columns make 26 on a page of 20. The
    // last case puts seven header lines on a page of 10.
    const BadLayout cases[] = {
        {"[page]\nwidth = 80\n", "declares no [columns]"},
        {"[columns]\ncod = clicod | Codigo\n", "line 2"},
        {"[columns]\ncod = clicod | Codigo | wide\n", "width must be"},
        {"[columns]\ncod = cli cod | Codigo | 6\n", "not a field"},
        {"[columns]\ncod = clicod | Codigo | 6 | middle\n", "align"},
        {"[columns]\ncod = clicod | Codigo | 6 | right | 0.0x\n", "number pattern"},
        {"[columns]\ncod = a | A | 6\ncod = b | B | 6\n", "declared twice"},
        {"[page]\nwidth = 20\n[columns]\na = a | A | 15\nb = b | B | 10\n", "columns take 26"},
        {"[columns]\na = a | A | 6\n[totals]\nsum = b\n", "does not declare"},
        {"[columns]\na = a | A | 6\n[group]\nheader = x\n", "without by"},
        {"[colums]\n", "unknown section"},
        {"[page]\ncolour = red\n", "unknown key"},
        {"width = 80\n", "outside a section"},
        {"[columns\n", "not closed"},
        {"[columns]\na = a | A | 6\n[part]\n", "needs the name"},
        {"[page]\nlines = 10\n[header]\nline=a\nline=b\nline=c\nline=d\nline=e\nline=f\nline=g\n"
         "[columns]\na = a | A | 6\n",
         "too short"},
    };
    for (const auto& c : cases) {
        try {
            parseLayout(c.text, "bad");
            // Not a fatal failure, so the remaining cases still run after one layout is wrongly
            // accepted.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const LayoutError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(LayoutFind, MapsTheSystemNameToAFileWithoutRegardToCase) {
    korvex::testing::TempDir dir;
    korvex::testing::writeFile(dir / "first" / "other.kxl", kMinimal);
    // Placed in the second folder with mixed case: the search has to go on past a folder that
    // lacks the name, and the file's own spelling has to come back.
    korvex::testing::writeFile(dir / "second" / "Inf_Cli073.KXL", kMinimal);
    std::vector<std::filesystem::path> folders{dir / "first", dir / "second"};
    EXPECT_EQ(findLayout("\\korvex\\reports\\inf_cli073", folders),
              dir / "second" / "Inf_Cli073.KXL");
    EXPECT_EQ(findLayout("c:\\korvex\\reports\\OTHER", folders), dir / "first" / "other.kxl");
    // One digit more than the names on disk, so a match on the beginning of a name would be caught
    // here.
    EXPECT_THROW(findLayout("\\korvex\\reports\\inf_cli0901", folders), LayoutError);
    // A name from outside is never a path: no climbing out of the folder.
    EXPECT_THROW(findLayout("..", folders), LayoutError);
    EXPECT_THROW(findLayout("\\korvex\\reports\\..\\x", folders), LayoutError);
    EXPECT_THROW(findLayout("", folders), LayoutError);
}

TEST(LayoutFind, TheShippedLayoutsParse) {
    std::filesystem::path reports = KORVEX_SHIPPED_REPORTS;
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(reports)) {
        if (e.path().extension() == kLayoutExtension) {
            EXPECT_NO_THROW(loadLayoutFile(e.path())) << e.path();
            ++n;
        }
    }
    // Without this count an empty folder would let the test pass with nothing loaded.
    EXPECT_GT(n, 0);
}

}  // namespace
}  // namespace korvex::report
