// tlinea: the candidates from an entry on (the names that begin with it and
// every later one, an empty entry, a deleted product), and vend of the marked
// rows with a cancelled and a fraction line, an unmarked row kept.
#include "stock/core/tlinea.h"

#include <gtest/gtest.h>

#include "invoicing/core/tables.h"
#include "stock/core/tests/stock_fixture.h"

namespace korvex::stock {
namespace {

struct Fixture {
    testing::DataFolder data;
    std::filesystem::path movimPath =
        testing::createIn(data.dir.path(), invoicing::tables::movim());
    table::Table movim = table::Table::open(movimPath, invoicing::tables::movim());
    Fixture() {
        data.add({"      3", 0, 0, 10, "CAFE"});
        data.add({"      1", 0, 0, 10, "ASPIRINA"});
        data.add({"      2", 0, 0, 10, "BETA"});
        data.add({"      4", 0, 0, 10, "ANTES"});
        data.add({"      5", 0, 0, 10, "BORRADO", true});
        sale("      1", "20261203", 2, 0, "A");  // cancelled: counts
        sale("      1", "20261204", 0, 5, " ");  // a fraction line: movcan 0
        sale("      1", "20261205", 1, 0, " ");
        sale("      2", "20261203", 4, 0, " ");
        sale("      1", "20261130", 9, 0, " ");  // another month
    }
    void sale(const char* code, const char* fec, std::int64_t can, std::int64_t fra,
              const char* est) {
        table::Record r = movim.blankRecord();
        r.setString("MOVART", code);
        r.setDate("MOVFEC", fec);
        r.setInt("MOVCAN", can);
        r.setInt("MOVFRA", fra);
        r.setString("MOVEST", est);
        movim.append(r);
    }
};

std::vector<std::string> names(const table::Result& rows) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < rows.rowCount(); ++i)
        out.push_back(std::string(table::trimRight(rows.ref(i).text("NOMBRE"))));
    return out;
}

TEST(Tlinea, TheEntrysNamesAndEveryLaterOne) {
    Fixture f;
    using S = std::vector<std::string>;
    EXPECT_EQ(names(selectTlinea(f.data.stock, "AS")), (S{"ASPIRINA", "BETA", "CAFE"}));
    EXPECT_EQ(names(selectTlinea(f.data.stock, "B")), (S{"BETA", "CAFE"}));
    EXPECT_EQ(names(selectTlinea(f.data.stock, "")), (S{"ANTES", "ASPIRINA", "BETA", "CAFE"}));
    EXPECT_EQ(names(selectTlinea(f.data.stock, "ZZ")), (S{}));
    const table::Result rows = selectTlinea(f.data.stock, "");
    EXPECT_EQ(rows.ref(0).text("X"), " ");
    EXPECT_EQ(rows.ref(0).number("VEND").toString(), "0");
}

TEST(Tlinea, VendOfTheMarkedRowsOnly) {
    Fixture f;
    const std::filesystem::path file = f.data.dir.path() / "tlinea.dbf";
    table::writeWorkTable(selectTlinea(f.data.stock, "AS"), file);
    table::Table tlinea = table::Table::open(file);
    auto mark = [&](std::uint32_t recno, const char* x, std::int64_t vend) {
        tlinea.goTo(recno);
        table::Record r = tlinea.record();
        r.setString("X", x);
        r.setInt("VEND", vend);
        ASSERT_TRUE(tlinea.lockRecord());
        tlinea.write(r);
        tlinea.unlockAll();
    };
    mark(1, "X", 0);   // ASPIRINA
    mark(2, "x", 77);  // BETA: a lower-case x is no mark, its vend stays
    fillVend(tlinea, f.movim, {"20261201", "20261231"});
    const table::Result marked = markedRows(tlinea);
    ASSERT_EQ(marked.rowCount(), 1u);
    EXPECT_EQ(marked.ref(0).number("VEND").toString(), "3");  // 2 + 0 + 1
    tlinea.goTo(2);
    EXPECT_EQ(tlinea.record().getDecimal("VEND").toString(), "77");
}

}  // namespace
}  // namespace korvex::stock
