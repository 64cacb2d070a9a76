// Traceable units: the answer-file reader over each line end and damaged
// record, a unit received from an answer record and taken out again, the
// refusals that write nothing, and two processes taking one unit out.
#include <gtest/gtest.h>

#include "purchasing/core/answer_file.h"
#include "purchasing/core/tables.h"
#include "purchasing/core/traceable_units.h"
#include "stock/core/tests/stock_fixture.h"
#include "tests/support/child_process.h"

namespace korvex::purchasing {
namespace {

using stock::testing::DataFolder;
using table::Table;

// Reduces each record to three fields joined by bars, for example "0001-00012345|S1|OBS". They are
// the first, eighth and eleventh of the line, so a field that slips out of place shows at once.
std::vector<std::string> firstFields(const AnswerRead& r) {
    std::vector<std::string> out;
    for (const AnswerRecord& rec : r.records)
        out.push_back(rec.fields[kNrofact] + "|" + rec.fields[kSerie] + "|" + rec.fields[kObserv]);
    return out;
}

// A comma ends a field, so text after the last comma is dropped; that is how a remark without its
// comma comes out empty. With an extra comma in front, everything moves one place: the number is
// now second, the lot L1 lands where the serial belongs and 20 where the remark belongs, giving
// "|L1|20". OBS becomes a twelfth field and is ignored.
TEST(Leotxt, ReadsEveryLineEndAndSkipsWhatItCannotTake) {
    const std::string rec1 =
        "0001-00012345,R1,779,EMISOR,2013-06-15,07790000000019,L1,S1,10,20,OBS,";
    const std::string rec2 =
        "0001-00012346,R2,779,EMISOR,2013-06-15,07790000000019,L1,S2,10,20,OBS,";
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> expected;
        // Skipped records do not appear in the expected list but are counted here by reason. An
        // over-wide serial of 27 characters loses its whole record and counts in tooWide, while an
        // over-wide remark is cut to 25 characters and its record is kept and not counted. A CR LF
        // pair must not count as a blank record between its two bytes.
        std::size_t blank, tooWide;
    } cases[] = {
        {"CR LF",
         rec1 + "\r\n" + rec2 + "\r\n",
         {"0001-00012345|S1|OBS", "0001-00012346|S2|OBS"},
         0,
         0},
        {"CR alone",
         rec1 + "\r" + rec2 + "\r",
         {"0001-00012345|S1|OBS", "0001-00012346|S2|OBS"},
         0,
         0},
        {"LF alone",
         rec1 + "\n" + rec2 + "\n",
         {"0001-00012345|S1|OBS", "0001-00012346|S2|OBS"},
         0,
         0},
        {"no final line end",
         rec1 + "\r\n" + rec2,
         {"0001-00012345|S1|OBS", "0001-00012346|S2|OBS"},
         0,
         0},
        {"a leading comma ends an empty first field", "," + rec1 + "\r\n", {"|L1|20"}, 0, 0},
        {"control bytes and blanks dropped",
         "\x01"
         "0001-000\x01"
         "12345,R1,,,,,L 1,S 1,,,OBS,\r\n",
         {"0001-00012345|S1|OBS"},
         0,
         0},
        {"a remark without its comma is lost",
         "0001-00012345,,,,,,,S1,,,OBS\r\n",
         {"0001-00012345|S1|"},
         0,
         0},
        {"twelve fields: the twelfth ignored", rec1 + "EXTRA,\r\n", {"0001-00012345|S1|OBS"}, 0, 0},
        {"a blank record skipped",
         ",,,,,,,,,,,\r\n" + rec1 + "\r\n\r\n",
         {"0001-00012345|S1|OBS"},
         1,
         0},
        {"an over-wide serial skips its record",
         "0001-00012345,,,,,,,S12345678901234567890123456,,,,\r\n" + rec2 + "\r\n",
         {"0001-00012346|S2|OBS"},
         0,
         1},
        {"an over-wide remark is cut",
         "0001-00012345,,,,,,,S1,,,OBSERVACION-DE-MAS-DE-25-LETRAS,\r\n",
         {"0001-00012345|S1|OBSERVACION-DE-MAS-DE-25-"},
         0,
         0},
        {"an empty file", "", {}, 0, 0},
    };
    for (const Case& c : cases) {
        // Adds the case's name to any failure in this round, including the comparisons that print
        // no message of their own.
        SCOPED_TRACE(c.what);
        const AnswerRead r = leotxt(c.bytes);
        EXPECT_EQ(firstFields(r), c.expected);
        EXPECT_EQ(r.blank, c.blank);
        EXPECT_EQ(r.tooWide, c.tooWide);
    }
}

// Reading stops at the first character that is not a digit, so "12AB" gives 12 and "AB12" gives 0.
// The width limits the value and not the length of the text: 123456789 needs nine digits and gives
// no value, while 000012345678 has twelve characters but fits in eight once its leading zeros are
// gone.
TEST(NumericValue, ReadsTheDigitsAfterLeadingBlanks) {
    EXPECT_EQ(numericValue("  001234", 8), 1234);
    EXPECT_EQ(numericValue("12AB", 8), 12);
    EXPECT_EQ(numericValue("AB12", 8), 0);
    EXPECT_EQ(numericValue("", 8), 0);
    EXPECT_EQ(numericValue("123456789", 8), std::nullopt);
    EXPECT_EQ(numericValue("000012345678", 8), 12345678);
}

// Puts an empty PRMALOTE table beside the stock tables and adds two products with 5 packs each.
// Every expected counter below starts from that 5.
class Units : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::filesystem::path p = data.dir.path() / "PRMALOTE.dbf";
        Table::create(p, tables::prmalote());
        prmalote.emplace(Table::open(p, tables::prmalote()));
        for (auto [codigo, barcode] :
             {std::pair{"0000001", "7790000000019"}, std::pair{"0000002", "1234567890123"}}) {
            const std::uint32_t n = data.add({codigo, 5});
            // The add call returns the new record's number; the table must be placed on that
            // record before the barcode is set, or the value would go to whichever record was
            // current.
            data.stock.goTo(n);
            data.stock.setString("CODBARRA", barcode);
        }
    }
    // A complete answer record in which only the barcode and the serial vary. The barcode comes
    // with a leading zero, 07790000000019, while the product holds 7790000000019, so a match needs
    // that zero dropped. The leading blanks in the kIdtras field are there on purpose: it must
    // still be stored as 1234.
    AnswerRecord record(const std::string& gtin, const std::string& serie) {
        AnswerRecord r;
        r.fields[kNrofact] = "0001-00012345";
        r.fields[kGlnorig] = "7790000000001";
        r.fields[kFechtra] = "2013-06-15 10:00";
        r.fields[kGtin] = gtin;
        r.fields[kLote] = "L1";
        r.fields[kSerie] = serie;
        r.fields[kIdtras] = "  001234";
        r.fields[kIdvali] = "99";
        return r;
    }
    // Works in two steps. The record is first turned into a unit, which finds the product and can
    // refuse; only a unit that came through is handed to receiveUnit, together with the tables. A
    // refusal from the first step therefore returns before receiveUnit is ever called.
    UnitResult receive(const AnswerRecord& r,
                       const table::LockWait& wait = table::LockWait::tryOnce()) {
        AnswerUnit a = answerUnit(data.stock, r);
        if (!a.unit)
            return {a.refused, {}};
        TraceTables t{data.stock, data.critico, *prmalote};
        return receiveUnit(
            t, reports, *a.unit,
            stock::TraceableUnit::fromAnswerFile(a.unit->codigo, "07", r.fields[kNrofact]), wait,
            clock);
    }
    std::uint32_t units() { return prmalote->recCount(); }

    DataFolder data;
    // Held as an optional because the table can only be opened once SetUp has created its file.
    std::optional<Table> prmalote;
    stock::testing::KeptReports reports;
    stock::testing::StillClock clock;
};

// Follows one pack through both movements: the stock goes from 5 to 6 when the unit is received
// and back to 5 when it is taken out, with one log entry for each step.
TEST_F(Units, AReceivedUnitTakenOutLeavesTheStockWhereItWas) {
    ASSERT_EQ(receive(record("07790000000019", "SER1")).outcome, UnitOutcome::Received);
    EXPECT_EQ(data.counter("0000001", "STOACT"), 6);
    ASSERT_TRUE(prmalote->first());
    EXPECT_EQ(table::trimRight(prmalote->getString("NUM_SERIE")), "SER1");
    // The voucher number "0001-00012345" is split at the dash: the point stays text with its
    // zeros, and the number is stored as 12345.
    EXPECT_EQ(prmalote->getDecimal("CPBT_COMPR"), table::Decimal::fromInt(12345));
    EXPECT_EQ(prmalote->getString("TEMP_COMPR"), "0001");
    EXPECT_EQ(prmalote->getDecimal("VALI_ORIGE"), table::Decimal::fromInt(1234));
    EXPECT_EQ(prmalote->getDecimal("VALI_COMPR"), table::Decimal::fromInt(99));
    EXPECT_EQ(prmalote->getDecimal("GLN_COMPR"), table::Decimal::fromInt(7790000000001));
    EXPECT_EQ(prmalote->getDecimal("CAN_STOCK"), table::Decimal::fromInt(1));
    // The date and time come from the fixture's fixed clock, which is why they can be compared
    // exactly.
    EXPECT_EQ(prmalote->getDate("FEC_ALTA"), "20261226");
    EXPECT_EQ(prmalote->getString("HORA_ALTA"), "10:30:05");

    TraceTables t{data.stock, data.critico, *prmalote};
    EXPECT_EQ(
        takeOut(t, reports, "0000001", "SER1", "07", table::LockWait::tryOnce(), clock).outcome,
        TakeOutOutcome::TakenOut);
    EXPECT_EQ(data.counter("0000001", "STOACT"), 5);
    ASSERT_TRUE(prmalote->first());
    // Taking a unit out keeps its row and sets the quantity to zero. The row is what lets a later
    // attempt to receive the same serial be recognised.
    EXPECT_TRUE(prmalote->getDecimal("CAN_STOCK").isZero());
    const auto log = data.log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].criant + ">" + log[0].criact, "5>6");
    EXPECT_EQ(log[1].criant + ">" + log[1].criact, "6>5");
    // Only trailing blanks are trimmed, so the three leading ones count: the number is
    // right-aligned in eight places.
    EXPECT_EQ(table::trimRight(log[0].crinro), "   12345");
    EXPECT_EQ(
        takeOut(t, reports, "0000001", "SER1", "07", table::LockWait::tryOnce(), clock).outcome,
        TakeOutOutcome::NotIdentified);
    // Taken out, it is still recorded: it cannot come in again.
    EXPECT_EQ(receive(record("07790000000019", "SER1")).outcome, UnitOutcome::Duplicate);
}

// One unit is received first, which sets the state that must not change: one PRMALOTE row, a stock
// of 6 and one log entry. The totals are checked after all the refusals, so a write by any of them
// would show.
TEST_F(Units, RefusalsWriteNothing) {
    ASSERT_EQ(receive(record("07790000000019", "SER1")).outcome, UnitOutcome::Received);
    struct Case {
        const char* what;
        AnswerRecord r;
        UnitOutcome expected;
    } cases[] = {
        {"the same unit again", record("07790000000019", "SER1"), UnitOutcome::Duplicate},
        {"no product has the barcode", record("07790000000026", "SER2"), UnitOutcome::NoProduct},
        // 779000000001 is a prefix of 7790000000019: only the exact barcode counts.
        {"a shorter barcode is another product's", record("0779000000001", "SER3"),
         UnitOutcome::NoProduct},
        {"a blank serial", record("07790000000019", ""), UnitOutcome::BlankSerial},
    };
    for (const Case& c : cases)
        EXPECT_EQ(receive(c.r).outcome, c.expected) << c.what;
    // Fourteen digits in the kIdvali field are more than its column takes. The barcode and serial
    // are good, so nothing else can cause the refusal.
    AnswerRecord wide = record("07790000000019", "SER4");
    wide.fields[kIdvali] = "12345678901234";
    EXPECT_EQ(receive(wide).outcome, UnitOutcome::DoesNotFit);
    EXPECT_EQ(units(), 1u);
    EXPECT_EQ(data.counter("0000001", "STOACT"), 6);
    EXPECT_EQ(data.log().size(), 1u);
}

// The parent holds the product's stock record, so the pack cannot be counted in. The child must
// report PackNotMoved, and no unit row may remain, since it would record a pack that the stock
// never gained.
TEST_F(Units, AProductLockedElsewhereGivenUpWritesNothing) {
    Table other = Table::open(data.stockPath, stock::tables::stock());
    other.setOrder("STO1");
    ASSERT_TRUE(other.seek("0000001"));
    ASSERT_TRUE(other.lockRecord());
    korvex::testing::Child child([&] {
        const UnitResult r = receive(record("07790000000019", "SER1"));
        return r.outcome == UnitOutcome::PackNotMoved ? 0 : 1;
    });
    EXPECT_EQ(child.wait(), 0);
    other.unlockAll();
    EXPECT_EQ(units(), 0u);
    EXPECT_EQ(data.counter("0000001", "STOACT"), 5);
    EXPECT_TRUE(data.log().empty());
}

// Both processes ask for the same serial at the same time. Whichever gets there second must look
// at the unit again under the lock and find it gone; going by an earlier look, it would bring the
// stock down to 4.
TEST_F(Units, OneUnitTakenOutTwiceAtOnceMovesOnePack) {
    ASSERT_EQ(receive(record("07790000000019", "SER1")).outcome, UnitOutcome::Received);
    korvex::testing::Signal go;
    auto station = [&] {
        if (!go.waitFor())
            return 2;
        // Each child opens its own tables, so the two meet only through the files and their locks,
        // as separate stations would.
        Table stock = Table::open(data.stockPath, stock::tables::stock());
        Table critico = Table::open(data.criticoPath, stock::tables::critico());
        Table units = Table::open(prmalote->path(), tables::prmalote());
        TraceTables t{stock, critico, units};
        stock::testing::KeptReports kept;
        const TakeOutResult r =
            takeOut(t, kept, "0000001", "SER1", "07", table::LockWait::untilGranted(), clock);
        return r.outcome == TakeOutOutcome::TakenOut        ? 10
               : r.outcome == TakeOutOutcome::NotIdentified ? 11
                                                            : 1;
    };
    korvex::testing::Child a(station), b(station);
    go.notify();
    go.notify();
    const int ra = a.wait(), rb = b.wait();
    // The exit codes are chosen so that their sum settles the matter: of 1, 2, 10 and 11, only 10
    // + 11 gives 21. It does not matter which child wins; two successes would give 20 and two
    // refusals 22.
    EXPECT_EQ(ra + rb, 21) << ra << " " << rb;
    EXPECT_EQ(data.counter("0000001", "STOACT"), 5);
    EXPECT_EQ(data.log().size(), 2u);
}

}  // namespace
}  // namespace korvex::purchasing

namespace korvex::purchasing {
namespace {

// The rows differ from a listed one in a single respect each, so a wrong filter shows up as an
// extra letter. B is appended before A and yet listed after it, so the result does not follow the
// order of the table. G falls on the last day of the range and is included.
TEST_F(Units, TheSerialSearchListsOneProductsUnitsInStockWithinTheDates) {
    auto add = [&](const char* codigo, const char* serie, const char* alta, int can) {
        table::Record r = prmalote->blankRecord();
        r.setString("COD_ALFA", codigo);
        r.setString("NUM_SERIE", serie);
        r.setDate("FEC_ALTA", alta);
        r.setInt("CAN_STOCK", can);
        prmalote->append(r);
    };
    add("000001", "B", "20130610", 1);
    add("000001", "A", "20130610", 1);
    add("000001", "A", "20130610", 1);   // recorded twice: listed once
    add("000001", "C", "20130531", 1);   // before the range
    add("000001", "D", "20130701", 1);   // after it
    add("000001", "E", "20130601", 0);   // taken out
    add("0000011", "F", "20130615", 1);  // a code that only begins with the chosen one
    add("000001", "G", "20130630", 1);
    // The code is passed with trailing blanks, as a padded field would give it. They must not
    // prevent the match, and trimming them must not turn the search into one by prefix, which
    // would let in 0000011.
    const table::Result r = unitsInStock(*prmalote, "000001  ", "20130601", "20130630");
    std::vector<std::string> series;
    for (std::size_t i = 0; i < r.rowCount(); ++i)
        series.push_back(std::string(table::trimRight(r.ref(i).text("NUM_SERIE"))));
    EXPECT_EQ(series, (std::vector<std::string>{"A", "B", "G"}));
    EXPECT_EQ(r.schema().front().name, "CAN_STOCK");
    // An empty code lists nothing instead of every product's units, and so does a range whose
    // start is after its end.
    EXPECT_TRUE(unitsInStock(*prmalote, "", "20130601", "20130630").empty());
    EXPECT_TRUE(unitsInStock(*prmalote, "000001", "20130630", "20130601").empty());
}

}  // namespace
}  // namespace korvex::purchasing
