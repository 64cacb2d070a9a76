// Selections into results, and results written out as work tables.
#include "platform/table/result.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace korvex::table {
namespace {

using korvex::testing::TempDir;

Decimal dec(const char* s) {
    return *Decimal::parse(s);
}

// Voucher lines: type, number, product, amount.
Result lines() {
    Result r({{"movtip", FieldType::Character, 2},
              {"movnro", FieldType::Numeric, 8},
              {"movart", FieldType::Character, 7},
              {"movpun", FieldType::Numeric, 10, 2}});
    struct Row {
        const char *tip, *art, *pun;
        int nro;
    } rows[] = {
        {"04", "A1", "0.10", 3},  {"0X", "B2", "12.35", 1}, {"04", "A1", "0.20", 2},
        {"04", "C3", "-5.05", 2}, {"0X", "A1", "0.70", 1},  {"04", "A1", "0.10", 3},
    };
    for (const Row& x : rows)
        r.addRow({Value::text(x.tip), Value::number(Decimal(x.nro, 0)), Value::text(x.art),
                  Value::number(dec(x.pun))});
    return r;
}

std::vector<std::string> column(const Result& r, const char* name) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < r.rowCount(); ++i) {
        const Value& v = r.at(i, name);
        out.push_back(v.isNull()                        ? "null"
                      : v.kind() == Value::Kind::Number ? v.asNumber().toString()
                                                        : std::string(trimRight(v.asText())));
    }
    return out;
}

TEST(Result, FiltersAndOrdersByKeys) {
    Result r = filter(lines(), [](const RowRef& row) { return row.text("movtip") == "04"; });
    EXPECT_EQ(r.rowCount(), 4u);
    Result o = orderBy(r, {SortKey::column("movnro"), SortKey::column("movpun", true)});
    EXPECT_EQ(column(o, "movpun"), (std::vector<std::string>{"0.20", "-5.05", "0.10", "0.10"}));
    // A computed key: the text of two fields, as an index key would be.
    Result k = orderBy(lines(), {SortKey{[](const RowRef& row) {
                           return Value::text(row.text("movart") + row.text("movtip"));
                       }}});
    EXPECT_EQ(column(k, "movtip"), (std::vector<std::string>{"04", "04", "04", "0X", "0X", "04"}));
}

TEST(Result, GroupsWithExactSumsAndCounts) {
    Result g = group(lines(), {"movart"},
                     {Aggregate::sum("movpun", "total"), Aggregate::count("cuantos")});
    EXPECT_EQ(column(g, "movart"), (std::vector<std::string>{"A1", "B2", "C3"}));
    EXPECT_EQ(column(g, "total"), (std::vector<std::string>{"1.10", "12.35", "-5.05"}));
    EXPECT_EQ(column(g, "cuantos"), (std::vector<std::string>{"4", "1", "1"}));
    EXPECT_EQ(g.schema()[1].decimals, 2);
    // Without group columns: one row, also for no rows at all.
    Result all = group(lines(), {}, {Aggregate::sum("movpun", "total")});
    EXPECT_EQ(column(all, "total"), (std::vector<std::string>{"8.40"}));
    Result none = group(filter(lines(), [](const RowRef&) { return false; }), {},
                        {Aggregate::sum("movpun", "total"), Aggregate::count("n")});
    EXPECT_EQ(column(none, "total"), (std::vector<std::string>{"0.00"}));
    EXPECT_EQ(column(none, "n"), (std::vector<std::string>{"0"}));
}

TEST(Result, CentsAddUpOverManyRows) {
    Result r({{"imp", FieldType::Numeric, 10, 2}});
    for (int i = 0; i < 10000; ++i)
        r.addRow({Value::number(dec("0.01"))});
    Result g = group(r, {}, {Aggregate::sum("imp", "total", 12)});
    EXPECT_EQ(g.at(0, "total").asNumber().toString(), "100.00");
}

TEST(Result, InnerAndLeftJoinOnEqualKeys) {
    Result products({{"codigo", FieldType::Character, 7}, {"nombre", FieldType::Character, 10}});
    products.addRow({Value::text("A1     "), Value::text("ASPIRINA")});
    products.addRow({Value::text("C3"), Value::text("CREMA")});
    products.addRow({Value::text("C3"), Value::text("CREMA 2")});
    Result inner = join(lines(), products, {"movart"}, {"codigo"});
    // Trailing blanks do not make keys differ; each left row meets every match.
    EXPECT_EQ(column(inner, "nombre"),
              (std::vector<std::string>{"ASPIRINA", "ASPIRINA", "CREMA", "CREMA 2", "ASPIRINA",
                                        "ASPIRINA"}));
    EXPECT_EQ(inner.findColumn("codigo"), -1);  // the right key is the left one
    Result left = join(lines(), products, {"movart"}, {"codigo"}, JoinKind::Left);
    EXPECT_EQ(left.rowCount(), 7u);
    EXPECT_EQ(column(left, "nombre")[1], "null");
    EXPECT_EQ(left.ref(1).text("nombre"), "");
    // Columns named alike on both sides must be told apart first.
    Result clash({{"movart", FieldType::Character, 7}, {"movtip", FieldType::Character, 2}});
    EXPECT_THROW(join(lines(), clash, {"movart"}, {"movart"}), TableError);
    EXPECT_EQ(join(lines(), project(clash, {"movart"}), {"movart"}, {"movart"}).rowCount(), 0u);
}

TEST(Result, DistinctKeepsFirstOccurrences) {
    Result d = distinct(project(lines(), {"movtip", "movart"}));
    EXPECT_EQ(column(d, "movart"), (std::vector<std::string>{"A1", "B2", "C3", "A1"}));
    EXPECT_EQ(column(d, "movtip"), (std::vector<std::string>{"04", "0X", "04", "0X"}));
}

TEST(Result, RefusesRowsThatDoNotSuitTheSchema) {
    Result r = lines();
    EXPECT_THROW(r.addRow({Value::text("04")}), TableError);
    EXPECT_THROW(r.addRow({Value::number(dec("1")), Value(), Value(), Value()}), TableError);
    r.addRow({Value(), Value(), Value(), Value()});  // Null suits every column
}

TEST(TextRules, ExactAndShorterText) {
    struct Case {
        const char *a, *b;
        bool exact, shorter;
    } cases[] = {
        {"A ", "A", true, true},      {"AB", "A", false, true},
        {"A", "AB", false, true},     {"ASPIRINA", "", false, true},
        {"", "", true, true},         {"abc", "ABC", false, false},
        {"AB ", "ABC", false, false}, {"\xD1U", "\xD1U  ", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textEquals(c.a, c.b), c.exact) << c.a << "|" << c.b;
        EXPECT_EQ(textEqualsShorter(c.a, c.b), c.shorter) << c.a << "|" << c.b;
    }
    EXPECT_LT(compareText("Z", "\xC1"), 0);  // bytes compare unsigned
}

TEST(Result, SelectsFromATableAndWritesAWorkTable) {
    TempDir dir;
    Table::create(dir / "STOCK.DBF", {{"codigo", FieldType::Character, 7},
                                      {"precio", FieldType::Numeric, 9, 2},
                                      {"alta", FieldType::Date, 8},
                                      {"activo", FieldType::Logical, 1},
                                      {"notas", FieldType::Memo, 10}});
    {
        Table t = Table::open(dir / "STOCK.DBF");
        const char* codes[] = {"A1", "B2", "C3"};
        for (int i = 0; i < 3; ++i) {
            Record r = t.blankRecord();
            r.setString("codigo", codes[i]);
            r.setDecimal("precio", Decimal(1000 * (i + 1) + 1, 2));
            r.setDate("alta", i == 1 ? "" : "20260105");
            r.setBool("activo", i != 2);
            t.append(r);
            t.setMemo("notas", std::string("nota ") + codes[i]);
        }
        t.goTo(2);
        t.deleteRecord();
    }
    Table t = Table::open(dir / "STOCK.DBF");
    Result r = selectFrom(t, [](const Record& rec) { return rec.getBool("activo") || true; });
    ASSERT_EQ(r.rowCount(), 2u);  // the deleted one is hidden
    EXPECT_EQ(r.at(1, "notas").asText(), "nota C3");
    t.setShowDeleted(true);
    Result some =
        selectFrom(t, [](const Record& rec) { return rec.getDecimal("precio") > Decimal(15, 0); },
                   {"precio", "codigo", "alta"});
    ASSERT_EQ(some.rowCount(), 2u);
    EXPECT_EQ(some.schema()[0].name, "PRECIO");

    writeWorkTable(r, dir / "WORKF0.DBF");
    writeWorkTable(r, dir / "WORKF0.DBF");  // replaced without asking, not appended to
    Table w = Table::open(dir / "WORKF0.DBF");
    EXPECT_EQ(w.recCount(), 2u);
    EXPECT_EQ(w.getString("codigo"), "A1     ");
    EXPECT_EQ(w.getDecimal("precio").toString(), "10.01");
    EXPECT_EQ(w.getDate("alta"), "20260105");
    EXPECT_TRUE(w.getBool("activo"));
    w.next();
    EXPECT_EQ(w.getMemo("notas"), "nota C3");
    EXPECT_FALSE(w.getBool("activo"));

    // A sum too wide for its column is refused, never cut or starred.
    Result tooWide({{"imp", FieldType::Numeric, 4, 2}});
    tooWide.addRow({Value::number(dec("99.99"))});
    EXPECT_THROW(writeWorkTable(tooWide, dir / "X.DBF"), TableError);
    // Nulls of a left join are written as blanks.
    Result withNull({{"imp", FieldType::Numeric, 6, 2}, {"nom", FieldType::Character, 3}});
    withNull.addRow({Value(), Value()});
    writeWorkTable(withNull, dir / "N.DBF");
    Table n = Table::open(dir / "N.DBF");
    EXPECT_TRUE(n.isBlank("imp"));
    EXPECT_TRUE(n.isBlank("nom"));
}

}  // namespace
}  // namespace korvex::table
