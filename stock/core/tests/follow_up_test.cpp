// The follow-up's entry classes as a table beside the lookup rule's, and
// lsto08 of both forms: date order from the index, the period's bounds, every
// type and state, two equal lines kept, a code held twice in STOCK.
#include "stock/core/follow_up.h"

#include <gtest/gtest.h>

#include "invoicing/core/tables.h"
#include "stock/core/tests/stock_fixture.h"

namespace korvex::stock {
namespace {

// Surrounding blanks go first, so " ASPI " becomes "ASPI". A letter in the first seven characters
// makes a name; without one, exactly seven characters make a troquel and another length makes a
// barcode of 13 characters, padded or cut. So "123456" is a barcode here, while the lookup's
// classifier calls it too short.
TEST(FollowEntry, ClassesOfTheEntry) {
    using K = FollowEntry::Kind;
    // The last two cases want a default FollowEntry, the result for an entry that is empty or only
    // blanks.
    struct Case {
        const char* entry;
        FollowEntry want;
    } cases[] = {
        {"1234567", {K::Troquel, "1234567"}},
        {"123456", {K::Barcode, "123456       "}},
        {"7791234567890", {K::Barcode, "7791234567890"}},
        {"77912345678901", {K::Barcode, "7791234567890"}},  // the first 13
        {"1234567A", {K::Barcode, "1234567A     "}},        // the letter is eighth
        {"1A", {K::Name, "1A"}},                            // a letter second
        {"ASPI", {K::Name, "ASPI"}},
        {" ASPI ", {K::Name, "ASPI"}},
        {"", {}},
        {"   ", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(classifyFollowEntry(c.entry), c.want) << "[" << c.entry << "]";
}

// Code 1 stands twice in STOCK, so a join that took both rows would double each movement and show
// the wrong name.
struct Fixture {
    testing::DataFolder data;
    std::filesystem::path movimPath =
        testing::createIn(data.dir.path(), invoicing::tables::movim());
    table::Table movim = table::Table::open(movimPath, invoicing::tables::movim());
    // Rows go in out of date order, and the quantity of each movement or sale serves as its
    // identity in the expected lists.
    Fixture() {
        data.add({"      1", 0, 0, 10, "ASPIRINA"});
        data.add({"      1", 0, 0, 10, "ASPIRINA COPIA"});
        data.add({"      2", 0, 0, 10, "BETA"});
        move("      1", "20261205", "10:00:00", 1, "40");
        move("      1", "20261201", "09:00:00", 2, "AN");
        move("      2", "20261203", "10:00:00", 3, "40");
        move("      1", "20261205", "08:00:00", 4, "01");
        move("      1", "20261130", "08:00:00", 5, "01");
        sale("      1", "20261205", 6, "A");
        sale("      1", "20261205", 6, " ");  // two equal lines of one voucher: both
        sale("      1", "20261205", 6, " ");
        sale("      1", "20261202", 7, "P");
        sale("      2", "20261202", 8, " ");
    }
    void move(const char* code, const char* fec, const char* hor, std::int64_t can,
              const char* tip) {
        table::Record r = data.critico.blankRecord();
        r.setString("CRICOD", code);
        r.setDate("CRIFEC", fec);
        r.setString("CRIHOR", hor);
        r.setInt("CRICAN", can);
        r.setString("CRITIP", tip);
        data.critico.append(r);
    }
    void sale(const char* code, const char* fec, std::int64_t can, const char* est) {
        table::Record r = movim.blankRecord();
        r.setString("MOVART", code);
        r.setDate("MOVFEC", fec);
        r.setInt("MOVCAN", can);
        r.setString("MOVEST", est);
        movim.append(r);
    }
};

// Keeps the order and the duplicates of the result, so one comparison checks which rows came, how
// often and in what order.
std::vector<std::int64_t> column(const table::Result& rows, const char* name) {
    std::vector<std::int64_t> out;
    for (std::size_t i = 0; i < rows.rowCount(); ++i)
        out.push_back(rows.ref(i).number(name).toInt64());
    return out;
}

TEST(Lsto08, OneProductsMovementsAndSalesInDateOrder) {
    Fixture f;
    using V = std::vector<std::int64_t>;
    const Period december{"20261201", "20261231"};
    // Row 5 is dated the day before the period and row 3 is of product 2. Rows 4 and 1 share a
    // day, and 08:00 comes before 10:00 although row 4 was appended later.
    table::Result moves =
        selectLsto08(f.data.critico, FollowSource::Movements, f.data.stock, "      1", december);
    EXPECT_EQ(column(moves, "CRICAN"), (V{2, 4, 1}));
    ASSERT_EQ(moves.rowCount(), 3u);
    EXPECT_EQ(std::string(table::trimRight(moves.ref(0).text("NOMBRE"))), "ASPIRINA");
    EXPECT_EQ(moves.schema()[5].name, "CRIOPE");

    // The file is opened again with just the second index definition of MOVIM, so the selection
    // must do its work with that index alone.
    table::Table movim = table::Table::open(
        f.movimPath, std::vector<table::IndexDef>{invoicing::tables::movim().indexes[1]});
    table::Result sales =
        selectLsto08(movim, FollowSource::Sales, f.data.stock, "      1", december);
    // Sale 7 has state P and the three of quantity 6 have A, blank and blank: the state filters
    // nothing, and the two identical lines both stay.
    EXPECT_EQ(column(sales, "MOVCAN"), (V{7, 6, 6, 6}));
    EXPECT_EQ(sales.schema()[5].name, "MOVFEC");

    // Both bounds belong to the period, so a single day is given as the same date twice.
    EXPECT_EQ(column(selectLsto08(f.data.critico, FollowSource::Movements, f.data.stock, "      1",
                                  {"20261205", "20261205"}),
                     "CRICAN"),
              (V{4, 1}));
    // A reversed period gives an empty result; the bounds are not swapped.
    EXPECT_EQ(column(selectLsto08(f.data.critico, FollowSource::Movements, f.data.stock, "      1",
                                  {"20261231", "20261201"}),
                     "CRICAN"),
              (V{}));
    // A blank code selects nothing, rather than standing for every product.
    EXPECT_EQ(column(selectLsto08(f.data.critico, FollowSource::Movements, f.data.stock, "       ",
                                  december),
                     "CRICAN"),
              (V{}));
    // Code 9 is in neither the log nor STOCK.
    EXPECT_EQ(column(selectLsto08(f.data.critico, FollowSource::Movements, f.data.stock, "      9",
                                  december),
                     "CRICAN"),
              (V{}));
}

}  // namespace
}  // namespace korvex::stock
