// The customer list's and the birthday alert's selections over a fixture
// CLIENTE: order, the workplace prefix, and the birthday by day and month.
#include "accounts/core/liscli_selection.h"

#include <gtest/gtest.h>

#include "accounts/core/tables.h"
#include "tests/support/temp_dir.h"

namespace korvex::accounts {
namespace {

// One CLIENTE record to write. Since deleted defaults to false, only the row that must disappear
// needs to state it.
struct Row {
    const char* clicod;
    const char* clinom;
    const char* clitrab;
    const char* clifecnac;  // yyyymmdd or ""
    bool deleted = false;
};

// Reads the codes in row order, so comparing the vectors checks the order of a selection as well
// as its content.
std::vector<std::string> codesOf(const table::Result& r) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < r.rowCount(); ++i) {
        out.push_back(r.ref(i).text("CLICOD"));
    }
    return out;
}

class CustomerListSelection : public ::testing::Test {
  protected:
    // Runs before each test, so each starts from newly written rows. They are appended in neither
    // code nor name order, so a selection that just kept the file's order would fail both
    // comparisons.
    void SetUp() override {
        table::Table::create(file, tables::cliente(), table::CreateMode::Replace);
        table::Table t = table::Table::open(file, tables::cliente());
        const Row rows[] = {
            {"0003", "CARRIZO LUIS", "MUNICIPALIDAD", "19700227"},
            {"0001", "PEREZ JUAN", "MUNICIPALIDAD DE CAPITAL", "19800229"},
            {"0002", "ALVAREZ ANA", "HOSPITAL", "19900228"},
            {"0010", "BORRADO", "HOSPITAL", "19900228", true},
            {"0004", "ZAPATA EVA", "", ""},
            {"0005", "MUNOZ ROSA", "POLICIA MUNICIPALIDAD", "20000301"},
        };
        for (const Row& c : rows) {
            table::Record r = t.blankRecord();
            r.setString("CLICOD", c.clicod);
            r.setString("CLINOM", c.clinom);
            r.setString("CLITRAB", c.clitrab);
            r.setDate("CLIFECNAC", c.clifecnac);
            t.append(r);
            // deleteRecord takes no row and acts on the current one, so it has to come right after
            // the append of the row it marks.
            if (c.deleted) {
                t.deleteRecord();
            }
        }
        cliente.emplace(table::Table::open(file, tables::cliente()));
    }

    // Declaration order matters: file is built from dir, and members are destroyed in reverse, so
    // the table goes before the folder that holds it.
    korvex::testing::TempDir dir;
    std::filesystem::path file = dir / "CLIENTE.dbf";
    std::optional<table::Table> cliente;
};

TEST_F(CustomerListSelection, OrdersByCodeOrByNameWithEveryFieldAndNoDeletedRow) {
    table::Result byCode = selectLiscli(*cliente, {CustomerOrder::ByCode, std::nullopt});
    EXPECT_EQ(codesOf(byCode), (std::vector<std::string>{"0001", "0002", "0003", "0004", "0005"}));
    EXPECT_EQ(byCode.columnCount(), tables::cliente().fields.size());
    table::Result byName = selectLiscli(*cliente, {CustomerOrder::ByName, std::nullopt});
    EXPECT_EQ(codesOf(byName), (std::vector<std::string>{"0002", "0003", "0005", "0001", "0004"}));
    EXPECT_EQ(tipListado(CustomerOrder::ByCode), "NUMERICO");
    EXPECT_EQ(tipListado(CustomerOrder::ByName), "ALFABETICO");
}

// The first case is 13 letters plus 27 blanks. Trimmed, it matches 0003 exactly and 0001 by its
// beginning, while 0005 has the word only at the end and stays out. A workplace longer than the
// stored text matches nothing, and an empty one also admits 0004, whose CLITRAB is blank.
TEST_F(CustomerListSelection, AWorkplaceIsAPrefixOfClitrabLessItsTrailingBlanks) {
    struct Case {
        std::string workplace;
        std::vector<std::string> codes;  // by code
    };
    const Case cases[] = {
        // the picker hands the stored text, blanks and all
        {"MUNICIPALIDAD" + std::string(27, ' '), {"0001", "0003"}},
        {"HOSPITAL", {"0002"}},
        {"POLICIA", {"0005"}},
        {"MUNICIPALIDAD DE CAPITAL X", {}},
        {"OTRA", {}},
        {"", {"0001", "0002", "0003", "0004", "0005"}},  // no workplace rows: an empty text
    };
    for (const Case& c : cases) {
        EXPECT_EQ(codesOf(selectLiscli(*cliente, {CustomerOrder::ByCode, c.workplace})), c.codes)
            << "[" << c.workplace << "]";
    }
}

// The year of birth plays no part: 20260227 finds 0003, born 19700227.
TEST_F(CustomerListSelection, BirthdaysGoByDayAndMonthOfToday) {
    struct Case {
        const char* today;
        std::vector<std::string> codes;
    };
    const Case cases[] = {
        {"20260227", {"0003"}},
        {"20260228", {"0002"}},  // the deleted one born the same day is not listed
        {"20240229", {"0001"}},  // 29/02 only on a 29/02
        {"20260301", {"0005"}},  // a common year's 1 March is not the 29/02 birthday
        {"20260615", {}},
        {"", {}},  // no date, no birthday; nor one without a birth date
    };
    for (const Case& c : cases) {
        table::Result r = selectCumplemes(*cliente, c.today);
        EXPECT_EQ(codesOf(r), c.codes) << c.today;
        // The four columns are expected in every case, also when no customer is selected.
        EXPECT_EQ(r.columnCount(), 4u);
    }
    table::Result r = selectCumplemes(*cliente, "20260227");
    EXPECT_EQ(r.schema()[1].name, "CLINOM");
    EXPECT_EQ(table::trimRight(r.ref(0).text("CLINOM")), "CARRIZO LUIS");
}

}  // namespace
}  // namespace korvex::accounts
