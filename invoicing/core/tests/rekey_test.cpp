// The closes of a pending pre-sale over the fixture site: every row of the
// five voucher tables and tmpdia afterwards, the pre-sale of the same number
// on another point untouched, nothing but the identity changed, and the
// closes that must write nothing.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "invoicing/core/rekey.h"
#include "invoicing/core/tables.h"
#include "invoicing/core/tests/site.h"
#include "invoicing/core/voucher_rows.h"
#include "platform/table/table.h"

namespace korvex::invoicing {
namespace {

using presale::PresaleSpec;
using testing::Recorder;
using testing::Site;

// Names a table and the three columns that hold a voucher's identity in it, so that one loop can
// treat tables whose columns are named differently.
struct Ident {
    const char* table;
    const char* type;
    const char* point;
    const char* number;
};
const Ident kTables[] = {
    {"DIARIO", "DIATIP", "DIAPTEM", "DIANRO"}, {"MOVIM", "MOVTIP", "MOVPTEM", "MOVNRO"},
    {"CTACLI", "CTATIP", "CTAPTEM", "CTANRO"}, {"VTAMUT", "VMTIPO", "VMPTEM", "VMNRO"},
    {"VENTAR", "VTCTIP", "VTCPTEM", "VTCNRO"}, {"TMPDIA", "TIPO", "PUNTO", "NUMERO"},
};

// Every live row of a table: its identity, and the rest of its bytes with the
// identity blanked out, in record order.
struct Snapshot {
    // Both maps are keyed by table name. A table without live rows gets no key at all, so a test
    // for an emptied table must use count(), as at() would throw.
    std::map<std::string, std::vector<std::string>> ids;
    std::map<std::string, std::vector<std::string>> rest;
    // Comparing both maps covers identities and all other bytes, which is how the tests show that
    // a close wrote nothing.
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const Site& site) {
    Snapshot s;
    for (const Ident& i : kTables) {
        table::Table t = table::Table::open(site.folder().file(i.table));
        t.scan([&](std::uint32_t, const table::Record& r) {
            // An identity reads "0X 0001 123": type, point, and the number as an integer without
            // padding.
            s.ids[i.table].push_back(r.getString(i.type) + " " + r.getString(i.point) + " " +
                                     std::to_string(r.getDecimal(i.number).toInt64()));
            // The blanking is done on a copy in memory, so the stored record is not touched. What
            // is left must be equal before and after a close that changes nothing but the
            // identity.
            table::Record other = r;
            other.setBlank(i.type);
            other.setBlank(i.point);
            other.setBlank(i.number);
            s.rest[i.table].emplace_back(other.bytes());
            return true;
        });
    }
    return s;
}

// A pre-sale with rows in all five tables: a current-account customer, three
// lines, an insurer and a co-insurer, a card.
PresaleSpec full(std::int64_t number, int point) {
    // Takes the on-account pre-sale as its base and borrows the insurers of the insured one, then
    // adds a card, so that a close has rows to change in each voucher table.
    PresaleSpec s = presale::onAccount(number, point);
    s.insurers = presale::insured(number, point, true).insurers;
    s.card = presale::CardPayment{presale::kCard, table::Decimal(200000, 2)};
    return s;
}

std::vector<std::string> times(int n, const std::string& id) {
    return std::vector<std::string>(static_cast<std::size_t>(n), id);
}

// PrintedA and PrintedB both run rekeyPrinted and differ in the point's letter and the number;
// NoPrinter and Estado run the two closes that have no fiscal number.
enum class Kind { PrintedA, PrintedB, NoPrinter, Estado };

struct CloseCase {
    const char* name;
    Kind kind;
    // Used by NoPrinter and Estado alone; the printed closes pass ListCleanup::Remove whatever
    // stands here.
    ListMode mode;
    const char* target;  // identity every row of the pre-sale takes
    // Whether the pre-sale's TMPDIA row must be gone afterwards: yes for the printed closes and
    // for FromPendingList, no for FromVouchers.
    bool listRowGoes;
};

class FourCloses : public ::testing::TestWithParam<CloseCase> {};

TEST_P(FourCloses, EveryRowTakesTheTargetAndNothingElseChanges) {
    const CloseCase& c = GetParam();
    Site site;
    Presale p = site.write(full(123, 1));
    site.write(full(123, 2));  // same number, other point: must survive untouched
    const Snapshot before = snapshot(site);

    Recorder log;
    CloseContext ctx = site.context(log);
    CloseResult r;
    // The target shows what each close replaces. A printed one takes the new point and number, as
    // in "04 A002 4567"; the one without a printer keeps number 123 under point 0000; Estado keeps
    // point and number and changes the type to 0I.
    switch (c.kind) {
        case Kind::PrintedA:
            r = rekeyPrinted(ctx, p, makePoint('A', 2), PrintOutcome::printed(4567),
                             ListCleanup::Remove);
            break;
        case Kind::PrintedB:
            r = rekeyPrinted(ctx, p, makePoint('B', 2), PrintOutcome::printed(4568),
                             ListCleanup::Remove);
            break;
        case Kind::NoPrinter:
            r = closeNoPrinter(ctx, p, c.mode);
            break;
        case Kind::Estado:
            // The first flag is the accepted login and the second the user's right; the refusals
            // are tested further down.
            r = closeEstado(ctx, p, c.mode, {true, true});
            break;
    }
    EXPECT_EQ(r.status, CloseStatus::Done) << r.message;
    // A complete close has nothing to report, so no row is listed as left and nothing is logged.
    EXPECT_TRUE(r.left.empty());
    EXPECT_TRUE(log.rows.empty());

    const Snapshot after = snapshot(site);
    const std::string other = "0X 0002 123";
    const std::string t = c.target;
    EXPECT_EQ(after.ids.at("DIARIO"), (std::vector<std::string>{t, other}));
    // Rows are compared in record order: the three lines of this pre-sale were written first and
    // must still come first, which shows that they were changed in place and not added anew.
    std::vector<std::string> lines = times(3, t);
    for (const std::string& o : times(3, other))
        lines.push_back(o);
    EXPECT_EQ(after.ids.at("MOVIM"), lines);
    EXPECT_EQ(after.ids.at("CTACLI"), (std::vector<std::string>{t, other}));
    // Both insurer rows follow the voucher: the co-insurer's too.
    EXPECT_EQ(after.ids.at("VTAMUT"), (std::vector<std::string>{t, t, other, other}));
    EXPECT_EQ(after.ids.at("VENTAR"), (std::vector<std::string>{t, other}));
    // A list row that stays keeps its old identity, 0X 0001 123; it does not follow the voucher.
    if (c.listRowGoes)
        EXPECT_EQ(after.ids.at("TMPDIA"), (std::vector<std::string>{other}));
    else
        EXPECT_EQ(after.ids.at("TMPDIA"), (std::vector<std::string>{"0X 0001 123", other}));
    // Amounts, dates, buckets and the shift stamp never change.
    for (const Ident& i : kTables) {
        // TMPDIA is left out because its row may have been removed, and the lists would then
        // differ in length.
        if (std::string(i.table) != "TMPDIA") {
            EXPECT_EQ(after.rest.at(i.table), before.rest.at(i.table)) << i.table;
        }
    }

    // The rows are found under their new key, through the indexes.
    VoucherTables tables = VoucherTables::open(site.folder());
    // The same sale date and customer with the new identity, as the rows must be found by what the
    // close reported in its result.
    Presale moved{p.date, r.target, p.customer};
    PresaleRows rows = tables.rowsOf(moved);
    EXPECT_TRUE(rows.header.has_value());
    EXPECT_EQ(rows.lines.size(), 3u);
    EXPECT_EQ(rows.accounts.size(), 1u);
    EXPECT_EQ(rows.insurers.size(), 2u);
    EXPECT_EQ(rows.cards.size(), 1u);
    // Asked with the old identity, which must no longer lead to a pending header.
    EXPECT_FALSE(isStillPending(tables.diario, p));
}

INSTANTIATE_TEST_SUITE_P(
    Closes, FourCloses,
    ::testing::Values(
        CloseCase{"PrintedA", Kind::PrintedA, ListMode::FromVouchers, "04 A002 4567", true},
        CloseCase{"PrintedB", Kind::PrintedB, ListMode::FromPendingList, "04 B002 4568", true},
        CloseCase{"MatrizListN", Kind::NoPrinter, ListMode::FromPendingList, "04 0000 123", true},
        CloseCase{"MatrizListS", Kind::NoPrinter, ListMode::FromVouchers, "04 0000 123", false},
        CloseCase{"EstadoListN", Kind::Estado, ListMode::FromPendingList, "0I 0001 123", true},
        CloseCase{"EstadoListS", Kind::Estado, ListMode::FromVouchers, "0I 0001 123", false}),
    [](const ::testing::TestParamInfo<CloseCase>& i) { return std::string(i.param.name); });

TEST(Close, ThoseThatMayNotRunWriteNothing) {
    struct Case {
        const char* name;
        CloseStatus status;
        bool hasMessage;
        // A plain function pointer is enough because the lambdas below capture nothing.
        CloseResult (*run)(const CloseContext&, const Presale&);
    };
    const Case cases[] = {
        {"login refused", CloseStatus::LoginRefused, false,
         [](const CloseContext& c, const Presale& p) {
             return closeEstado(c, p, ListMode::FromPendingList, {false, true});
         }},
        {"no right 22", CloseStatus::NoRight, true,
         [](const CloseContext& c, const Presale& p) {
             return closeEstado(c, p, ListMode::FromPendingList, {true, false});
         }},
        {"close refused by the printer", CloseStatus::NotPrinted, false,
         [](const CloseContext& c, const Presale& p) {
             return rekeyPrinted(c, p, "B002", PrintOutcome::of(PrintOutcome::State::Unknown),
                                 ListCleanup::Remove);
         }},
        {"accepted without a number", CloseStatus::NotPrinted, false,
         [](const CloseContext& c, const Presale& p) {
             // Number 0 is no fiscal number: even an outcome built as printed must then end as
             // NotPrinted and write nothing.
             return rekeyPrinted(c, p, "B002", PrintOutcome::printed(0), ListCleanup::Remove);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Site site;
        Presale p = site.write(full(9, 1));
        const Snapshot before = snapshot(site);
        Recorder log;
        CloseResult r = c.run(site.context(log), p);
        EXPECT_EQ(r.status, c.status);
        // The result's own claim is checked first, then confirmed against the tables by the
        // snapshot below, which also shows that the TMPDIA row was kept.
        EXPECT_TRUE(r.wroteNothing());
        EXPECT_EQ(!r.message.empty(), c.hasMessage);
        EXPECT_EQ(snapshot(site), before);
    }
}

TEST(Close, APresaleTakenElsewhereIsNotClosedWithoutADocument) {
    Site site;
    Presale p = site.write(full(31, 1));
    {
        // The engine printed it meanwhile: its header is no longer pending.
        table::Table d = table::Table::open(site.folder().file("DIARIO"), tables::diario());
        std::optional<std::uint32_t> h = findHeader(d, p.date, p.id);
        ASSERT_TRUE(h.has_value());
        d.goTo(*h);
        // Only the header changes, directly in the table, while the lines and the other rows keep
        // type 0X. The close must therefore judge by the header. The block ends here so that this
        // handle is closed before the snapshot and the close.
        d.setString("DIATIP", "04");
    }
    const Snapshot before = snapshot(site);
    Recorder log;
    CloseResult r = closeNoPrinter(site.context(log), p, ListMode::FromPendingList);
    EXPECT_EQ(r.status, CloseStatus::NotPending);
    EXPECT_EQ(r.message, kHeaderNotFound);
    EXPECT_EQ(snapshot(site), before);
    // Refusing writes nothing to the voucher tables, yet it leaves one row in the log.
    ASSERT_EQ(log.rows.size(), 1u);
}

TEST(Close, APrintedDocumentWithoutItsHeaderIsReKeyedAllTheSameAndTheGapTold) {
    Site site;
    Presale p = site.write(full(32, 1));
    {
        table::Table d = table::Table::open(site.folder().file("DIARIO"), tables::diario());
        std::optional<std::uint32_t> h = findHeader(d, p.date, p.id);
        ASSERT_TRUE(h.has_value());
        d.goTo(*h);
        // Unlike a close without a document, a printed one has a fiscal number already given out,
        // so the remaining rows must still follow it although the header is gone.
        d.deleteRecord();
    }
    Recorder log;
    CloseResult r =
        rekeyPrinted(site.context(log), p, "B002", PrintOutcome::printed(900), ListCleanup::Remove);
    EXPECT_EQ(r.status, CloseStatus::Incomplete);
    EXPECT_TRUE(r.headerMissing);
    // A search limited to position 0 that returns 0 means that the message begins with this text;
    // more may follow it.
    EXPECT_EQ(r.message.rfind(std::string(kHeaderNotFound), 0), 0u) << r.message;
    const Snapshot after = snapshot(site);
    EXPECT_EQ(after.ids.at("MOVIM"), times(3, "04 B002 900"));
    EXPECT_EQ(after.ids.at("VTAMUT"), times(2, "04 B002 900"));
    EXPECT_EQ(after.ids.at("CTACLI"), times(1, "04 B002 900"));
    EXPECT_EQ(after.ids.at("VENTAR"), times(1, "04 B002 900"));
    // The pre-sale's list row was the only one, so its removal leaves no key for the table.
    EXPECT_EQ(after.ids.count("TMPDIA"), 0u);
    ASSERT_EQ(log.rows.size(), 1u);
    // The log gives the number padded to eight digits, 900 as 00000900, while the snapshot shows
    // it without padding.
    EXPECT_NE(log.rows[0].message.find("04 B002 00000900"), std::string::npos);
    EXPECT_NE(log.rows[0].message.find("DIARIO"), std::string::npos);
}

TEST(Close, ALockedRowIsReportedWithTheFiscalNumberAndTheRestIsReKeyed) {
    Site site;
    Presale p = site.write(full(33, 1));
    // Another workstation holds line 2 of the pre-sale.
    table::Table other = table::Table::open(site.folder().file("MOVIM"), tables::movim());
    std::vector<LineRow> lines = findLines(other, p.id);
    ASSERT_EQ(lines.size(), 3u);
    ASSERT_TRUE(other.lockRecord(lines[1].recno));

    Recorder log;
    CloseContext ctx = site.context(log);
    // A bounded wait lets the close give up on the held line by itself, without a prompt or a long
    // delay.
    ctx.wait = table::LockWait::bounded(2, std::chrono::milliseconds(1));
    CloseResult r = rekeyPrinted(ctx, p, "A002", PrintOutcome::printed(4567), ListCleanup::Remove);
    EXPECT_EQ(r.status, CloseStatus::Incomplete);
    ASSERT_EQ(r.left.size(), 1u);
    EXPECT_EQ(r.left[0].table, "MOVIM");
    EXPECT_EQ(r.left[0].line, 2);
    EXPECT_EQ(r.left[0].code, table::ErrorCode::Locked);
    ASSERT_EQ(log.rows.size(), 1u);
    EXPECT_EQ(log.rows[0].proced, "frm_preventa.Facturar");
    // The logged number is the table error's code, and the text carries the fiscal identity and
    // the line, so the row left behind can be found from the log.
    EXPECT_EQ(log.rows[0].number, static_cast<long>(table::ErrorCode::Locked));
    EXPECT_NE(log.rows[0].message.find("04 A002 00004567"), std::string::npos);
    EXPECT_NE(log.rows[0].message.find("MOVIM renglon 2"), std::string::npos);
    EXPECT_EQ(r.message, log.rows[0].message);

    const Snapshot after = snapshot(site);
    EXPECT_EQ(after.ids.at("DIARIO"), times(1, "04 A002 4567"));
    EXPECT_EQ(after.ids.at("MOVIM"),
              (std::vector<std::string>{"04 A002 4567", "0X 0001 33", "04 A002 4567"}));
    EXPECT_EQ(after.ids.at("VTAMUT"), times(2, "04 A002 4567"));
}

TEST(Close, EveryLineIsReKeyedWhateverItsNumbersAndProducts) {
    Site site;
    PresaleSpec s = presale::walkIn(40, 1);
    // Lines 1, 2 and 5, the last of a product the site no longer has: a count
    // of the lines shown (two) would reach neither line 5 nor stop at it.
    presale::Line gone;
    gone.product = "  99999";
    gone.price = table::Decimal(10000, 2);
    gone.lineNumber = 5;
    s.lines.push_back(gone);
    Presale p = site.write(s);
    Recorder log;
    CloseResult r = closeEstado(site.context(log), p, ListMode::FromPendingList, {true, true});
    EXPECT_EQ(r.status, CloseStatus::Done);
    EXPECT_EQ(snapshot(site).ids.at("MOVIM"), times(3, "0I 0001 40"));
}

TEST(Close, APresaleWrittenWithoutIndexMaintenanceIsFoundAndReKeyed) {
    Site site;
    site.write(full(50, 2));                                         // through the engine
    // The other point's pre-sale is written first and through the indexes, so these have entries
    // for number 50, but none for the pre-sale being closed. A lookup that trusted them alone
    // would miss it.
    Presale p = site.write(full(50, 1), /*maintainIndexes=*/false);  // behind the indexes
    {
        // The block closes these tables before the close opens its own.
        VoucherTables t = VoucherTables::open(site.folder());
        PresaleRows rows = t.rowsOf(p);
        EXPECT_TRUE(rows.header.has_value());
        EXPECT_EQ(rows.lines.size(), 3u);
        EXPECT_EQ(rows.accounts.size(), 1u);
        EXPECT_EQ(rows.insurers.size(), 2u);
        EXPECT_EQ(rows.cards.size(), 1u);
    }
    Recorder log;
    CloseResult r =
        rekeyPrinted(site.context(log), p, "B002", PrintOutcome::printed(777), ListCleanup::Remove);
    EXPECT_EQ(r.status, CloseStatus::Done) << r.message;
    const Snapshot after = snapshot(site);
    // The order is the reverse of the other tests, as the pre-sale of point 0002 was written
    // first.
    EXPECT_EQ(after.ids.at("DIARIO"), (std::vector<std::string>{"0X 0002 50", "04 B002 777"}));
    EXPECT_EQ(after.ids.at("VTAMUT"),
              (std::vector<std::string>{"0X 0002 50", "0X 0002 50", "04 B002 777", "04 B002 777"}));
    EXPECT_EQ(after.ids.at("TMPDIA"), (std::vector<std::string>{"0X 0002 50"}));
}

TEST(Close, ATableThatDoesNotOpen) {
    Site site;
    Presale p = site.write(full(60, 1));
    // The file is moved after the pre-sale was written, so the card row exists and its table alone
    // cannot be opened.
    std::filesystem::rename(site.folder().file("VENTAR"), site.root() / "VENTAR.away");
    // Gives type and point of the first header, "0X0001" before any close, which is enough to tell
    // whether the header was re-keyed.
    auto headerIds = [&] {
        table::Table d = table::Table::open(site.folder().file("DIARIO"));
        d.first();
        return d.getString("DIATIP") + d.getString("DIAPTEM");
    };
    Recorder log;
    // Without a fiscal document nothing is written: the caller's error
    // boundary tells and logs the error.
    EXPECT_THROW(closeEstado(site.context(log), p, ListMode::FromPendingList, {true, true}),
                 table::TableError);
    // The error must come before the first write: the header, whose own table opens well, still
    // has its old identity.
    EXPECT_EQ(headerIds(), "0X0001");

    // The printed document's rows follow it where they can; the card row's
    // table is reported as left.
    CloseResult r =
        rekeyPrinted(site.context(log), p, "B002", PrintOutcome::printed(61), ListCleanup::Remove);
    EXPECT_EQ(r.status, CloseStatus::Incomplete);
    EXPECT_EQ(headerIds(), "04B002");
    // The one table that could not be opened gives a single entry, with the code of the failed
    // open in place of a lock error.
    ASSERT_EQ(r.left.size(), 1u);
    EXPECT_EQ(r.left[0].table, "VENTAR");
    EXPECT_EQ(r.left[0].code, table::ErrorCode::NotFound);
    ASSERT_EQ(log.rows.size(), 1u);
    EXPECT_NE(log.rows[0].message.find("04 B002 00000061"), std::string::npos);
}

}  // namespace
}  // namespace korvex::invoicing
