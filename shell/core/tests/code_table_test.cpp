// Code-table lookups by the key of TAB1: exact keys, partial keys that find
// the first row in key order, and the rows of one class.
#include "shell/core/code_table.h"

#include <gtest/gtest.h>

#include "shell/core/tests/site_fixture.h"

namespace korvex::shell {
namespace {

class CodeTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        table::Table t = site.create("\\oldsys\\prg\\dbf\\tabla", tables::tabla());
        // Physical order differs from key order on purpose.
        testing::addCode(t, "IVA", "002000", "10.5");
        testing::addCode(t, "IVA", "001000", "21");
        testing::addCode(t, "REP", "000002", "HOSPITAL");
        testing::addCode(t, "REP", "000001", "MUNICIPALIDAD");
        testing::addCode(t, "REP", "000001", "DUPLICADA");
        testing::addCode(t, "SEC", "00000F", "FARMACIA");
        testing::addCode(t, "TTT", "000001", "Farmacia Sur  ");
        testing::addCode(t, "CME", "000001", "S");
        testing::addCode(t, "TIP", "0000 1", "BLANCO EN LA CLAVE");
        testing::addCode(t, "ZZZ", "000009", "borrada");
        t.deleteRecord();
    }
    CodeTable open() { return CodeTable::open(site.file("\\oldsys\\prg\\dbf\\tabla")); }
    testing::SiteFixture site;
};

TEST_F(CodeTableTest, LookupsByKey) {
    CodeTable tabla = open();
    struct Case {
        const char* key;
        std::optional<std::string> text;  // trailing blanks removed
    } cases[] = {
        {"TTT000001", "Farmacia Sur"},
        {"TTT000002", std::nullopt},
        {"IVA001", "21"},  // partial key: class and three characters
        {"IVA002", "10.5"},
        {"IVA", "21"},                   // the first in key order, not in record order
        {"REP000001", "MUNICIPALIDAD"},  // duplicates: the first recorded
        {"SEC00000F", "FARMACIA"},
        {"SEC00000P", std::nullopt},
        {"TIP0000 1", "BLANCO EN LA CLAVE"},  // blanks in a key count
        {"TIP00001", std::nullopt},
        {"ZZZ000009", std::nullopt},   // deleted rows are hidden
        {"TTT0000011", std::nullopt},  // longer than any key
    };
    for (const Case& c : cases) {
        std::optional<std::string> got = tabla.lookup(c.key);
        if (got)
            got = std::string(table::trimRight(*got));
        EXPECT_EQ(got, c.text) << c.key;
    }
}

TEST_F(CodeTableTest, RowsOfAClassInKeyOrder) {
    CodeTable tabla = open();
    std::vector<CodeRow> rep = tabla.rowsOfClass("REP");
    ASSERT_EQ(rep.size(), 3u);
    EXPECT_EQ(std::string(table::trimRight(rep[0].tabdat)), "MUNICIPALIDAD");
    EXPECT_EQ(std::string(table::trimRight(rep[1].tabdat)), "DUPLICADA");
    EXPECT_EQ(std::string(table::trimRight(rep[2].tabdat)), "HOSPITAL");
    EXPECT_TRUE(tabla.rowsOfClass("XYZ").empty());
}

TEST_F(CodeTableTest, TitleLinesWithAMissingRow) {
    CodeTable tabla = open();
    TitleLines t = readTitleLines(tabla);
    EXPECT_EQ(t.rn1, "Farmacia Sur");
    EXPECT_EQ(t.rn2, "");
    EXPECT_EQ(t.rn3, "");
}

}  // namespace
}  // namespace korvex::shell
