// The stock-movement rule: returns (R1, R2 with the carry), traceable units
// (R3, R4), zeroing (R5) and the units-per-pack repair (R6), each checked on
// STOCK, on every field of the CRITICO rows and on FALTAS; and what a refused
// lock or a failed log write leaves.
#include "stock/core/movement.h"

#include <gtest/gtest.h>

#include "stock/core/tests/stock_fixture.h"

namespace korvex::stock {
namespace {

using table::LockWait;
using table::Table;
using testing::DataFolder;
using testing::KeptReports;
using testing::LogRow;
using testing::Product;
using testing::StillClock;

const std::string kCode = "  12345";  // a drug code, right-aligned in 7

// A return row as the rule writes it: voucher point "0003", number 4567.
// Rows of a loose-unit line (its carry's pack row too) put the point in front
// of the number.
LogRow returned(std::int64_t crican, std::int64_t criant, std::int64_t criact, bool loose,
                bool looseLine);
// The usual case, where the counter changed and the kind of line agree. The longer form is
// declared first because this one calls it before its definition.
LogRow returned(std::int64_t crican, std::int64_t criant, std::int64_t criact, bool loose) {
    return returned(crican, criant, criact, loose, loose);
}
// The pack gained by a carry: it changes the pack counter, so its last field is blank, but it
// belongs to a loose-unit line and so has the voucher point in its number.
LogRow carriedPack(std::int64_t criant) {
    return returned(1, criant, criant + 1, false, true);
}
LogRow returned(std::int64_t crican, std::int64_t criant, std::int64_t criact, bool loose,
                bool looseLine) {
    // Filled by position, so the values must follow the field order of LogRow. The date and time
    // are those of StillClock. Both forms of the number are 12 characters wide: the point in 4 and
    // the number right-aligned in 8, or the number in 8 and 4 blanks.
    return {"AN",
            kCode,
            std::to_string(crican),
            "20261226",
            "10:30:05",
            "99",
            std::to_string(criant),
            std::to_string(criact),
            "    ",
            "0003",
            looseLine ? "0003    4567" : "    4567    ",
            "",
            loose ? "F" : " "};
}

// One return line with the stock before it and what STOCK, CRITICO and FALTAS must hold after it.
// Cases are filled by position, so a new field has to be added to each of them.
struct ReturnCase {
    const char* name;
    ReturnPath path;
    bool loose;
    // `q` is the quantity of the line, in packs or loose units as `loose` says, and may be
    // negative; `u` is the units per pack, where 0 rules out a carry.
    std::int64_t q, u;
    std::int64_t stoact, stofra;  // before
    std::int64_t wantStoact, wantStofra;
    // In the order written. A carry gives three rows: the units returned, the units taken out for
    // the pack, and the pack.
    std::vector<LogRow> wantLog;
    // FALCAN starts at 10 and loses the signed quantity, so a line of -2 raises it to 12. A pack
    // line by a credit note leaves it at 10, while a loose line lowers it on either path.
    std::int64_t wantFalcan;  // from 10
    bool carried;
};

// Each case checks the result returned, both counters, the full log and FALTAS, so a change made
// without its row, or a row without its change, fails.
TEST(ReturnRule, ChangesStockLogsEachChangeAndLowersFaltasByPath) {
    using P = ReturnPath;
    // Carry with 4 packs and 8 loose, 3 returned, 10 per pack: 8 + 3 = 11 reaches 10, so 1 loose
    // unit stays and the packs go to 5. The carry happens at most once a line: 25 units make one
    // pack and leave 15. Reaching 10 exactly does carry. Log quantities have no sign: a line of -2
    // from 5 to 3 is logged as 2, and the direction shows in the before and after figures.
    const ReturnCase cases[] = {
        {"pack return from negative stock",
         P::Cancellation,
         false,
         2,
         10,
         -1,
         0,
         1,
         0,
         {returned(2, -1, 1, false)},
         8,
         false},
        {"pack return by a credit note leaves FALTAS",
         P::CreditNote,
         false,
         2,
         10,
         -1,
         0,
         1,
         0,
         {returned(2, -1, 1, false)},
         10,
         false},
        {"negative pack quantity lowers the stock",
         P::Cancellation,
         false,
         -2,
         10,
         5,
         0,
         3,
         0,
         {returned(2, 5, 3, false)},
         12,
         false},
        {"loose return with a carry",
         P::Cancellation,
         true,
         3,
         10,
         4,
         8,
         5,
         1,
         {returned(3, 8, 11, true), returned(10, 11, 1, true), carriedPack(4)},
         7,
         true},
        {"loose return by a credit note with a carry",
         P::CreditNote,
         true,
         5,
         10,
         0,
         8,
         1,
         3,
         {returned(5, 8, 13, true), returned(10, 13, 3, true), carriedPack(0)},
         5,
         true},
        {"loose return of two packs' worth carries once",
         P::Cancellation,
         true,
         25,
         10,
         0,
         0,
         1,
         15,
         {returned(25, 0, 25, true), returned(10, 25, 15, true), carriedPack(0)},
         -15,
         true},
        {"loose return that reaches the pack size exactly",
         P::CreditNote,
         true,
         3,
         10,
         2,
         7,
         3,
         0,
         {returned(3, 7, 10, true), returned(10, 10, 0, true), carriedPack(2)},
         7,
         true},
        {"loose return below the pack size",
         P::Cancellation,
         true,
         5,
         10,
         2,
         2,
         2,
         7,
         {returned(5, 2, 7, true)},
         5,
         false},
        {"loose return with 0 units per pack makes no pack",
         P::Cancellation,
         true,
         5,
         0,
         2,
         8,
         2,
         13,
         {returned(5, 8, 13, true)},
         5,
         false},
        {"negative loose quantity",
         P::CreditNote,
         true,
         -3,
         10,
         2,
         4,
         2,
         1,
         {returned(3, 4, 1, true)},
         13,
         false},
    };
    for (const ReturnCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, because the rule changes the tables and the log is compared
        // whole.
        DataFolder data;
        // It stands first in the table, so a rule that changed the wrong row would show here.
        data.add({"  99999", 7, 7});  // another product, untouched
        data.add({kCode, c.stoact, c.stofra, c.u});
        data.addFalta(kCode, 10);
        KeptReports reports;
        // A fixed date and time let the log rows be compared field by field.
        StillClock clock;
        MovementRule rule(data.tables(), reports, clock);
        MovementResult r =
            rule.returnLine({kCode, c.q, c.loose, c.u, "0003", 4567}, c.path, LockWait::tryOnce());
        EXPECT_EQ(r.outcome, MovementOutcome::ChangedAndLogged);
        EXPECT_EQ(r.message, "");
        EXPECT_EQ(r.carried, c.carried);
        // The rule's own count of rows must agree with what the log really holds.
        EXPECT_EQ(r.logRows, static_cast<int>(c.wantLog.size()));
        EXPECT_EQ(data.counter(kCode, "STOACT"), c.wantStoact);
        EXPECT_EQ(data.counter(kCode, "STOFRA"), c.wantStofra);
        EXPECT_EQ(data.counter("  99999", "STOACT"), 7);
        EXPECT_EQ(data.log(), c.wantLog);
        EXPECT_EQ(data.falcan(kCode), c.wantFalcan);
        // A line that goes through, with or without a carry, reports nothing.
        EXPECT_TRUE(reports.rows.empty());
    }
}

// A deleted row counts as no product, so both rounds expect the same.
TEST(ReturnRule, AMissingProductChangesNothingAndIsReported) {
    for (bool deletedRow : {false, true}) {
        DataFolder data;
        if (deletedRow)
            data.add({kCode, 3, 3, 10, "BORRADO", true});
        data.addFalta(kCode, 10);
        KeptReports reports;
        StillClock clock;
        MovementRule rule(data.tables(), reports, clock);
        for (bool loose : {false, true}) {
            MovementResult r = rule.returnLine({kCode, 2, loose, 10, "0003", 4567},
                                               ReturnPath::Cancellation, LockWait::tryOnce());
            EXPECT_EQ(r.outcome, MovementOutcome::NotChanged);
            EXPECT_EQ(r.problem, MovementProblem::ProductNotFound);
            EXPECT_NE(r.message, "");
        }
        EXPECT_TRUE(data.log().empty());
        // FALTAS stays as it was even on the cancellation path, which lowers it when the return
        // succeeds.
        EXPECT_EQ(data.falcan(kCode), 10);
        // One report for the pack line and one for the loose line.
        EXPECT_EQ(reports.rows.size(), 2u);
    }
}

// Having no row in FALTAS has its own outcome, and the movement still counts as complete with
// nothing reported.
TEST(ReturnRule, AProductOffTheShortageListIsNoProblem) {
    DataFolder data;
    data.add({kCode, 0, 0});
    KeptReports reports;
    StillClock clock;
    MovementRule rule(data.tables(), reports, clock);
    MovementResult r = rule.returnLine({kCode, 1, false, 10, "0003", 4567},
                                       ReturnPath::Cancellation, LockWait::tryOnce());
    EXPECT_EQ(r.faltas, FaltasOutcome::NoRow);
    EXPECT_TRUE(r.complete());
    EXPECT_TRUE(reports.rows.empty());
}

// Another workstation's handles on the same files.
struct Other {
    // Separate handles on the same paths. A lock taken through them refuses the rule's own handles
    // although both live in one process, which lets a single test play two workstations.
    explicit Other(DataFolder& d)
        : stock(Table::open(d.stockPath)),
          critico(Table::open(d.criticoPath)),
          faltas(Table::open(d.faltasPath)) {}
    Table stock, critico, faltas;
};

// The stock row and the log must both be obtained before anything is changed, so the refusal of
// either leaves STOCK, CRITICO and FALTAS as they were.
TEST(ReturnRule, ARefusedLockChangesNothingWritesNoRowAndSaysWhich) {
    struct Case {
        const char* name;
        bool holdRow, holdLog;
        MovementProblem want;
    } cases[] = {
        {"product row held", true, false, MovementProblem::ProductLocked},
        {"log held", false, true, MovementProblem::LogLocked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataFolder data;
        // 8 loose units and 3 returned would carry into a pack, so the check covers both counters.
        std::uint32_t recno = data.add({kCode, 4, 8, 10});
        data.addFalta(kCode, 10);
        Other other(data);
        if (c.holdRow) {
            ASSERT_TRUE(other.stock.lockRecord(recno));
        }
        if (c.holdLog) {
            ASSERT_TRUE(other.critico.lockFile());
        }
        KeptReports reports;
        StillClock clock;
        MovementRule rule(data.tables(), reports, clock);
        // A bounded wait ends by itself, so the lock held for the whole call cannot hang the test.
        MovementResult r =
            rule.returnLine({kCode, 3, true, 10, "0003", 4567}, ReturnPath::Cancellation,
                            LockWait::bounded(2, std::chrono::milliseconds(1)));
        EXPECT_EQ(r.outcome, MovementOutcome::NotChanged);
        EXPECT_EQ(r.problem, c.want);
        EXPECT_NE(r.message, "");
        EXPECT_EQ(data.counter(kCode, "STOFRA"), 8);
        EXPECT_EQ(data.counter(kCode, "STOACT"), 4);
        EXPECT_TRUE(data.log().empty());
        EXPECT_EQ(data.falcan(kCode), 10);  // nothing came back, nothing to lower
        ASSERT_EQ(reports.rows.size(), 1u);
        // The report carries the problem's enum value as its number, so renumbering
        // MovementProblem changes what is reported.
        EXPECT_EQ(reports.rows[0].number, static_cast<int>(c.want));
        // The rule let go of what it had taken.
        other.stock.unlockAll();
        // The other side gives up its own locks and takes both again. That succeeds only if the
        // rule released what it had obtained before the refusal, such as the product row when the
        // log was the one held.
        other.critico.unlockAll();
        EXPECT_TRUE(other.stock.lockRecord(recno));
        EXPECT_TRUE(other.critico.lockFile());
    }
}

// Waiting for an operator can take long, so the rule must not keep the product row while it asks.
// It lets go, asks, and starts again with both locks.
TEST(ReturnRule, ThePromptWaitsWithNoLockHeldAndARetryCompletesTheReturn) {
    DataFolder data;
    std::uint32_t recno = data.add({kCode, 4, 8, 10});
    Other other(data);
    // Only the log is held, so the product row is free to take and the refusal comes from the log.
    ASSERT_TRUE(other.critico.lockFile());
    int asked = 0;
    bool rowFreeWhileAsking = false;
    // The callback runs in the middle of returnLine and plays the other workstation; returning
    // true asks for another try.
    auto prompt = LockWait::withPrompt([&] {
        ++asked;
        // While the operator is asked, the product row is free for others.
        rowFreeWhileAsking = other.stock.lockRecord(recno);
        // The row taken as a probe must be released again, or the retry would meet this lock in
        // place of the log's.
        other.stock.unlockAll();
        other.critico.unlockFile();  // the other workstation is done
        return true;
    });
    KeptReports reports;
    StillClock clock;
    MovementRule rule(data.tables(), reports, clock);
    MovementResult r =
        rule.returnLine({kCode, 2, false, 10, "0003", 4567}, ReturnPath::CreditNote, prompt);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(rowFreeWhileAsking);
    EXPECT_EQ(r.outcome, MovementOutcome::ChangedAndLogged);
    EXPECT_EQ(data.counter(kCode, "STOACT"), 6);
    // A single row from 4 to 6 shows that the refused attempt neither changed the stock nor logged
    // anything.
    EXPECT_EQ(data.log(), std::vector<LogRow>{returned(2, 4, 6, false)});
    EXPECT_TRUE(reports.rows.empty());
}

// FALTAS is secondary to the stock change: its refused lock does not undo the return, but the
// result is no longer complete and the failure is reported.
TEST(ReturnRule, ARefusedShortageRowIsReportedAndTheReturnStands) {
    DataFolder data;
    data.add({kCode, 4, 8, 10});
    data.addFalta(kCode, 10);
    Other other(data);
    ASSERT_TRUE(other.faltas.lockRecord(1));
    KeptReports reports;
    StillClock clock;
    MovementRule rule(data.tables(), reports, clock);
    // A loose line, because by a credit note a pack line leaves FALTAS alone. 8 + 1 = 9 stays
    // under 10, so there is no carry and one log row is expected.
    MovementResult r = rule.returnLine({kCode, 1, true, 10, "0003", 4567}, ReturnPath::CreditNote,
                                       LockWait::tryOnce());
    EXPECT_EQ(r.outcome, MovementOutcome::ChangedAndLogged);
    EXPECT_EQ(r.faltas, FaltasOutcome::Locked);
    EXPECT_FALSE(r.complete());
    EXPECT_EQ(data.counter(kCode, "STOFRA"), 9);
    EXPECT_EQ(data.log().size(), 1u);
    EXPECT_EQ(data.falcan(kCode), 10);
    EXPECT_EQ(reports.rows.size(), 1u);
}

// The stock change is not taken back when its log row fails. It has an outcome of its own, and the
// report carries the figures needed to complete the log by hand.
TEST(ReturnRule, ALogRowThatCannotBeWrittenIsReportedAsMissing) {
    // A log whose before and after figures are narrower than the stock's
    // counters: the change is made, its row is refused.
    DataFolder data;
    // The handle is closed before the file under it is replaced.
    data.critico.close();
    // A copy of the definition, so narrowing it here does not affect other tests. Two characters
    // hold up to 99, and the figures 150 and 152 need three.
    table::TableDef narrow = tables::critico();
    for (auto& f : narrow.fields)
        if (f.name == "CRIANT" || f.name == "CRIACT")
            f.length = 2;
    Table::create(data.criticoPath, narrow.fields, table::CreateMode::Replace);
    data.critico = Table::open(data.criticoPath);
    data.add({kCode, 150, 0, 10});
    KeptReports reports;
    StillClock clock;
    MovementRule rule(data.tables(), reports, clock);
    MovementResult r = rule.returnLine({kCode, 2, false, 10, "0003", 4567}, ReturnPath::CreditNote,
                                       LockWait::tryOnce());
    EXPECT_EQ(r.outcome, MovementOutcome::LogRowMissing);
    EXPECT_EQ(r.problem, MovementProblem::LogWriteFailed);
    // 150 + 2: the stock keeps the units returned.
    EXPECT_EQ(data.counter(kCode, "STOACT"), 152);
    EXPECT_TRUE(data.log().empty());
    ASSERT_EQ(reports.rows.size(), 1u);
    EXPECT_NE(reports.rows[0].message.find("150"), std::string::npos);  // what to put right
}

// The point has five characters and its field holds four. This must be found before the stock is
// touched, as the log row could not be written afterwards.
TEST(ReturnRule, AVoucherPointThatDoesNotFitChangesNothing) {
    DataFolder data;
    data.add({kCode, 4, 0, 10});
    KeptReports reports;
    StillClock clock;
    MovementRule rule(data.tables(), reports, clock);
    MovementResult r = rule.returnLine({kCode, 2, false, 10, "00003", 4567}, ReturnPath::CreditNote,
                                       LockWait::tryOnce());
    EXPECT_EQ(r.outcome, MovementOutcome::NotChanged);
    EXPECT_EQ(r.problem, MovementProblem::DoesNotFit);
    EXPECT_EQ(data.counter(kCode, "STOACT"), 4);
    EXPECT_TRUE(data.log().empty());
}

// The packs are at 99999, so one more would need six digits in a field of five. The carry is given
// up as a whole: the 11 loose units stay together and neither of its two log rows is written. The
// return itself stands, so the outcome is a success with a problem attached and one report.
TEST(ReturnRule, APackThatDoesNotFitLeavesTheLooseUnitsReturned) {
    DataFolder data;
    data.add({kCode, 99999, 8, 10});
    KeptReports reports;
    StillClock clock;
    MovementRule rule(data.tables(), reports, clock);
    MovementResult r = rule.returnLine({kCode, 3, true, 10, "0003", 4567}, ReturnPath::CreditNote,
                                       LockWait::tryOnce());
    EXPECT_EQ(r.outcome, MovementOutcome::ChangedAndLogged);
    EXPECT_EQ(r.problem, MovementProblem::CarryNotMade);
    EXPECT_FALSE(r.carried);
    EXPECT_EQ(data.counter(kCode, "STOFRA"), 11);
    EXPECT_EQ(data.counter(kCode, "STOACT"), 99999);
    EXPECT_EQ(data.log(), std::vector<LogRow>{returned(3, 8, 11, true)});
    EXPECT_EQ(reports.rows.size(), 1u);
}

// Log row of a traceable unit. The quantity is fixed at 1 because the rule moves one pack at a
// time, and the last field is "C" for receipts and removals alike; the direction shows only in the
// before and after figures.
LogRow traced(std::string criant, std::string criact, std::string cripro, std::string critem,
              std::string crinro, std::string criven) {
    return {"40",   kCode,  "1",    "20261226", "10:30:05", "07", criant,
            criact, cripro, critem, crinro,     criven,     "C"};
}

// Only the pack counter moves. Loose units stay at 5 and FALTAS at 10, for receipts as well as for
// the removal.
TEST(TraceableUnitRule, InAndOutMoveOnePackWithTheirLogRow) {
    // The answer file's "0012-00045678" splits at the dash: 0012 is the point, and the number
    // loses its leading zeros and is right-aligned in 8, followed by 4 blanks. "A1" has no dash,
    // so it becomes the point and the number is 0. Manual texts are trimmed and cut, so 123456789
    // keeps its first 8 digits. Receipts carry the day's date as expiry and a removal leaves it
    // empty. A stock of 0 does not stop a removal; it goes to -1.
    struct Case {
        const char* name;
        TraceableUnit unit;
        std::int64_t stoact, want;
        LogRow row;
    } cases[] = {
        {"answer-file receipt", TraceableUnit::fromAnswerFile(kCode, "07", "0012-00045678"), 3, 4,
         traced("3", "4", "    ", "0012", "   45678    ", "20261226")},
        {"answer-file number that is no number", TraceableUnit::fromAnswerFile(kCode, "07", "A1"),
         3, 4, traced("3", "4", "    ", "A1  ", "       0    ", "20261226")},
        {"manual receipt",
         TraceableUnit::fromManualEntry(kCode, "07", "0042", "  12 ", "  123456789"), -2, -1,
         traced("-2", "-1", "0042", "12  ", "12345678    ", "20261226")},
        {"removal from 0", TraceableUnit::removal(kCode, "07"), 0, -1,
         traced("0", "-1", "    ", "    ", "            ", "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataFolder data;
        data.add({kCode, c.stoact, 5, 10});
        data.addFalta(kCode, 10);
        KeptReports reports;
        StillClock clock;
        MovementRule rule(data.tables(), reports, clock);
        MovementResult r = rule.moveTraceableUnit(c.unit, LockWait::tryOnce());
        EXPECT_EQ(r.outcome, MovementOutcome::ChangedAndLogged);
        // An assertion, because the next lines read changes[0].
        ASSERT_EQ(r.changes.size(), 1u);
        EXPECT_EQ(r.changes[0].before, c.stoact);  // stVie and stAct of the forms
        EXPECT_EQ(r.changes[0].after, c.want);
        EXPECT_EQ(data.counter(kCode, "STOACT"), c.want);
        EXPECT_EQ(data.counter(kCode, "STOFRA"), 5);
        EXPECT_EQ(data.log(), std::vector<LogRow>{c.row});
        EXPECT_EQ(data.falcan(kCode), 10);
        EXPECT_TRUE(reports.rows.empty());
    }
}

// As for returns, the row must be locked before anything is written, so a refusal leaves the
// counter and the log alone and makes one report.
TEST(TraceableUnitRule, ALockedProductRowChangesNothingAndWritesNoRow) {
    DataFolder data;
    std::uint32_t recno = data.add({kCode, 3, 0, 10});
    Other other(data);
    ASSERT_TRUE(other.stock.lockRecord(recno));
    KeptReports reports;
    StillClock clock;
    MovementRule rule(data.tables(), reports, clock);
    MovementResult r =
        rule.moveTraceableUnit(TraceableUnit::removal(kCode, "07"), LockWait::tryOnce());
    EXPECT_EQ(r.outcome, MovementOutcome::NotChanged);
    EXPECT_EQ(r.problem, MovementProblem::ProductLocked);
    EXPECT_EQ(data.counter(kCode, "STOACT"), 3);
    EXPECT_TRUE(data.log().empty());
    EXPECT_EQ(reports.rows.size(), 1u);
}

// A blank code against an empty STOCK: it must end as a product not found and must not reach the
// log.
TEST(TraceableUnitRule, AnUnknownProductWritesNoRow) {
    DataFolder data;
    KeptReports reports;
    StillClock clock;
    MovementRule rule(data.tables(), reports, clock);
    MovementResult r = rule.moveTraceableUnit(
        TraceableUnit::fromManualEntry("       ", "07", "", "1", "2"), LockWait::tryOnce());
    EXPECT_EQ(r.problem, MovementProblem::ProductNotFound);
    EXPECT_TRUE(data.log().empty());
}

// STOACT is kept in STOINI and STOFRA in STOI_E before both are set to 0, so the copy has to come
// first. A negative count is kept with its sign.
TEST(ZeroingRule, KeepsTheCountsAndZeroesLiveRowsOnly) {
    DataFolder data;
    data.add({"      1", 5, 3, 10});
    data.add({"      2", -2, 0, 10});
    data.add({"      3", 9, 9, 10, "BORRADO", true});
    KeptReports reports;
    ZeroingResult z = zeroStock(data.stock, LockWait::tryOnce(), reports);
    // Counts the live rows changed; the deleted one is neither changed nor counted as skipped.
    EXPECT_EQ(z.rows, 2u);
    EXPECT_EQ(z.skipped, 0u);
    struct Want {
        const char* code;
        std::int64_t stoini, stoi_e;
    } wants[] = {{"      1", 5, 3}, {"      2", -2, 0}};
    for (const Want& w : wants) {
        table::Record p = data.product(w.code);
        EXPECT_EQ(p.getDecimal("STOINI").toInt64(), w.stoini) << w.code;
        EXPECT_EQ(p.getDecimal("STOI_E").toInt64(), w.stoi_e) << w.code;
        EXPECT_EQ(p.getDecimal("STOACT").toInt64(), 0) << w.code;
        EXPECT_EQ(p.getDecimal("STOFRA").toInt64(), 0) << w.code;
    }
    // Deleted rows must be made visible before going to record 3, the third one added.
    data.stock.setShowDeleted(true);
    data.stock.goTo(3);
    EXPECT_EQ(data.stock.getDecimal("STOACT").toInt64(), 9);  // the deleted row stays
    // Still blank, not 0: zeroing wrote nothing at all to this row.
    EXPECT_TRUE(data.stock.isBlank("STOINI"));
    // Unlike returns and traceable units, zeroing leaves no rows in CRITICO.
    EXPECT_TRUE(data.log().empty());
}

// A held row does not stop the run: product 1 is zeroed, product 2 keeps its 4 packs, and the
// result and a report say that one was skipped.
TEST(ZeroingRule, ARowHeldElsewhereIsSkippedAndReported) {
    DataFolder data;
    data.add({"      1", 5, 3, 10});
    std::uint32_t held = data.add({"      2", 4, 0, 10});
    Other other(data);
    ASSERT_TRUE(other.stock.lockRecord(held));
    KeptReports reports;
    ZeroingResult z = zeroStock(data.stock, LockWait::tryOnce(), reports);
    EXPECT_EQ(z.rows, 1u);
    EXPECT_EQ(z.skipped, 1u);
    EXPECT_NE(z.message, "");
    EXPECT_EQ(data.counter("      2", "STOACT"), 4);
    EXPECT_EQ(reports.rows.size(), 1u);
}

// Units per pack of 0 become 1, a value already set such as 12 stays, and `rows` counts only the
// repaired ones. The stock counters do not change, so nothing goes to the log.
TEST(UnitsPerPackRepair, SetsOneWhereZeroOnly) {
    DataFolder data;
    data.add({"      1", 5, 3, 0});
    data.add({"      2", 5, 3, 12});
    KeptReports reports;
    RepairResult r = repairUnitsPerPack(data.stock, LockWait::tryOnce(), reports);
    EXPECT_EQ(r.rows, 1u);
    EXPECT_EQ(data.counter("      1", "UNIDADES"), 1);
    EXPECT_EQ(data.counter("      2", "UNIDADES"), 12);
    EXPECT_EQ(data.counter("      1", "STOACT"), 5);
    EXPECT_TRUE(data.log().empty());
}

}  // namespace
}  // namespace korvex::stock
