// The IMED analysis over fixture sources: which prescriptions are exploded
// into which item rows, the duplicate test across sources and runs, the
// 19-digit affiliate, and the sources that cannot be read.
#include "accounts/core/imed.h"

#include <gtest/gtest.h>

#include "accounts/core/leading_number.h"
#include "accounts/core/tables.h"
#include "platform/table/table.h"
#include "tests/support/temp_dir.h"

namespace korvex::accounts {
namespace {

using table::Table;
using table::fields::date;
using table::fields::text;

// Barcode 1-13, product code 14-20, filler to 46, description from 47.
std::string item(const char* barras, const char* codigo, const char* descrip) {
    std::string s = std::string(barras) + codigo;
    // Barcode and code fill 20 characters when they are 13 and 7 long, and 26 dots follow. A short
    // pair such as "1" and "1" gets 44 dots instead, so the description still starts at position
    // 47.
    s.resize(46, '.');
    return s + descrip;
}

// One row of a source table. The expected listing shows where the values go: t24 gives the
// prescription number from its leading digits ("0000000000123XYZ" is 123), t71 the name, and b02
// the affiliate after its first two characters ("XX7" is 7).
struct Tx {
    const char* fecha;
    const char* b39;
    const char* t24;
    const char* t71;
    const char* t76;
    const char* b02;
    std::string i1, i2, i3;
};

// SetUp writes the sources, the GUIA table that lists their paths and an empty history. A test
// then calls run() to explode the sources into the history and listed() to read back what was
// stored.
class ImedAnalysis : public ::testing::Test {
  protected:
    void SetUp() override {
        // The first row yields items 1 and 3, since its second item starts with a blank. The
        // others probe one rule each: a b39 other than "00", a t76 that contains PAMI without
        // beginning with it, a number repeated on another day (which still counts), a date before
        // the period, and items that all start blank or are empty.
        source(
            "\\imed\\a\\trans",
            {
                {"20261210", "00", "0000000000123XYZ", "PEREZ JUAN", "  PAMI JUBILADOS",
                 "XX1234567890123456789", item("7790000000011", "0000011", "ANALGESICO"),
                 " " + item("7790000000022", "0000022", "NO VA"),
                 item("7790000000033", "0000033", "CREMA")},
                {"20261210", "01", "0000000000124", "RECHAZADA", "PAMI", "XX1", item("1", "1", "X"),
                 "", ""},
                {"20261211", "00", "0000000000125", "OTRA OBRA", "OSDE PAMI", "XX2",
                 item("1", "1", "X"), "", ""},
                {"20261212", "00", "0000000000123", "MISMO NRO", "PAMI", "XX7",
                 item("7790000000044", "0000044", "OTRO DIA"), "", ""},
                {"20261130", "00", "0000000000126", "ANTES", "PAMI", "XX3", item("1", "1", "X"), "",
                 ""},
                {"20261213", "00", "0000000000127", "SIN ITEMS", "PAMI", "XX4", " ABC", " DEF", ""},
            });
        // The first row repeats number 123 of 10 December from the other source, so it must be
        // counted as a duplicate. The second has its single item in the third place, which must
        // keep line number 3.
        source("\\imed\\b\\TRANS", {
                                       {"20261210", "00", "0000000000123", "PEREZ JUAN", "PAMI",
                                        "XX1234567890123456789",
                                        item("7790000000011", "0000011", "ANALGESICO"), "", ""},
                                       {"20261214", "00", "456", "GOMEZ ANA", "PAMI", "XX55", "",
                                        "", item("7790000000055", "0000055", "JARABE")},
                                   });
        // A table without the fields of an IMED source.
        std::filesystem::create_directories(
            mapper.mapFile("\\imed\\c\\otra", ".dbf").parent_path());
        Table::create(mapper.mapFile("\\imed\\c\\otra", ".dbf"), table::Schema{text("X", 1)});

        std::filesystem::create_directories(dir / "c" / "korvex" / "data");
        Table::create(dir / "c" / "korvex" / "data" / "GUIA.dbf", tables::guia());
        Table guia = Table::open(dir / "c" / "korvex" / "data" / "GUIA.dbf");
        // The paths cover leading blanks, a row deleted below, an extension already present, a
        // table that does not exist and one with the wrong fields. The order matters, as the test
        // expects the sources to be read in it.
        for (const char* path : {"   \\imed\\a\\trans", "\\imed\\borrada", "\\imed\\b\\TRANS.DBF",
                                 "\\imed\\nada", "\\imed\\c\\otra"}) {
            table::Record r = guia.blankRecord();
            r.setString("NCARPETA", path);
            guia.append(r);
            if (std::string(path) == "\\imed\\borrada")
                guia.deleteRecord();
        }
        Table::create(dir / "IMEDHIST.dbf", tables::imedhist());
    }
    void source(const char* path, std::initializer_list<Tx> rows) {
        const std::filesystem::path file = mapper.mapFile(path, ".dbf");
        std::filesystem::create_directories(file.parent_path());
        // The field names are those the analysis looks up. B02 is text because its 19 digits
        // follow a two-character prefix.
        Table::create(file,
                      table::Schema{date("FECHA"), text("B39", 2), text("T24", 20), text("T71", 40),
                                    text("T76", 20), text("B02", 30), text("T87_1", 100),
                                    text("T87_2", 100), text("T87_3", 100)});
        Table t = Table::open(file);
        for (const Tx& x : rows) {
            table::Record r = t.blankRecord();
            r.setDate("FECHA", x.fecha);
            r.setString("B39", x.b39);
            r.setString("T24", x.t24);
            r.setString("T71", x.t71);
            r.setString("T76", x.t76);
            r.setString("B02", x.b02);
            r.setString("T87_1", x.i1);
            r.setString("T87_2", x.i2);
            r.setString("T87_3", x.i3);
            t.append(r);
        }
    }
    ImedRun run(std::vector<std::string>* read = nullptr) {
        Table guia = Table::open(dir / "c" / "korvex" / "data" / "GUIA.dbf", tables::guia());
        // The history is opened for exclusive use and closed when run() returns, so no other
        // handle on it should be kept open across this call.
        Table hist =
            Table::open(dir / "IMEDHIST.dbf", tables::imedhist(), table::OpenMode::Exclusive);
        // The period is December 2026 in both run() and listed(), so the row of 30 November must
        // stay out. The callback receives the path of each source as it is taken up.
        return explodeImed(guia, hist, mapper, {"20261201", "20261231"}, [&](const std::string& p) {
            if (read)
                read->push_back(p);
        });
    }
    std::vector<std::string> listed() {
        Table hist = Table::open(dir / "IMEDHIST.dbf", tables::imedhist());
        table::Result r = imedListing(hist, {"20261201", "20261231"});
        std::vector<std::string> out;
        for (std::size_t i = 0; i < r.rowCount(); ++i) {
            const table::RowRef row = r.ref(i);
            // Text fields come back padded to their width, so the name and description are trimmed
            // before they are joined; otherwise the expected strings would need the padding.
            out.push_back(row.date("FECHA") + " " + row.number("RENGLON").toString() + " " +
                          row.text("BARRAS") + " " + row.text("CODIGO") + " " +
                          std::string(table::trimRight(row.text("DESCRIP"))) + " " +
                          row.number("NRECETA").toString() + " " +
                          std::string(table::trimRight(row.text("APENOM"))) + " " +
                          row.number("AFILIADO").toString());
        }
        return out;
    }
    korvex::testing::TempDir dir;
    // Must stay declared after dir, because members are initialised in declaration order and this
    // one is built from dir.path().
    os::PathMapper mapper{dir.path()};
};

TEST_F(ImedAnalysis, ExplodesTheApprovedPamiPrescriptionsOfThePeriodOnce) {
    std::vector<std::string> read;
    const ImedRun first = run(&read);
    // The paths arrive trimmed and in GUIA order. The deleted row is passed over, while the two
    // sources that cannot be read are still announced.
    EXPECT_EQ(read, (std::vector<std::string>{"\\imed\\a\\trans", "\\imed\\b\\TRANS.DBF",
                                              "\\imed\\nada", "\\imed\\c\\otra"}));
    // The count includes the two unreadable sources. The three prescriptions are 123 of 10
    // December, 123 of 12 December and 456; they give 2 + 1 + 1 = 4 rows.
    EXPECT_EQ(first.sources, 4);
    EXPECT_EQ(first.prescriptions, 3);
    EXPECT_EQ(first.rows, 4);
    EXPECT_EQ(first.duplicates, 1);  // the first prescription again in the second source
    EXPECT_EQ(listed(), (std::vector<std::string>{
                            "20261210 1 7790000000011 0000011 ANALGESICO 123 PEREZ JUAN "
                            "1234567890123456789",
                            "20261210 3 7790000000033 0000033 CREMA 123 PEREZ JUAN "
                            "1234567890123456789",
                            "20261212 1 7790000000044 0000044 OTRO DIA 123 MISMO NRO 7",
                            "20261214 3 7790000000055 0000055 JARABE 456 GOMEZ ANA 55",
                        }));
    // A source that fails is reported and does not stop the run. The reason for the second one
    // must name a field that its table lacks.
    ASSERT_EQ(first.problems.size(), 2u);
    EXPECT_EQ(first.problems[0].path, "\\imed\\nada");
    EXPECT_EQ(first.problems[1].path, "\\imed\\c\\otra");
    EXPECT_NE(first.problems[1].reason.find("FECHA"), std::string::npos);

    // A second run adds nothing; the prescription without items is still
    // absent, and so is not a duplicate.
    const ImedRun second = run();
    EXPECT_EQ(second.rows, 0);
    // The history now holds the three prescriptions, and 123 of 10 December is met in both
    // sources, which makes 3 + 1 = 4.
    EXPECT_EQ(second.duplicates, 4);
    EXPECT_EQ(listed().size(), 4u);
}

// Leading blanks are skipped, then a sign, digits and one decimal point are taken up to the first
// character that does not fit: "1.2.3" stops at the second point and gives 1.2. Text without a
// leading number gives 0, not an empty result, and 19 digits must survive without rounding.
TEST(LeadingNumber, AsTheLegacyValReadsIt) {
    struct {
        const char* text;
        const char* value;
    } cases[] = {
        {"  123abc", "123"}, {"-12.50-", "-12.50"},
        {"", "0"},           {"abc", "0"},
        {"-", "0"},          {".5", "0.5"},
        {"-.5", "-0.5"},     {"7.", "7"},
        {"1.2.3", "1.2"},    {"1234567890123456789", "1234567890123456789"},
    };
    for (const auto& c : cases) {
        std::optional<table::Decimal> d = leadingNumber(c.text);
        // Stops the test here on an empty result, since the next line dereferences it.
        ASSERT_TRUE(d) << c.text;
        EXPECT_EQ(d->toString(), c.value) << c.text;
    }
}

}  // namespace
}  // namespace korvex::accounts
