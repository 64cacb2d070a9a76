// Which conffis row each reader takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/tables.h"
#include "platform/table/table.h"
#include "tests/support/temp_dir.h"

namespace korvex::engine::tables {
namespace {

struct Row {
    const char* sigla;
    int puntov;
    const char* marca;
};

// Writes the rows in the order given, which becomes the file order that both choices depend on.
// Columns not set here stay as blankRecord leaves them.
std::filesystem::path make(const korvex::testing::TempDir& dir, const std::vector<Row>& rows) {
    const auto file = dir / "conffis.dbf";
    korvex::table::Table::create(file, conffis());
    korvex::table::Table t = korvex::table::Table::open(file);
    int id = 0;
    for (const Row& r : rows) {
        korvex::table::Record rec = t.blankRecord();
        rec.setInt("ID", ++id);
        rec.setString("SIGLA", r.sigla);
        rec.setInt("PUNTOV", r.puntov);
        // One above PUNTOV, so a reader that mixes up the two digits is caught: 4 is stored with
        // 5. Both fields are one digit wide, so a row's puntov has to stay at 8 or below.
        rec.setInt("PPREVTA", r.puntov + 1);
        rec.setInt("TIEMPO", 800);
        rec.setString("RUTAFISCAL", "c:\\korvex\\fiscal\\");
        rec.setString("MARCA", r.marca);
        t.append(rec);
    }
    return file;
}

TEST(ConffisRowChoice, FirstMarkedAndFirstRow) {
    struct Case {
        const char* name;
        std::vector<Row> rows;
        const char* marked;  // sigla of the row FirstMarked takes; nullptr: none
        const char* first;
    };
    const Case cases[] = {
        {"two rows marked: the first in file order",
         {{"HAS615", 1, " "}, {"EPU220", 2, "X"}, {"EP2000", 3, "X"}},
         "EPU220",
         "HAS615"},
        {"a lower-case x marks nothing",
         {{"EPU220", 1, "x"}, {"MATRIZ", 2, "X"}},
         "MATRIZ",
         "EPU220"},
        {"none marked", {{"EPU220", 1, " "}, {"HAS715", 2, "x"}}, nullptr, "EPU220"},
        {"no row", {}, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, so no conffis.dbf is left over from the case before.
        korvex::testing::TempDir dir;
        const auto file = make(dir, c.rows);
        auto marked = readConffis(file, ConffisRow::FirstMarked);
        auto first = readConffis(file, ConffisRow::First);
        ASSERT_EQ(marked.has_value(), c.marked != nullptr);
        if (marked) {
            // SIGLA comes back padded to eight characters. Cutting at six works because the codes
            // in these cases are six long, such as "MATRIZ"; a longer code would need another cut.
            EXPECT_EQ(marked->sigla.substr(0, 6), c.marked);
        }
        ASSERT_EQ(first.has_value(), c.first != nullptr);
        if (first) {
            EXPECT_EQ(first->sigla.substr(0, 6), c.first);
        }
    }
}

TEST(ConffisRowChoice, ValuesAsStored) {
    korvex::testing::TempDir dir;
    const auto file = make(dir, {{"EPU220", 4, "X"}});
    auto s = readConffis(file, ConffisRow::FirstMarked);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->sigla, "EPU220  ");  // each reader trims as it does
    EXPECT_EQ(s->puntov, 4);
    EXPECT_EQ(s->pprevta, 5);
    EXPECT_EQ(s->tiempo, 800);
    // The field is 20 wide and the path takes 17 characters, so three blanks follow.
    EXPECT_EQ(s->rutafiscal, "c:\\korvex\\fiscal\\   ");
}

}  // namespace
}  // namespace korvex::engine::tables
