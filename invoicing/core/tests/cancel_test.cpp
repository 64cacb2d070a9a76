// The cancel of a pending pre-sale over the fixture site: every row it
// writes, the stock and shortage effects per line with the carry, the audit
// row, and the cancels that must write nothing at all.
#include <gtest/gtest.h>

#include <map>

#include "invoicing/core/cancel.h"
#include "invoicing/core/tables.h"
#include "invoicing/core/tests/returns_site.h"
#include "invoicing/core/unknown_documents.h"
#include "tests/support/child_process.h"

namespace korvex::invoicing {
namespace {

using presale::PresaleSpec;
using table::Decimal;
using table::Record;
using testing::Recorder;
using testing::ReturnsSite;
namespace products = presale::products;

// This is the write set the "writes nothing" checks look at. A change in a table left out of this
// list would go unnoticed by them, so a table the cancel newly writes has to be added here.
const char* const kWritten[] = {"DIARIO", "MOVIM",   "CTACLI", "VTAMUT", "VENTAR",
                                "STOCK",  "CRITICO", "FALTAS", "AUDI"};

// The bytes of every table the cancel may write.
std::map<std::string, std::vector<std::string>> bytesOf(const ReturnsSite& site) {
    // A table without rows gets no key, so a first row appearing in it alters the map just as a
    // changed byte does. Rows stay in the order site.rows gives them, so a reordering counts as a
    // difference too.
    std::map<std::string, std::vector<std::string>> out;
    for (const char* t : kWritten)
        for (const Record& r : site.rows(t))
            out[t].emplace_back(r.bytes());
    return out;
}

// The context keeps a pointer to the recorder, not a copy, so the recorder has to live until the
// cancel returns.
CancelContext contextOf(const ReturnsSite& site, Recorder& log) {
    CancelContext c;
    c.folder = site.folder();
    c.audi = site.file("AUDI");
    c.reporter = &log;
    return c;
}

// Builds a row filter for one voucher. The column names are parameters because the tables name
// their type, point and number columns differently. The capture is by value, since the filter
// outlives this call while id is only a reference. The number is compared as an integer, so
// padding in the column plays no part.
auto identity(const char* type, const char* point, const char* number, const VoucherId& id) {
    return [=](const Record& r) {
        return r.getString(type) == id.type && r.getString(point) == id.point &&
               r.getDecimal(number).toInt64() == id.number;
    };
}

// A current-account sale with an insurer, a co-insurer and a card: a loose
// line that makes a pack, a pack line, and one pack of perfumery.
PresaleSpec everyRow(std::int64_t number, int point) {
    // The sale is put together from two fixtures: onAccount supplies the lines, and just the
    // insurers are lifted out of insured, whose other parts are dropped. The 5 loose units become
    // a pack on their return only when enough loose units are already in stock, such as the 8 that
    // the first test sets.
    PresaleSpec s = presale::onAccount(number, point);
    s.lines[0].loose = true;
    s.lines[0].quantity = 5;  // VITAMINA C, 10 units a pack
    s.insurers = presale::insured(number, point, true).insurers;
    // 200000 with two decimals is 2000.00.
    s.card = presale::CardPayment{presale::kCard, Decimal(200000, 2)};
    return s;
}

// Follows one complete cancel table by table. The sale's rows are kept but move to the cancelled
// voucher type with their amounts at zero, while the goods go back to stock and the shortages
// shrink.
TEST(Cancel, EveryRowOfThePresaleStockShortagesAndTheAuditRow) {
    ReturnsSite site;
    // 20 packs and 8 loose units. The 5 units coming back make 13, past the 10 of a pack, which
    // brings on the carry that the stock movements below expect.
    site.setStock(products::kTaxedDrug, 20, 8);
    site.addShortage(products::kTaxedDrug, 10);
    // Two shortage rows for one product, to tell lowering the first of them from lowering both.
    site.addShortage(products::kDrug2, 5);
    site.addShortage(products::kDrug2, 7);  // not the product's first row
    const Presale p = site.write(everyRow(12, 1));
    Recorder log;

    CancelResult r = cancelPresale(contextOf(site, log), p);
    // The checks below read rows that a finished cancel must have left, so any other status stops
    // the test here and prints the message.
    ASSERT_EQ(r.status, CancelStatus::Done) << r.message;
    EXPECT_TRUE(r.message.empty());
    EXPECT_TRUE(log.rows.empty());

    // Point and number survive the cancel and the type becomes 04, so the rows are sought under
    // this new identity.
    const VoucherId done{"04", "0001", 12};
    auto headers = site.rows("DIARIO", identity("DIATIP", "DIAPTEM", "DIANRO", done));
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0].getString("DIATEST"), "A");
    EXPECT_EQ(headers[0].getDate("DIAFEC"), p.date);
    for (const char* f : {"DIATEXE", "DIATGRA", "DIATIVA1", "DIATIVA2", "DIATDTO", "DIAREC",
                          "DIACAJ01", "DIACAJ03", "DIACAJ05", "DIACAJ06", "DIACAJ07"})
        EXPECT_TRUE(headers[0].getDecimal(f).isZero()) << f;
    auto lines = site.rows("MOVIM", identity("MOVTIP", "MOVPTEM", "MOVNRO", done));
    ASSERT_EQ(lines.size(), 3u);
    // The loose line counts 0 whole packs and the other two keep their 3 and 1. Prices go to zero
    // but these quantities do not, so the cancelled lines still tell what was sold.
    const std::int64_t packs[] = {0, 3, 1};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i].getString("MOVEST"), "A");
        EXPECT_TRUE(lines[i].getDecimal("MOVPUN").isZero());
        EXPECT_TRUE(lines[i].getDecimal("MOVFRA").isZero());
        EXPECT_TRUE(lines[i].getDecimal("MOVIVA").isZero());
        EXPECT_EQ(lines[i].getDecimal("MOVCAN").toInt64(), packs[i]);
        EXPECT_EQ(lines[i].getString("MOVCLI"), "0001");
    }
    auto debit = site.rows("CTACLI", identity("CTATIP", "CTAPTEM", "CTANRO", done));
    ASSERT_EQ(debit.size(), 1u);
    EXPECT_EQ(debit[0].getString("CTAPART"), "A");
    for (const char* f : {"CTADEBE", "CTASAL", "CTAHABE"})
        EXPECT_TRUE(debit[0].getDecimal(f).isZero()) << f;
    auto shares = site.rows("VTAMUT", identity("VMTIPO", "VMPTEM", "VMNRO", done));
    ASSERT_EQ(shares.size(), 2u);  // the co-insurer's too
    for (const Record& s : shares) {
        EXPECT_EQ(s.getString("VMEST"), "A");
        for (const char* f : {"VMTOT", "VMTOS", "VMAFI"})
            EXPECT_TRUE(s.getDecimal(f).isZero()) << f;
    }
    auto card = site.rows("VENTAR", identity("VTCTIP", "VTCPTEM", "VTCNRO", done));
    ASSERT_EQ(card.size(), 1u);
    EXPECT_EQ(card[0].getString("VTCEST"), "A");
    EXPECT_TRUE(card[0].getDecimal("VTCTOT").isZero());
    // Nothing may remain under the old identity: a leftover line or share would stand beside the
    // rekeyed rows as a second, still pending set.
    EXPECT_TRUE(site.rows("MOVIM", identity("MOVTIP", "MOVPTEM", "MOVNRO", p.id)).empty());
    EXPECT_TRUE(site.rows("VTAMUT", identity("VMTIPO", "VMPTEM", "VMNRO", p.id)).empty());

    // 5 loose units: 8 -> 13, a pack made of 10 of them, and the packs.
    EXPECT_EQ(site.stockOf(products::kTaxedDrug), std::make_pair(21l, 3l));
    // Both products start at 20 packs, giving 20 + 3 and 20 + 1. Their lines were sold as packs,
    // so the loose count stays at 0.
    EXPECT_EQ(site.stockOf(products::kDrug2), std::make_pair(23l, 0l));
    EXPECT_EQ(site.stockOf(products::kPerfume), std::make_pair(21l, 0l));
    // One expected stock movement. The direction shows only in before and after, because the
    // quantity is positive even when the count falls, as with the 10 that go from 13 to 3.
    struct Moved {
        std::string code;
        std::int64_t qty, before, after;
        std::string mark, number;
    };
    // The loose line alone gives three rows: 5 units in (8 to 13), ten units out (13 to 3) and the
    // pack they make (20 to 21). The mark F goes with the rows that count loose units; the carried
    // pack has a blank. All three numbers begin with the point, while the pack lines hold just the
    // number, right-aligned in eight characters.
    const Moved expected[] = {
        {products::kTaxedDrug, 5, 8, 13, "F", "0001      12"},
        {products::kTaxedDrug, 10, 13, 3, "F", "0001      12"},
        {products::kTaxedDrug, 1, 20, 21, " ", "0001      12"},
        {products::kDrug2, 3, 20, 23, " ", "      12"},
        {products::kPerfume, 1, 20, 21, " ", "      12"},
    };
    auto moves = site.rows("CRITICO");
    // Has to hold before the loop, which indexes expected by the rows found.
    ASSERT_EQ(moves.size(), std::size(expected));
    for (std::size_t i = 0; i < moves.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(moves[i].getString("CRITIP"), "AN");
        EXPECT_EQ(moves[i].getString("CRICOD"), expected[i].code);
        EXPECT_EQ(moves[i].getDecimal("CRICAN").toInt64(), expected[i].qty);
        EXPECT_EQ(moves[i].getDecimal("CRIANT").toInt64(), expected[i].before);
        EXPECT_EQ(moves[i].getDecimal("CRIACT").toInt64(), expected[i].after);
        EXPECT_EQ(moves[i].getString("CRIFRAENT"), expected[i].mark);
        // Only the right side is trimmed: the leading blanks belong to the expected number.
        EXPECT_EQ(table::trimRight(moves[i].getString("CRINRO")), expected[i].number);
        EXPECT_EQ(moves[i].getString("CRIOPE").substr(0, 2), "99");
        EXPECT_EQ(moves[i].getString("CRITEM"), "0001");
    }
    // Once per line by what it returned; the carry lowers nothing, and only
    // the product's first row moves.
    EXPECT_EQ(site.shortages(products::kTaxedDrug), std::vector<std::int64_t>{5});
    EXPECT_EQ(site.shortages(products::kDrug2), (std::vector<std::int64_t>{2, 7}));

    auto audit = site.rows("AUDI");
    // One audit row for the cancel as a whole, not one per line or table.
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(audit[0].getString("AUDCOD"), "99");
    EXPECT_EQ(table::trim(audit[0].getString("AUDPRO")), "ANULPREV");
    EXPECT_EQ(audit[0].getString("AUDHOR"), "10:30:00");
    EXPECT_EQ(audit[0].getDate("AUDFEC"), testing::kToday);
    EXPECT_EQ(audit[0].getString("AUDIES"), " ");
    EXPECT_EQ(audit[0].getDecimal("AUDNRO").toInt64(), 12);
}

TEST(Cancel, APresaleTakenElsewhereMeanwhileWritesNothing) {
    struct Case {
        const char* name;
        // Returns void because the ASSERT macros used in the lambdas need a function without a
        // return value.
        std::function<void(const ReturnsSite&, const Presale&, Recorder&)> meanwhile;
    } cases[] = {
        {"printed",
         [](const ReturnsSite& s, const Presale& p, Recorder& log) {
             // Printing gives the sale another identity, so the cancel that follows holds a
             // pre-sale whose pending header no longer exists.
             CloseContext c = s.context(log);
             ASSERT_EQ(
                 rekeyPrinted(c, p, "B002", PrintOutcome::printed(345), ListCleanup::Remove).status,
                 CloseStatus::Done);
         }},
        {"cancelled",
         [](const ReturnsSite& s, const Presale& p, Recorder& log) {
             ASSERT_EQ(cancelPresale(contextOf(s, log), p).status, CancelStatus::Done);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReturnsSite site;
        const Presale p = site.write(everyRow(12, 1));
        Recorder log;
        c.meanwhile(site, p, log);
        // Read after the first action has done its own writing, so that a difference can come only
        // from the refused cancel.
        const auto before = bytesOf(site);
        // Drops whatever the first action reported; the single row counted at the end then belongs
        // to the refusal.
        log.rows.clear();

        CancelResult r = cancelPresale(contextOf(site, log), p);
        EXPECT_EQ(r.status, CancelStatus::NotPending);
        EXPECT_TRUE(r.wroteNothing());
        EXPECT_EQ(r.message, kHeaderNotFound);
        EXPECT_EQ(bytesOf(site), before);
        EXPECT_EQ(log.rows.size(), 1u);
    }
}

// The header is still pending here, so the refusal comes from the recorded document alone and has
// its own status, distinct from NotPending.
TEST(Cancel, ADocumentOfUnknownStateIsRefusedUntilSettled) {
    ReturnsSite site;
    const Presale p = site.write(everyRow(12, 1));
    UnknownDocument held;
    held.presale = p;
    held.printer = "EPU220";
    held.letter = 'B';
    held.kind = "factura_b";
    held.program = std::string(kProgramEngine);
    recordUnknown(site.folder(), held, table::LockWait::tryOnce());
    const auto before = bytesOf(site);
    Recorder log;
    CancelResult r = cancelPresale(contextOf(site, log), p);
    EXPECT_EQ(r.status, CancelStatus::Unsettled);
    EXPECT_EQ(r.message, kCancelUnknownState);
    EXPECT_EQ(bytesOf(site), before);
    EXPECT_EQ(log.rows.size(), 1u);
    // Settled as not printed: the cancel goes through.
    ASSERT_TRUE(clearUnknown(site.folder(), p.date, p.id, table::LockWait::tryOnce()));
    EXPECT_EQ(cancelPresale(contextOf(site, log), p).status, CancelStatus::Done);
}

TEST(Cancel, AHeaderLockedElsewhereWritesNothing) {
    ReturnsSite site;
    const Presale p = site.write(everyRow(12, 1));
    const auto before = bytesOf(site);
    // The two signals fix the order: the child locks and notifies, the parent cancels against the
    // held lock, then the parent lets the child finish.
    korvex::testing::Signal locked, release;
    korvex::testing::Child other([&] {
        table::Table d = table::Table::open(site.file("DIARIO"), tables::diario());
        // Record 1 is the header of the one sale written to this site. A failed lock returns
        // before notify, so the parent cannot take it for a held one.
        if (!d.lockRecord(1))
            return 1;
        locked.notify();
        release.waitFor();
        return 0;
    });
    ASSERT_TRUE(locked.waitFor());
    Recorder log;
    CancelResult r = cancelPresale(contextOf(site, log), p);
    // Comes before other.wait(), since the child stays in release.waitFor() until then and waiting
    // first would leave both processes stuck.
    release.notify();
    EXPECT_EQ(other.wait(), 0);
    EXPECT_EQ(r.status, CancelStatus::HeaderLeft);
    EXPECT_NE(r.message.find("EN USO"), std::string::npos) << r.message;
    EXPECT_EQ(bytesOf(site), before);
    EXPECT_EQ(log.rows.size(), 1u);
}

// The two sales differ in their point only, so a cancel that matched rows by type and number would
// change both.
TEST(Cancel, TheSameNumberOnAnotherPointIsUntouched) {
    ReturnsSite site;
    const Presale mine = site.write(everyRow(12, 1));
    const Presale other = site.write(everyRow(12, 2));
    auto ofOther = [&](const char* t, const char* type, const char* point, const char* number) {
        std::vector<std::string> out;
        for (const Record& r : site.rows(t, identity(type, point, number, other.id)))
            out.emplace_back(r.bytes());
        return out;
    };
    // The order of this list matters: index 1 holds the sale lines and index 3 the insurer shares,
    // as the size checks below use them.
    auto otherRows = [&] {
        return std::vector<std::vector<std::string>>{
            ofOther("DIARIO", "DIATIP", "DIAPTEM", "DIANRO"),
            ofOther("MOVIM", "MOVTIP", "MOVPTEM", "MOVNRO"),
            ofOther("CTACLI", "CTATIP", "CTAPTEM", "CTANRO"),
            ofOther("VTAMUT", "VMTIPO", "VMPTEM", "VMNRO"),
            ofOther("VENTAR", "VTCTIP", "VTCPTEM", "VTCNRO")};
    };
    const auto before = otherRows();
    // Without these sizes, a filter that found no rows would compare empty lists and pass.
    ASSERT_EQ(before[1].size(), 3u);
    ASSERT_EQ(before[3].size(), 2u);
    Recorder log;
    ASSERT_EQ(cancelPresale(contextOf(site, log), mine).status, CancelStatus::Done);
    EXPECT_EQ(otherRows(), before);
    EXPECT_EQ(site.rows("CRITICO").size(), 3u);  // one pre-sale's lines, no carry
}

TEST(Cancel, LinesBeyondAGapAndAProductGoneFromStock) {
    ReturnsSite site;
    PresaleSpec s = presale::walkIn(30, 1);
    s.lines[0].lineNumber = 1;
    s.lines[1].lineNumber = 3;  // perfumery, after a gap
    const Presale p = site.write(s);
    {  // the drug leaves the product table after the sale
        table::Table t = table::Table::open(site.file("STOCK"), stock::tables::stock());
        t.scan([&](std::uint32_t n, const Record& r) {
            if (r.getString("CODIGO") == products::kDrug) {
                // deleteRecord acts on the current record, so the table is placed on the match and
                // the record locked first. The surrounding block closes the table before the
                // cancel starts.
                t.goTo(n);
                EXPECT_TRUE(t.lockRecord(n));
                t.deleteRecord();
                t.unlockRecord(n);
            }
            return true;
        });
    }
    Recorder log;
    CancelResult r = cancelPresale(contextOf(site, log), p);
    // Incomplete is not a refusal: both lines are still cancelled and the perfumery goes back to
    // stock. Only the missing product's return is lost, and the message and the log say so.
    EXPECT_EQ(r.status, CancelStatus::Incomplete);
    EXPECT_NE(r.message.find("no encontrado"), std::string::npos) << r.message;
    auto lines = site.rows("MOVIM");
    ASSERT_EQ(lines.size(), 2u);
    for (const Record& l : lines) {
        EXPECT_EQ(l.getString("MOVTIP"), "04");
        EXPECT_EQ(l.getString("MOVEST"), "A");
    }
    auto moves = site.rows("CRITICO");
    ASSERT_EQ(moves.size(), 1u);  // the missing product moves nothing
    EXPECT_EQ(moves[0].getString("CRICOD"), products::kPerfume);
    EXPECT_EQ(site.stockOf(products::kPerfume).first, 21);
    EXPECT_FALSE(log.rows.empty());
}

// The list has one row per sale and seller, so a sale with two sellers appears twice.
TEST(Cancel, SearchListsThePendingSalesOfTheCashDateWithLines) {
    ReturnsSite site;
    PresaleSpec twoSellers = presale::walkIn(40, 1);  // sellers 01 and 02
    site.write(twoSellers);
    PresaleSpec otherDay = presale::walkIn(41, 1);
    // A sale date other than the cash date searched below; it is listed all the same, which shows
    // that the search does not go by the sale's own date.
    otherDay.date = "20261120";
    site.write(otherDay);  // stamped with the same shift: listed
    Recorder log;
    const Presale printed = site.write(presale::walkIn(42, 1));
    // Printing rekeys sale 42, so it must drop out of the list and also stay unfound when its
    // number is typed.
    rekeyPrinted(site.context(log), printed, "B002", PrintOutcome::printed(7), ListCleanup::Keep);

    table::Table d = table::Table::open(site.file("DIARIO"), tables::diario());
    table::Table m = table::Table::open(site.file("MOVIM"), tables::movim());
    const std::string point = presalePoint(1);
    // With nullopt the search lists the whole cash date; a number in its place narrows it to one
    // sale.
    std::vector<SaleRow> all = searchPending(d, m, testing::kToday, point, std::nullopt);
    std::vector<std::string> found;
    for (const SaleRow& r : all)
        found.push_back(std::to_string(r.id.number) + "/" + r.seller);
    EXPECT_EQ(found, (std::vector<std::string>{"40/01", "40/02", "41/01", "41/02"}));
    EXPECT_TRUE(searchPending(d, m, "20261225", point, std::nullopt).empty());
    // A typed number is sought under the pre-sale point the list uses: 0X
    // 0001 40 at a site with pprevta 1, and only there.
    ASSERT_EQ(point, "0001");
    std::vector<SaleRow> typed = searchPending(d, m, testing::kToday, point, 40);
    ASSERT_EQ(typed.size(), 2u);
    EXPECT_EQ(typed[0].id.point, "0001");
    EXPECT_EQ(typed[0].id.number, 40);
    EXPECT_TRUE(searchPending(d, m, testing::kToday, "0000", 40).empty());
    EXPECT_TRUE(searchPending(d, m, testing::kToday, point, 42).empty());  // printed
    // Written while d and m are already open, so the search has to see rows appended after its
    // tables were opened.
    site.write(presale::walkIn(2004, 1));
    ASSERT_FALSE(searchPending(d, m, testing::kToday, point, 2004).empty());
    // Point 0 becomes "0000". Its number 43 is found there and not under "0001", the reverse of
    // sale 40 above.
    const Presale zero = site.write(presale::walkIn(43, 0));
    ASSERT_EQ(zero.id.point, "0000");
    EXPECT_EQ(searchPending(d, m, testing::kToday, "0000", 43).size(), 2u);
    EXPECT_TRUE(searchPending(d, m, testing::kToday, point, 43).empty());
    EXPECT_GT(all[0].buckets(), Decimal(0, 2));
}

}  // namespace
}  // namespace korvex::invoicing
