// The selection of "Listado de Criticos" as a table of cases over one small
// log: the hour window with both bounds in, the day, the types below '49',
// movements without a product, a product code held twice, deleted rows.
#include "stock/core/sto07_selection.h"

#include <gtest/gtest.h>

#include "stock/core/tests/stock_fixture.h"

namespace korvex::stock {
namespace {

struct Move {
    const char* critip;
    const char* cricod;
    const char* crifec;
    const char* crihor;
    std::int64_t crican;
    bool deleted = false;
};

// Each row's crican is its number, so a listed row names itself.
const Move kLog[] = {
    {"01", "      1", "20261226", "07:00:00", 1},
    {"40", "      1", "20261226", "23:59:59", 2},
    {"48", "      2", "20261226", "12:00:00", 3},
    {"01", "      1", "20261226", "06:59:59", 4},         // before the window
    {"49", "      1", "20261226", "12:00:00", 5},         // type 49
    {"AN", "      1", "20261226", "12:00:00", 6},         // a return
    {"01", "      1", "20261225", "12:00:00", 7},         // another day
    {"01", "      9", "20261226", "12:00:00", 8},         // no such product
    {"01", "      3", "20261226", "12:00:00", 9},         // its product is deleted
    {"01", "      1", "20261226", "12:00:00", 10, true},  // deleted
    {"01", "      2", "20261226", "08:00:00", 11},        // code held twice in STOCK
};

struct Fixture {
    testing::DataFolder data;
    Fixture() {
        data.add({"      1", 0, 0, 10, "ASPIRINA"});
        data.add({"      2", 0, 0, 10, "BETA"});
        data.add({"      2", 0, 0, 10, "BETA COPIA"});
        data.add({"      3", 0, 0, 10, "BORRADO", true});
        for (const Move& m : kLog) {
            table::Record r = data.critico.blankRecord();
            r.setString("CRITIP", m.critip);
            r.setString("CRICOD", m.cricod);
            r.setDate("CRIFEC", m.crifec);
            r.setString("CRIHOR", m.crihor);
            r.setInt("CRICAN", m.crican);
            data.critico.append(r);
            if (m.deleted)
                data.critico.deleteRecord();
        }
    }
};

std::vector<std::int64_t> listed(const table::Result& rows) {
    std::vector<std::int64_t> out;
    for (std::size_t i = 0; i < rows.rowCount(); ++i)
        out.push_back(rows.ref(i).number("CRICAN").toInt64());
    return out;
}

TEST(Sto07Selection, TheDayTheWindowAndTheTypesBelow49) {
    Fixture f;
    using V = std::vector<std::int64_t>;
    struct Case {
        const char* name;
        Sto07Inputs in;
        V want;
    } cases[] = {
        {"the preset window", {"20261226", "07.00.00", "23.59.59"}, V{1, 2, 3, 11}},
        {"a narrower window", {"20261226", "08.00.00", "12.00.00"}, V{3, 11}},
        {"another day", {"20261225", "00.00.00", "23.59.59"}, V{7}},
        {"a reversed window", {"20261226", "23.59.59", "07.00.00"}, V{}},
        {"an empty date", {"", "00.00.00", "23.59.59"}, V{}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listed(selectRcritico(f.data.critico, f.data.stock, c.in)), c.want) << c.name;
}

TEST(Sto07Selection, ColumnsInTheirOrderWithTheSourcesWidthsAndTheFirstProductRow) {
    Fixture f;
    const table::Result rows =
        selectRcritico(f.data.critico, f.data.stock, {"20261226", "08.00.00", "08.00.00"});
    std::vector<std::string> names;
    for (const auto& d : rows.schema())
        names.push_back(d.name);
    EXPECT_EQ(names, (std::vector<std::string>{"NOMBRE", "PRESENTA", "CRICOD", "CRIOPE", "CRITIP",
                                               "CRIFEC", "CRIHOR", "CRIANT", "CRICAN", "CRIACT",
                                               "CRIPRO", "CRITEM", "CRINRO"}));
    EXPECT_EQ(rows.schema()[0].length, 30);   // STOCK.nombre
    EXPECT_EQ(rows.schema()[12].length, 12);  // CRITICO.crinro
    ASSERT_EQ(rows.rowCount(), 1u);           // once, though STOCK holds code 2 twice
    EXPECT_EQ(std::string(table::trimRight(rows.ref(0).text("NOMBRE"))), "BETA");
}

TEST(StoredTime, DotsBecomeColons) {
    EXPECT_EQ(storedTime("07.00.00"), "07:00:00");
    EXPECT_EQ(storedTime("23.59.59"), "23:59:59");
}

}  // namespace
}  // namespace korvex::stock
