// The selections of sto_difer, frm_sto04 and frm_sto04t over one table of
// products: which rows each lists, in which order, and the two values each
// TSTO04 row carries.
#include "stock/core/valued_stock.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "stock/core/tests/stock_fixture.h"

namespace korvex::stock {
namespace {

using table::Decimal;
using table::Table;

struct Row {
    const char* codigo;
    const char* labora;
    const char* nombre;
    const char* seccion;
    std::int64_t stoact, stofra, unidades;
    std::int64_t precioCents = 1000;
    bool deleted = false;
};

// One table for every case: two sections, a blank one, packs 0 or below,
// loose units only, unidades 0, a deleted row.
const Row kRows[] = {
    {"      1", "BAY", "ASPIRINA", "F", 2, 0, 10},
    {"      2", "ABB", "ZOLOFT", "F", 1, 5, 0},  // unidades 0
    {"      3", "ABB", "ACTRON", "P", 3, 0, 20},
    {"      4", "ABB", "BETA", " ", 4, 0, 10},                    // no section
    {"      5", "BAY", "CAFIASPIRINA", "F", 0, 7, 10},            // loose units only
    {"      6", "BAY", "DORIXINA", "F", -1, 0, 10},               // negative packs
    {"      7", "ABB", "EUTIROX", "F", 0, 0, 10},                 // nothing
    {"      8", "ABB", "FLUOXETINA", "F", 6, 0, 10, 1000, true},  // deleted
};

struct Fixture {
    testing::DataFolder data;
    Fixture() {
        for (const Row& r : kRows) {
            table::Record rec = data.stock.blankRecord();
            rec.setString("CODIGO", r.codigo);
            rec.setString("LABORA", r.labora);
            rec.setString("NOMBRE", r.nombre);
            rec.setString("SECCION", r.seccion);
            rec.setInt("STOACT", r.stoact);
            rec.setInt("STOFRA", r.stofra);
            rec.setInt("UNIDADES", r.unidades);
            rec.setDecimal("PRECIO", Decimal(r.precioCents, 2));
            data.stock.append(rec);
            if (r.deleted)
                data.stock.deleteRecord();
        }
    }
};

std::vector<std::string> codes(const table::Result& rows) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < rows.rowCount(); ++i)
        out.push_back(std::string(table::trimRight(rows.ref(i).text("CODIGO"))).substr(6));
    return out;
}

TEST(ValuedStockSelection, EachListingTakesItsRowsInItsOrder) {
    using L = StockListing;
    using V = std::vector<std::string>;
    struct Case {
        const char* name;
        L listing;
        const char* section;
        V want;
    } cases[] = {
        // ABB before BAY; names in order within a laboratory.
        {"differences, every section", L::Differences, " ", V{"3", "4", "2", "1", "5"}},
        {"differences, section F", L::Differences, "F", V{"2", "1", "5"}},
        {"detailed, every section", L::Detailed, " ", V{"3", "4", "2", "1"}},
        {"detailed, section F", L::Detailed, "F", V{"2", "1"}},
        {"detailed, section P", L::Detailed, "P", V{"3"}},
        {"detailed, empty section text", L::Detailed, "", V{"3", "4", "2", "1"}},
        // By laboratory then section: the blank section first in ABB.
        {"by laboratory, every section", L::ByLaboratory, " ", V{"4", "2", "3", "1"}},
        {"by laboratory, section F", L::ByLaboratory, "F", V{"4", "2", "1"}},
        {"by laboratory, section X", L::ByLaboratory, "X", V{"4"}},
    };
    Fixture f;
    for (const Case& c : cases) {
        ValuedStockInput in{c.listing, c.section, Decimal(0, 2)};
        EXPECT_EQ(codes(selectValuedStock(f.data.stock, in)), c.want) << c.name;
    }
}

TEST(ValuedStockSelection, TheRowsCarryEveryFieldThenTheirValues) {
    Fixture f;
    const table::Result rows =
        selectValuedStock(f.data.stock, {StockListing::Differences, " ", Decimal(1250, 2)});
    const table::Schema& schema = rows.schema();
    ASSERT_EQ(schema.size(), f.data.stock.fields().size() + 2);
    for (std::size_t i = 0; i < f.data.stock.fields().size(); ++i)
        EXPECT_EQ(schema[i].name, f.data.stock.fields()[i].def.name);
    EXPECT_EQ(schema[schema.size() - 2].name, "VALPUB");
    EXPECT_EQ(schema.back().name, "VALFAR");
    EXPECT_EQ(schema.back().length, 12);
    EXPECT_EQ(schema.back().decimals, 2);

    struct Want {
        std::string codigo;
        std::int64_t unidades;
        const char* valpub;
        const char* valfar;
    } wants[] = {
        // 1 x 10.00 + 5 x 10.00 / 1 (unidades 0 counts as 1) = 60.00;
        // less 12.5 %: 52.50.
        {"      2", 1, "60.00", "52.50"},
        // 2 x 10.00 = 20.00; 20.00 x 87.5 % = 17.50.
        {"      1", 10, "20.00", "17.50"},
        // 7 x 10.00 / 10 = 7.00; 7.00 x 87.5 % = 6.125 -> 6.13 (half away from 0).
        {"      5", 10, "7.00", "6.13"},
    };
    for (const Want& w : wants) {
        bool found = false;
        for (std::size_t i = 0; i < rows.rowCount(); ++i) {
            if (table::trimRight(rows.ref(i).text("CODIGO")) != table::trimRight(w.codigo))
                continue;
            found = true;
            EXPECT_EQ(rows.ref(i).number("UNIDADES").toInt64(), w.unidades) << w.codigo;
            EXPECT_EQ(rows.ref(i).number("VALPUB").toString(), w.valpub) << w.codigo;
            EXPECT_EQ(rows.ref(i).number("VALFAR").toString(), w.valfar) << w.codigo;
        }
        EXPECT_TRUE(found) << w.codigo;
    }
    // The table keeps its 0: the selection reads only.
    EXPECT_EQ(f.data.counter("      2", "UNIDADES"), 0);
}

TEST(ValuedStockValues, RoundHalfAwayFromZeroOnceFromTheExactValue) {
    struct Case {
        std::int64_t stoact, stofra;
        std::int64_t precioCents, unidades;
        const char* valpub;
        std::int64_t friCents;
        const char* valfar;
    } cases[] = {
        {0, 1, 1000, 3, "3.33", 0, "3.33"},           // 3.333...
        {0, 2, 1000, 3, "6.67", 0, "6.67"},           // 6.666...
        {0, 1, 5, 2, "0.03", 0, "0.03"},              // 0.025 -> 0.03
        {0, -1, 5, 2, "-0.03", 0, "-0.03"},           // -0.025 -> -0.03
        {-2, 0, 1999, 10, "-39.98", 1000, "-35.98"},  // -35.982
        {3, 1, 1001, 4, "32.53", 0, "32.53"},         // 30.03 + 2.5025
        {1, 0, 100, 1, "1.00", 10000, "0.00"},        // fri 100 %
        {1, 0, 333, 1, "3.33", 1, "3.33"},            // 3.33 x 99.99 % = 3.329667
    };
    for (const Case& c : cases) {
        const Decimal valpub =
            valueAtPublicPrice(c.stoact, c.stofra, Decimal(c.precioCents, 2), c.unidades);
        EXPECT_EQ(valpub.toString(), c.valpub) << c.stoact << " " << c.stofra;
        EXPECT_EQ(valueAtPharmacyPrice(valpub, Decimal(c.friCents, 2)).toString(), c.valfar)
            << c.stoact << " " << c.stofra;
    }
}

TEST(ValuedStockSelection, ATableWithoutAFieldItNeedsIsRefusedByName) {
    testing::DataFolder data;
    const auto path = data.dir.path() / "OTRA.DBF";
    Table::create(path, table::Schema{{"CODIGO", table::FieldType::Character, 7, 0},
                                      {"STOACT", table::FieldType::Numeric, 5, 0}});
    Table other = Table::open(path);
    try {
        selectValuedStock(other, {StockListing::Detailed, " ", Decimal(0, 2)});
        FAIL() << "no error";
    } catch (const MissingStockFields& e) {
        EXPECT_NE(std::find(e.fields.begin(), e.fields.end(), "PRECIO"), e.fields.end());
        EXPECT_EQ(std::find(e.fields.begin(), e.fields.end(), "STOINI"), e.fields.end());
        EXPECT_NE(std::string(e.what()).find("PRECIO"), std::string::npos);
    }
    // The differences also need the counts kept at the zeroing.
    Table::create(data.dir.path() / "SINCONTEO.DBF", [] {
        table::Schema s;
        for (const auto& f : tables::stock().fields)
            if (f.name != "STOINI")
                s.push_back(f);
        return s;
    }());
    Table noCount = Table::open(data.dir.path() / "SINCONTEO.DBF");
    EXPECT_NO_THROW(selectValuedStock(noCount, {StockListing::Detailed, " ", Decimal(0, 2)}));
    EXPECT_THROW(selectValuedStock(noCount, {StockListing::Differences, " ", Decimal(0, 2)}),
                 MissingStockFields);
}

}  // namespace
}  // namespace korvex::stock
