// The selections of sto_difer, frm_sto04 and frm_sto04t over one table of
// products: which rows each lists, in which order, and the two values each
// TSTO04 row carries.
#include "stock/core/valued_stock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "stock/core/tests/stock_fixture.h"

namespace korvex::stock {
namespace {

using table::Decimal;
using table::Table;

// One product of the shared table. The stock is packs (stoact) plus loose units (stofra), with
// unidades units to a pack. The last two members have defaults, so a row names them only when it
// differs.
struct Row {
    const char* codigo;
    const char* labora;
    const char* nombre;
    const char* seccion;
    std::int64_t stoact, stofra, unidades;
    // In cents: 1000 is written to PRECIO as 10.00.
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

// A fresh STOCK holding kRows in that order, so file order is also code order. Fields a Row does
// not name, such as PRESENTA, stay as blankRecord gives them.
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
            // The deletion names no row: it acts on the current one, so it has to follow its own
            // append directly.
            if (r.deleted)
                data.stock.deleteRecord();
        }
    }
};

// The codes of the rows in result order, cut to their last character: "      3" becomes "3".
// substr(6) throws for a code of fewer than six characters after trimming, so this serves kRows'
// right-aligned seven-character codes and not the left-aligned ones of the random test.
std::vector<std::string> codes(const table::Result& rows) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < rows.rowCount(); ++i)
        out.push_back(std::string(table::trimRight(rows.ref(i).text("CODIGO"))).substr(6));
    return out;
}

// Each case compares the whole list of codes, so a wrong row, a missing row and a wrong order all
// fail. Codes 6, 7 and 8 appear in no list: no stock above zero, or deleted. Code 5 has 0 packs
// and 7 loose units, so only the differences take it.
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
        // The percentage plays no part in which rows are taken or in their order, so 0 does for
        // every case.
        ValuedStockInput in{c.listing, c.section, Decimal(0, 2)};
        EXPECT_EQ(codes(selectValuedStock(f.data.stock, in)), c.want) << c.name;
    }
}

// Callers may rely on the column layout: the table's own fields in their order, then VALPUB, then
// VALFAR. The percentage here is 12.50, which leaves 87.5 % of the public value.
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

    // unidades is the number the result row shows, which for code 2 is 1 although the table holds
    // 0.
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
        // Without this flag a product missing from the result would skip every check below and the
        // test would still pass.
        bool found = false;
        for (std::size_t i = 0; i < rows.rowCount(); ++i) {
            // Both sides lose only their trailing blanks; the leading ones are part of the code
            // and must match.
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

// The two value functions on their own, without a table. friCents is a percentage in hundredths:
// 1000 is 10.00 % and 10000 the whole price. The half-cent cases come in both signs because
// rounding half up would agree on 0.025 but give -0.02 for -0.025.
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
        // The pharmacy value is worked out from the public value already rounded to the cent, not
        // from the exact quotient. With fri 0 the two must therefore be equal, as in the 6.67
        // case.
        const Decimal valpub =
            valueAtPublicPrice(c.stoact, c.stofra, Decimal(c.precioCents, 2), c.unidades);
        EXPECT_EQ(valpub.toString(), c.valpub) << c.stoact << " " << c.stofra;
        EXPECT_EQ(valueAtPharmacyPrice(valpub, Decimal(c.friCents, 2)).toString(), c.valfar)
            << c.stoact << " " << c.stofra;
    }
}

// The error must list the fields this listing lacks and no others: PRECIO is absent and needed,
// while STOINI is absent too but the detailed listing does not use it.
TEST(ValuedStockSelection, ATableWithoutAFieldItNeedsIsRefusedByName) {
    testing::DataFolder data;
    const auto path = data.dir.path() / "OTRA.DBF";
    Table::create(path, table::Schema{{"CODIGO", table::FieldType::Character, 7, 0},
                                      {"STOACT", table::FieldType::Numeric, 5, 0}});
    Table other = Table::open(path);
    try {
        selectValuedStock(other, {StockListing::Detailed, " ", Decimal(0, 2)});
        // Reached only when the selection did not throw; without it a selection that accepted the
        // table would pass unnoticed.
        FAIL() << "no error";
    } catch (const MissingStockFields& e) {
        EXPECT_NE(std::find(e.fields.begin(), e.fields.end(), "PRECIO"), e.fields.end());
        EXPECT_EQ(std::find(e.fields.begin(), e.fields.end(), "STOINI"), e.fields.end());
        EXPECT_NE(std::string(e.what()).find("PRECIO"), std::string::npos);
    }
    // The differences also need the counts kept at the zeroing.
    Table::create(data.dir.path() / "SINCONTEO.DBF", [] {
        // The full STOCK definition less STOINI alone, so that this one field decides between the
        // two listings below.
        table::Schema s;
        for (const auto& f : tables::stock().fields)
            if (f.name != "STOINI")
                s.push_back(f);
        return s;
    }());
    Table noCount = Table::open(data.dir.path() / "SINCONTEO.DBF");
    // The table has no rows, so the outcome depends on its fields only.
    EXPECT_NO_THROW(selectValuedStock(noCount, {StockListing::Detailed, " ", Decimal(0, 2)}));
    EXPECT_THROW(selectValuedStock(noCount, {StockListing::Differences, " ", Decimal(0, 2)}),
                 MissingStockFields);
}

// The plain route through the general selections: every visible row passing
// the listing's test, widened by its two values, then table::orderBy.
table::Result modelSelection(Table& t, const ValuedStockInput& in) {
    // A section of blanks and an empty one both trim to "", which stands for every section.
    const std::string chosen(table::trimRight(in.section));
    const table::Result picked = table::selectFrom(t, [&](const table::Record& r) {
        // Packs must be above 0, or, for the differences alone, loose units may be. A row with -1
        // packs and 7 loose units is thus a difference but is in neither other listing.
        const bool stock =
            r.getDecimal("STOACT") > Decimal() ||
            (in.listing == StockListing::Differences && r.getDecimal("STOFRA") > Decimal());
        const std::string own(table::trimRight(r.raw("SECCION")));
        // A product without a section passes a chosen section only in the listing by laboratory;
        // that is why section X still yields the blank ones there.
        const bool section = chosen.empty() || own == chosen ||
                             (in.listing == StockListing::ByLaboratory && own.empty());
        return stock && section;
    });
    table::Schema schema = picked.schema();
    schema.push_back({"VALPUB", table::FieldType::Numeric, 12, 2});
    schema.push_back({"VALFAR", table::FieldType::Numeric, 12, 2});
    table::Result widened(schema);
    for (std::size_t i = 0; i < picked.rowCount(); ++i) {
        // A copy: the changes below go into the widened row, while r goes on reading the picked
        // one.
        table::Result::Row row = picked.row(i);
        const table::RowRef r = picked.ref(i);
        std::int64_t units = r.number("UNIDADES").toInt64();
        // The 1 has to go both into the division and into the column, since the result shows the
        // units it was valued with.
        if (units == 0) {
            units = 1;
            row[picked.column("UNIDADES")] = table::Value::number(Decimal(1, 0));
        }
        // The same two functions the selection's values are checked with above, so this model
        // tests the choice of rows, their order and their columns rather than the arithmetic.
        const Decimal valpub = valueAtPublicPrice(
            r.number("STOACT").toInt64(), r.number("STOFRA").toInt64(), r.number("PRECIO"), units);
        // Appended in schema order, VALPUB before VALFAR, because a row's cells are matched to
        // columns by position.
        row.push_back(table::Value::number(valpub));
        row.push_back(table::Value::number(valueAtPharmacyPrice(valpub, in.fri)));
        widened.addRow(std::move(row));
    }
    // SECCION must come straight after LABORA and before NOMBRE; for the other two listings it is
    // no key at all.
    std::vector<table::SortKey> keys{table::SortKey::column("LABORA")};
    if (in.listing == StockListing::ByLaboratory)
        keys.push_back(table::SortKey::column("SECCION"));
    keys.push_back(table::SortKey::column("NOMBRE"));
    keys.push_back(table::SortKey::column("PRESENTA"));
    return table::orderBy(widened, keys);
}

TEST(ValuedStockSelection, AgreesWithThePlainSelectionOverRandomTablesFullOfTies) {
    // Few laboratories, names and presentations, so that most rows tie on
    // the whole order and only their file order tells them apart; blank,
    // lower-case, accented (Windows-1252) texts and texts that are another's
    // prefix, also by a zero byte; 0 or negative counters, deleted rows. The
    // same over a chosen file whose LABORA is a number.
    testing::DataFolder data;
    table::Schema numbered;
    // f is a copy, so replacing it leaves the shared definition alone; LABORA keeps its position
    // and changes only its type.
    for (table::FieldDef f : tables::stock().fields) {
        if (f.name == "LABORA")
            f = {"LABORA", table::FieldType::Numeric, 3, 0};
        numbered.push_back(f);
    }
    Table::create(data.dir.path() / "NUMERADO.DBF", numbered);
    Table numberedLabs = Table::open(data.dir.path() / "NUMERADO.DBF");

    // A fixed seed, so that a failure comes back on the next run with the same standard library.
    std::mt19937 rng(30);
    // Both bounds are included, hence the size less 1 in pick.
    auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto pick = [&](const std::vector<std::string>& from) {
        return from[static_cast<std::size_t>(between(0, static_cast<int>(from.size()) - 1))];
    };
    // The accented letter is a literal of its own because a hex escape would swallow the A after
    // it. The names with a zero byte give their length, as a plain literal would end at that byte.
    // \x01 sorts below the blank, so comparing padded and trimmed texts can order "ASPIRINA\x01"
    // and "ASPIRINA" differently.
    const std::vector<std::string> names{"ASPIRINA",
                                         "ASPIRINA B",
                                         "aspirina",
                                         "\xD1"
                                         "ANDU",
                                         "ZOLOFT",
                                         "",
                                         "ASPIRIN",
                                         std::string("ASPIRIN\0A", 9),
                                         std::string("ASPIRIN\0", 8),
                                         "ASPIRINA\x01"};
    for (Table* t : {&data.stock, &numberedLabs}) {
        const bool numberLabs = t == &numberedLabs;
        // The text table has 4 x 10 x 3 = 120 combinations of laboratory, name and presentation,
        // so 600 rows put about five on each.
        for (int i = 0; i < 600; ++i) {
            table::Record rec = t->blankRecord();
            // The code is unique, which is what makes two tying rows that changed places show up
            // in the cell comparison.
            rec.setString("CODIGO", std::to_string(i + 1));
            if (numberLabs)
                rec.setInt("LABORA", between(1, 3));
            else
                rec.setString("LABORA", pick({"ABB", "BAY", "AB", " "}));
            rec.setString("NOMBRE", pick(names));
            rec.setString("PRESENTA", pick({"X 10", "X 100", ""}));
            rec.setString("SECCION", pick({"F", "P", " "}));
            rec.setInt("STOACT", between(-1, 3));
            rec.setInt("STOFRA", between(-1, 9));
            // 0, 5, 10 or 15: about one row in four takes the path where 0 units count as 1.
            rec.setInt("UNIDADES", between(0, 3) * 5);
            rec.setDecimal("PRECIO", Decimal(between(0, 99999), 2));
            t->append(rec);
            if (between(0, 9) == 0)
                t->deleteRecord();
        }
        for (StockListing listing :
             {StockListing::Differences, StockListing::Detailed, StockListing::ByLaboratory}) {
            // No row has section X, so it gives an empty result except by laboratory, where the
            // blank sections remain.
            for (const char* section : {" ", "F", "P", "X"}) {
                const ValuedStockInput in{listing, section, Decimal(1250, 2)};
                const table::Result got = selectValuedStock(*t, in);
                const table::Result want = modelSelection(*t, in);
                const std::string which = t->path().filename().string() + " listing " +
                                          std::to_string(static_cast<int>(listing)) + " section [" +
                                          section + "]";
                // The sizes are asserted first, as the loops below index both results with got's
                // bounds.
                ASSERT_EQ(got.schema().size(), want.schema().size());
                ASSERT_EQ(got.rowCount(), want.rowCount()) << which;
                for (std::size_t r = 0; r < got.rowCount(); ++r)
                    for (std::size_t c = 0; c < got.columnCount(); ++c)
                        ASSERT_EQ(table::Value::compare(got.row(r)[c], want.row(r)[c]), 0)
                            << which << " row " << r << " column " << got.schema()[c].name;
            }
        }
    }
}

TEST(ValuedStockSelection, AChosenFileWithAMemoFieldCarriesEachRowsOwnText) {
    // The texts come from the memo file after the scan: each must stay with
    // its row through the sort (written here in the reverse of the order).
    testing::DataFolder data;
    table::Schema schema(tables::stock().fields.begin(), tables::stock().fields.end());
    schema.push_back({"NOTAS", table::FieldType::Memo, 10, 0});
    Table::create(data.dir.path() / "CONNOTAS.DBF", schema);
    Table t = Table::open(data.dir.path() / "CONNOTAS.DBF");
    for (const char* name : {"ZETA", "MEDIO", "ALFA"}) {
        table::Record rec = t.blankRecord();
        rec.setString("CODIGO", name);
        rec.setString("NOMBRE", name);
        rec.setInt("STOACT", 1);
        // setMemo takes no row number: it writes to the row just appended, so the order of these
        // two calls matters.
        t.append(rec);
        t.setMemo("NOTAS", std::string("nota de ") + name);
    }
    const table::Result rows = selectValuedStock(t, {StockListing::Detailed, " ", Decimal(0, 2)});
    ASSERT_EQ(rows.rowCount(), 3u);
    for (std::size_t i = 0; i < rows.rowCount(); ++i)
        EXPECT_EQ(rows.ref(i).text("NOTAS"),
                  "nota de " + std::string(table::trimRight(rows.ref(i).text("NOMBRE"))));
    // The loop above would also pass on rows left in file order; this shows that the sort did move
    // them.
    EXPECT_EQ(table::trimRight(rows.ref(0).text("NOMBRE")), "ALFA");
}

}  // namespace
}  // namespace korvex::stock
