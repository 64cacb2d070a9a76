// The credit note's write-back and "Generar" over the fixture site: the
// credited ticket, the "11" voucher, stock with the carry, the account and
// the month column of the ticket's month, the insurer rows, typed lines, a
// partial credit, a missing debit row and a customer row locked elsewhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>

#include "accounts/core/tables.h"
#include "invoicing/core/credit_note_writeback.h"
#include "invoicing/core/printing/tests/recording_operator.h"
#include "invoicing/core/tables.h"
#include "invoicing/core/tests/returns_site.h"
#include "platform/extlib/testing/recording_printer.h"
#include "tests/support/child_process.h"

namespace korvex::invoicing {
namespace {

using presale::PresaleSpec;
using table::Decimal;
using table::Record;
using testing::Recorder;
using testing::ReturnsSite;
namespace products = presale::products;

// The id each fixture ticket gets. The notes written back directly use number 55 on the same
// point, so only type and number tell the two vouchers apart.
const VoucherId kTicket{"04", "B002", 123};

// A printed ticket of 20 March on customer 0001: a loose line of 5 units
// (10 a pack), 3 packs and a perfume, an insurer and a co-insurer.
void printedTicket(const ReturnsSite& site, PresaleSpec s) {
    // A fixed day in March, so that the ticket's month can be told from that of the credit note,
    // which is dated testing::kToday.
    s.date = "20260320";
    // A recorder of its own, so what the setup reports does not mix with the rows a test counts
    // later.
    Recorder log;
    const Presale p = site.write(s);
    // Turns the pre-sale into the "04" voucher without a printer, by handing over a ready-made
    // printed outcome with the wanted number.
    ASSERT_EQ(rekeyPrinted(site.context(log), p, kTicket.point,
                           PrintOutcome::printed(kTicket.number), ListCleanup::Keep)
                  .status,
              CloseStatus::Done);
}
// The on-account sale with its first line changed to loose units and with the insurers of an
// insured sale added. It gives three lines and two insurer shares.
PresaleSpec onAccount() {
    PresaleSpec s = presale::onAccount(12, 1);
    s.lines[0].loose = true;
    // Counts units here, not packs, because the line is loose.
    s.lines[0].quantity = 5;
    s.insurers = presale::insured(12, 1, true).insurers;
    return s;
}

// Reads the input back from the tables as they stand at the call, so a test that changes the site
// first sees the change, and one that changes it afterwards holds a stale input. With fromTicket
// false only the header is looked up and the lines are left for the caller to type in.
CreditNoteInput inputOf(const ReturnsSite& site, bool fromTicket = true) {
    table::Table d = table::Table::open(site.file("DIARIO"), tables::diario());
    table::Table m = table::Table::open(site.file("MOVIM"), tables::movim());
    table::Table s = table::Table::open(site.file("STOCK"), stock::tables::stock());
    CreditNoteInput in;
    auto found = fromTicket ? ticketsByNumber(d, m, kTicket.point, kTicket.number)
                            : ticketHeaders(d, kTicket.point, kTicket.number);
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value; the test for empty below keeps front() from being called on nothing.
    EXPECT_FALSE(found.empty());
    if (!found.empty())
        in.ticket = found.front();
    if (fromTicket)
        in.lines = saleLines(m, s, kTicket, kProductoNoEncontrado);
    in.linesFromTicket = fromTicket;
    for (SaleLine& l : in.lines)
        l.marked = true;
    // The date given here is the one the note's header is expected to carry, not the ticket's.
    in.shift = {"01", testing::kToday, "01"};
    return in;
}

// Enough for a write-back alone. Tests that go through issueCreditNote add loader, operator and
// port. The context keeps a pointer to the recorder, which must therefore outlive it.
CreditContext contextOf(const ReturnsSite& site, Recorder& log) {
    CreditContext c;
    c.folder = site.folder();
    c.reporter = &log;
    return c;
}

// Builds a row filter for one voucher. The column names are parameters because each table names
// the same type, point and number differently. The id is captured by value, so a braced temporary
// may be passed.
auto identity(const char* type, const char* point, const char* number, const VoucherId& id) {
    return [=](const Record& r) {
        return r.getString(type) == id.type && r.getString(point) == id.point &&
               r.getDecimal(number).toInt64() == id.number;
    };
}
void removeProduct(const ReturnsSite& site, const char* code) {
    table::Table t = table::Table::open(site.file("STOCK"), stock::tables::stock());
    t.scan([&](std::uint32_t n, const Record& r) {
        if (r.getString("CODIGO") == code) {
            t.goTo(n);
            // The row is locked before it is deleted and unlocked straight after.
            EXPECT_TRUE(t.lockRecord(n));
            t.deleteRecord();
            t.unlockRecord(n);
        }
        return true;
    });
}
Decimal column(const ReturnsSite& site, const char* field) {
    for (const Record& r : site.rows("CLIENTE"))
        if (r.getString("CLICOD") == "0001")
            return r.getDecimal(field);
    // Returned when customer 0001 has no row, so that a balance comparison fails instead of
    // reading nothing.
    return Decimal(-1, 0);
}

TEST(CreditWriteBack, AWholeTicketOnAccount) {
    ReturnsSite site;
    // 20 packs and 8 loose units. Crediting 5 loose units gives 13, and at 10 a pack that carries:
    // 21 packs and 3 units.
    site.setStock(products::kTaxedDrug, 20, 8);
    site.addShortage(products::kTaxedDrug, 9);
    site.addShortage(products::kDrug2, 9);
    printedTicket(site, onAccount());
    const CreditNoteInput in = inputOf(site);
    // Taken after the ticket was posted, so the differences below come from the credit note alone.
    const Decimal march = column(site, "CLIMAR"), december = column(site, "CLIDIC");
    Recorder log;
    // The note's number is simply passed in as 55; no printer takes part in a write-back.
    CreditResult r = writeBackCreditNote(contextOf(site, log), in, 55);
    ASSERT_EQ(r.status, CreditStatus::Written) << r.message;
    EXPECT_FALSE(r.partial);
    EXPECT_TRUE(log.rows.empty());

    // The credited ticket stays in the table with the mark "A"; exactly one row must still answer
    // to its id.
    auto ticket = site.rows("DIARIO", identity("DIATIP", "DIAPTEM", "DIANRO", kTicket));
    ASSERT_EQ(ticket.size(), 1u);
    EXPECT_EQ(ticket[0].getString("DIATEST"), "A");
    auto note = site.rows("DIARIO", identity("DIATIP", "DIAPTEM", "DIANRO", {"11", "B002", 55}));
    ASSERT_EQ(note.size(), 1u);
    EXPECT_EQ(note[0].getDate("DIAFEC"), testing::kToday);
    EXPECT_EQ(note[0].getDate("DIAFECTUR"), testing::kToday);
    EXPECT_EQ(note[0].getString("DIACAJNRO"), "01");
    // The mark belongs to the ticket only: the note's own row stays blank.
    EXPECT_EQ(note[0].getString("DIATEST"), " ");
    EXPECT_EQ(note[0].getString("DIANOM"), ticket[0].getString("DIANOM"));
    // The note carries the ticket's amounts with the sign turned, so that the two headers add up
    // to zero in each of these columns.
    for (const char* f : {"DIATEXE", "DIATGRA", "DIATIVA1", "DIACAJ01", "DIACAJ03"})
        EXPECT_EQ(note[0].getDecimal(f), -ticket[0].getDecimal(f)) << f;

    // The ticket's lines are kept too, marked and with their price set to zero.
    for (const Record& l : site.rows("MOVIM", identity("MOVTIP", "MOVPTEM", "MOVNRO", kTicket))) {
        EXPECT_EQ(l.getString("MOVEST"), "A");
        EXPECT_TRUE(l.getDecimal("MOVPUN").isZero());
    }
    auto shares = site.rows("VTAMUT", identity("VMTIPO", "VMPTEM", "VMNRO", kTicket));
    // One share for the insurer and one for the co-insurer, both annulled like the lines.
    ASSERT_EQ(shares.size(), 2u);
    for (const Record& s : shares) {
        EXPECT_EQ(s.getString("VMEST"), "A");
        EXPECT_TRUE(s.getDecimal("VMTOS").isZero());
    }
    // Stock: the carry of the loose line; FALTAS by the loose units only.
    EXPECT_EQ(site.stockOf(products::kTaxedDrug), std::make_pair(21l, 3l));
    // Three whole packs on a stock of 20, with no loose units and so no carry.
    EXPECT_EQ(site.stockOf(products::kDrug2), std::make_pair(23l, 0l));
    // The shortage of 9 falls by the 5 loose units; the one for the product sold in packs stays at
    // 9.
    EXPECT_EQ(site.shortages(products::kTaxedDrug), std::vector<std::int64_t>{4});
    EXPECT_EQ(site.shortages(products::kDrug2), std::vector<std::int64_t>{9});
    EXPECT_EQ(site.rows("CRITICO").size(), 5u);

    // The account: a credit row with the debit's month; March's column down.
    auto debit = site.rows("CTACLI", identity("CTATIP", "CTAPTEM", "CTANRO", kTicket));
    ASSERT_EQ(debit.size(), 1u);
    auto credit = site.rows("CTACLI", identity("CTATIP", "CTAPTEM", "CTANRO", {"11", "B002", 55}));
    ASSERT_EQ(credit.size(), 1u);
    EXPECT_EQ(credit[0].getString("CTAPART"), "H");
    EXPECT_EQ(credit[0].getString("CTACLI"), "0001");
    // The amount is booked in the credit column but negative, while r.total itself is positive.
    EXPECT_EQ(credit[0].getDecimal("CTAHABE"), -r.total);
    EXPECT_EQ(credit[0].getDecimal("CTAIMPTOT"), -r.total);
    EXPECT_TRUE(credit[0].getDecimal("CTADEBE").isZero());
    // The month is taken over from the debit row, not worked out from the note's date.
    EXPECT_EQ(credit[0].getString("CTAMES"), debit[0].getString("CTAMES"));
    EXPECT_GT(r.total, Decimal(0, 2));
    // The insurers' share was never on the account: the credit is the debit.
    EXPECT_EQ(credit[0].getDecimal("CTAHABE"), -debit[0].getDecimal("CTADEBE"));
    // The balance falls in the month of the sale, March; December's column must not move.
    EXPECT_EQ(column(site, "CLIMAR"), march - r.total);
    EXPECT_EQ(column(site, "CLIDIC"), december);
}

Decimal money(const char* text) {
    // The text must be a valid number, as the parse result is dereferenced without a test.
    return *Decimal::parse(text);
}

// Each credited line's amount goes to its own department's buckets, the
// insurer's share of it to the insurers'; the account row and the month
// column take the header's buckets but the insurers', to the cent.
TEST(CreditWriteBack, APartialCreditBooksEachLineInItsOwnDepartment) {
    // A case names the sale, the zero-based lines credited, and what the note's seven buckets must
    // then hold. Bucket amounts are negative, as in the header. For the first case, 1210.00 + 3 x
    // 800.00 = 3610.00 lands in the third bucket and the perfume's 950.00 stays out.
    struct Case {
        const char* name;
        std::function<PresaleSpec()> wanted;
        std::vector<std::size_t> credited;   // lines of the ticket, in line order
        std::array<const char*, 7> buckets;  // the "11" header's diacaj01..07
        const char* customer;                // nullptr: no account row
    } cases[] = {
        // 1210.00 taxed and 3 x 800.00 of medicines, 950.00 of perfumery.
        {"the medicines of a sale on account",
         [] { return presale::onAccount(12, 1); },
         {0, 1},
         {"0.00", "0.00", "-3610.00", "0.00", "0.00", "0.00", "0.00"},
         presale::customers::kRegistered},
        {"the perfumery of a sale on account",
         [] { return presale::onAccount(12, 1); },
         {2},
         {"0.00", "0.00", "0.00", "-950.00", "0.00", "0.00", "0.00"},
         presale::customers::kRegistered},
        // Card 2000.00 over 1210.00 of medicines and 790.00 of the perfume;
        // the perfume's other 1110.00 in cash.
        {"the perfume of a card and cash sale",
         [] { return presale::cardSale(12, 1); },
         {1},
         {"0.00", "-1110.00", "0.00", "0.00", "0.00", "0.00", "-790.00"},
         nullptr},
        // 2 x 1500.00 of which the insurer bears 1200.00, and 800.00, in cash.
        {"an insured line",
         [] { return presale::insured(12, 1, false); },
         {0},
         {"-1800.00", "0.00", "0.00", "0.00", "-1200.00", "0.00", "0.00"},
         presale::customers::kFinalConsumer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReturnsSite site;
        printedTicket(site, c.wanted());
        CreditNoteInput in = inputOf(site);
        // inputOf has marked each line; this sets every mark anew, so only the lines of the case
        // remain marked.
        for (std::size_t i = 0; i < in.lines.size(); ++i)
            in.lines[i].marked =
                std::find(c.credited.begin(), c.credited.end(), i) != c.credited.end();
        const int month = 3;  // the ticket's, 20 March
        // The column is derived from the ticket's month, the one the account balance is expected
        // to change in.
        const std::string col = monthColumn(month);
        // Stays empty for a case without an account, and also if the customer's row is missing,
        // which the later assertion catches.
        std::optional<Decimal> before;
        if (c.customer) {
            for (const Record& x : site.rows("CLIENTE"))
                if (x.getString("CLICOD") == c.customer)
                    before = x.getDecimal(col);
        }
        Recorder log;
        CreditResult r = writeBackCreditNote(contextOf(site, log), in, 55);
        ASSERT_EQ(r.status, CreditStatus::Written) << r.message;
        EXPECT_TRUE(r.partial);
        auto note =
            site.rows("DIARIO", identity("DIATIP", "DIAPTEM", "DIANRO", {"11", "B002", 55}));
        ASSERT_EQ(note.size(), 1u);
        static const char* kCaj[] = {"DIACAJ01", "DIACAJ02", "DIACAJ03", "DIACAJ04",
                                     "DIACAJ05", "DIACAJ06", "DIACAJ07"};
        // Adds up what the customer gets back. The buckets are negative, so subtracting them gives
        // a positive sum: for the insured line, 1800.00.
        Decimal customer = money("0.00");
        for (std::size_t i = 0; i < 7; ++i) {
            EXPECT_EQ(note[0].getDecimal(kCaj[i]), money(c.buckets[i])) << kCaj[i];
            // Index 4 is DIACAJ05, the insurers' bucket. Its 1200.00 in the insured case was not
            // the customer's money and is left out.
            if (i != 4)
                customer -= money(c.buckets[i]);
        }
        EXPECT_EQ(r.total, customer);
        auto credit =
            site.rows("CTACLI", identity("CTATIP", "CTAPTEM", "CTANRO", {"11", "B002", 55}));
        if (!c.customer) {
            EXPECT_TRUE(credit.empty());
            // Without an account there is no credit row and no month column left to compare.
            continue;
        }
        ASSERT_EQ(credit.size(), 1u);
        EXPECT_EQ(credit[0].getDecimal("CTAHABE"), -customer);
        EXPECT_EQ(credit[0].getDecimal("CTAIMPTOT"), -customer);
        EXPECT_EQ(credit[0].getDecimal("CTASAL"), -customer);
        // Fatal, since the optional is dereferenced in the loop below.
        ASSERT_TRUE(before);
        for (const Record& x : site.rows("CLIENTE")) {
            if (x.getString("CLICOD") == c.customer) {
                EXPECT_EQ(x.getDecimal(col), *before - customer);
            }
        }
    }
}

TEST(CreditWriteBack, CasesOfTicketAndLines) {
    // The hooks run at different moments: before changes the site once the ticket is printed,
    // marks changes the input after it is read, and check sees the tables after the write-back. A
    // null hook leaves things as they are, so without marks the whole ticket is credited.
    struct Case {
        const char* name;
        std::function<PresaleSpec()> wanted;
        std::function<void(const ReturnsSite&)> before;
        bool typed;
        std::function<void(CreditNoteInput&)> marks;
        std::function<void(const ReturnsSite&, const CreditResult&)> check;
    } cases[] = {
        {"lines typed by hand: no account, ticket still marked",
         [] { return presale::walkIn(12, 1); }, nullptr, true,
         [](CreditNoteInput& in) {
             // A line made from nothing but what the write-back needs: product, quantity, price
             // and pack size.
             SaleLine l;
             l.marked = true;
             l.line = 1;
             l.quantity = 2;
             l.product = products::kDrug2;
             l.price = Decimal(80000, 2);
             l.unitsPerPack = 20;
             in.lines = {l};
         },
         [](const ReturnsSite& site, const CreditResult& r) {
             EXPECT_EQ(r.status, CreditStatus::Written) << r.message;
             // Typed lines count as a partial credit, whatever they add up to.
             EXPECT_TRUE(r.partial);
             EXPECT_TRUE(site.rows("CTACLI").empty());
             // Two packs come back on the starting 20.
             EXPECT_EQ(site.stockOf(products::kDrug2).first, 22);
             auto note =
                 site.rows("DIARIO", identity("DIATIP", "DIAPTEM", "DIANRO", {"11", "B002", 55}));
             ASSERT_EQ(note.size(), 1u);
             // 2 x 800.00, untaxed, with the sign turned.
             EXPECT_EQ(note[0].getDecimal("DIATEXE"), Decimal(-160000, 2));
             // Only the sum of the first two buckets is fixed here, not how the amount is divided
             // between them.
             EXPECT_EQ(note[0].getDecimal("DIACAJ01") + note[0].getDecimal("DIACAJ02"),
                       Decimal(-160000, 2));
             // The ticket's lines stay: they were not on the credit note.
             for (const Record& l :
                  site.rows("MOVIM", identity("MOVTIP", "MOVPTEM", "MOVNRO", kTicket)))
                 EXPECT_NE(l.getString("MOVEST"), "A");
         }},
        {"some lines only", onAccount, nullptr, false,
         [](CreditNoteInput& in) { in.lines[0].marked = in.lines[2].marked = false; },
         [](const ReturnsSite& site, const CreditResult& r) {
             EXPECT_TRUE(r.partial);
             EXPECT_EQ(r.total, Decimal(3 * 80000, 2));
             auto lines = site.rows("MOVIM", identity("MOVTIP", "MOVPTEM", "MOVNRO", kTicket));
             ASSERT_EQ(lines.size(), 3u);
             EXPECT_NE(lines[0].getString("MOVEST"), "A");
             EXPECT_EQ(lines[1].getString("MOVEST"), "A");
             EXPECT_NE(lines[2].getString("MOVEST"), "A");
             // The loose line was not credited, so its product keeps the 20 packs and no loose
             // units it began with.
             EXPECT_EQ(site.stockOf(products::kTaxedDrug), std::make_pair(20l, 0l));
             EXPECT_EQ(site.stockOf(products::kDrug2).first, 23);
             auto note =
                 site.rows("DIARIO", identity("DIATIP", "DIAPTEM", "DIANRO", {"11", "B002", 55}));
             ASSERT_EQ(note.size(), 1u);
             // The seven buckets together must equal the credited amount, so that no rounding
             // difference is left over when it is divided.
             Decimal buckets(0, 2);
             for (const char* f : {"DIACAJ01", "DIACAJ02", "DIACAJ03", "DIACAJ04", "DIACAJ05",
                                   "DIACAJ06", "DIACAJ07"})
                 buckets += note[0].getDecimal(f);
             EXPECT_EQ(buckets, Decimal(-240000, 2));  // to the cent
             EXPECT_EQ(note[0].getDecimal("DIATEXE"), Decimal(-240000, 2));
         }},
        {"no debit row: the credit row has no month", onAccount,
         [](const ReturnsSite& site) {
             table::Table c = table::Table::open(site.file("CTACLI"), tables::ctacli());
             // The ticket's debit is the only account row at this point, so the first row is the
             // one to remove.
             ASSERT_TRUE(c.first());
             ASSERT_TRUE(c.lockRecord(c.recno()));
             c.deleteRecord();
         },
         false, nullptr,
         [](const ReturnsSite& site, const CreditResult& r) {
             EXPECT_EQ(r.status, CreditStatus::Written) << r.message;
             // The filter leaves out the debit deleted above, which would otherwise be able to
             // count as a second row.
             auto credit = site.rows("CTACLI", [](const Record& x) { return !x.isDeleted(); });
             ASSERT_EQ(credit.size(), 1u);
             EXPECT_EQ(credit[0].getString("CTATIP"), "11");
             // With no debit to copy the month from, the field stays blank and the credit is still
             // written.
             EXPECT_EQ(table::trim(credit[0].getString("CTAMES")), "");
         }},
        {"no insurer row", [] { return presale::onAccount(12, 1); }, nullptr, false, nullptr,
         [](const ReturnsSite& site, const CreditResult& r) {
             EXPECT_EQ(r.status, CreditStatus::Written) << r.message;
             // A sale without insurers has no share to annul, and that must not keep the note from
             // being written.
             EXPECT_TRUE(site.rows("VTAMUT").empty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReturnsSite site;
        printedTicket(site, c.wanted());
        if (c.before)
            c.before(site);
        // Read after the site was changed, so the input reflects it.
        CreditNoteInput in = inputOf(site, !c.typed);
        if (c.marks)
            c.marks(in);
        Recorder log;
        CreditResult r = writeBackCreditNote(contextOf(site, log), in, 55);
        auto ticket = site.rows("DIARIO", identity("DIATIP", "DIAPTEM", "DIANRO", kTicket));
        ASSERT_EQ(ticket.size(), 1u);
        // The header is marked in each case, even when only some lines, or typed ones, were
        // credited.
        EXPECT_EQ(ticket[0].getString("DIATEST"), "A");
        c.check(site, r);
    }
}

TEST(CreditWriteBack, ACustomerRowLockedElsewhereIsWaitedFor) {
    // First pass: the operator retries after the row is free. Second pass: the operator gives up
    // while it is still held.
    for (bool retryAfterRelease : {true, false}) {
        SCOPED_TRACE(retryAfterRelease);
        ReturnsSite site;
        printedTicket(site, onAccount());
        const CreditNoteInput in = inputOf(site);
        const Decimal march = column(site, "CLIMAR");
        // Two signals keep the processes in step: the child says when it holds the row, the parent
        // says when it may let go.
        korvex::testing::Signal locked, release;
        korvex::testing::Child other([&] {
            table::Table c = table::Table::open(site.file("CLIENTE"), accounts::tables::cliente());
            // On failure the child ends without signalling, so the parent's wait for the lock is
            // what reports it.
            if (!c.lockRecord(1))
                return 1;
            locked.notify();
            release.waitFor();
            return 0;
        });
        // The write-back must not start before the row is held, or it would go through without a
        // prompt.
        ASSERT_TRUE(locked.waitFor());
        Recorder log;
        CreditContext ctx = contextOf(site, log);
        std::vector<std::string> prompts;
        ctx.customerWait = [&](const std::string& message) {
            // The message is captured by value because the prompt runs after this function has
            // returned; the rest is captured by reference and outlives the write-back.
            return table::LockWait::withPrompt([&, message] {
                prompts.push_back(message);
                // False ends the waiting; true, below, asks for another try.
                if (!retryAfterRelease)
                    return false;
                release.notify();
                // Waits for the child to end, and with it the lock, so the very next try succeeds
                // and only one prompt is recorded.
                EXPECT_EQ(other.wait(), 0);
                return true;
            });
        };
        CreditResult r = writeBackCreditNote(ctx, in, 55);
        // Needed when the operator gave up: the child is still waiting then, and must end before
        // the site is destroyed.
        release.notify();
        other.wait();
        EXPECT_EQ(prompts, std::vector<std::string>{"INTENTANDO GRABAR...CLIENTE.DBF"});
        if (retryAfterRelease) {
            EXPECT_EQ(r.status, CreditStatus::Written) << r.message;
            EXPECT_EQ(column(site, "CLIMAR"), march - r.total);
        } else {
            // The note is already numbered at this stage, so a step that cannot be written makes
            // the result incomplete; nothing is rolled back.
            EXPECT_EQ(r.status, CreditStatus::Incomplete);
            EXPECT_EQ(column(site, "CLIMAR"), march);
            EXPECT_NE(r.message.find("INTENTANDO GRABAR...CLIENTE.DBF"), std::string::npos);
            // The message names the voucher by type, point and eight-digit number, along with the
            // table that was not written.
            EXPECT_NE(r.message.find("11 B002 00000055"), std::string::npos) << r.message;
            EXPECT_EQ(log.rows.size(), 1u);
            // The rest was written all the same.
            EXPECT_EQ(site.rows("CTACLI").size(), 2u);
        }
    }
}

TEST(CreditGenerar, NothingIsSentForATicketThatCannotBeCredited) {
    // Each change is made after the input was read. The first and last alter the tables behind a
    // stale input; the other two alter the input itself.
    struct Case {
        const char* name;
        std::function<void(const ReturnsSite&, CreditNoteInput&)> change;
        CreditStatus status;
    } cases[] = {
        {"credited meanwhile",
         [](const ReturnsSite& site, CreditNoteInput& in) {
             Recorder log;
             // Credits the same ticket as note 54 first, so the input's header no longer matches
             // what is stored.
             writeBackCreditNote(contextOf(site, log), in, 54);
         },
         CreditStatus::NotCreditable},
        {"no credit-note letter",
         [](const ReturnsSite&, CreditNoteInput& in) { in.ticket.id.point = "0000"; },
         CreditStatus::NoLetter},
        {"no marked line",
         [](const ReturnsSite&, CreditNoteInput& in) {
             for (SaleLine& l : in.lines)
                 l.marked = false;
         },
         CreditStatus::NothingMarked},
        {"a marked line's product gone from stock",
         [](const ReturnsSite& site, CreditNoteInput&) { removeProduct(site, products::kPerfume); },
         CreditStatus::ProductMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReturnsSite site;
        printedTicket(site, onAccount());
        CreditNoteInput in = inputOf(site);
        c.change(site, in);
        // Counted after the change, because the case credited meanwhile has already added a header
        // of its own.
        const std::size_t headers = site.rows("DIARIO").size();
        extlib::testing::RecordingPrinter printer;
        printing::testing::RecordingOperator op(&printer);
        Recorder log;
        CreditContext ctx = contextOf(site, log);
        ctx.loader = printer.loader();
        ctx.op = &op;
        ctx.port = "COM1";
        CreditResult r = issueCreditNote(ctx, in);
        EXPECT_EQ(r.status, c.status);
        // Not even the library is loaded: these checks come before any contact with the printer.
        EXPECT_TRUE(printer.calls().empty());
        // The operator is told exactly once.
        EXPECT_EQ(op.notices.size(), 1u);
        EXPECT_EQ(site.rows("DIARIO").size(), headers);
        if (c.status == CreditStatus::ProductMissing) {
            // The product is named by its code, both to the operator and in the log, since its
            // name can no longer be read from stock.
            EXPECT_EQ(r.message,
                      "PRODUCTO D000001 NO ENCONTRADO EN STOCK: NOTA DE CREDITO NO "
                      "GENERADA");
            ASSERT_EQ(log.rows.size(), 1u);
            EXPECT_NE(log.rows[0].message.find("D000001"), std::string::npos);
            // The check comes before the write-back, so no row was added here for the lines whose
            // products do exist.
            EXPECT_TRUE(site.rows("CRITICO").empty());
        }
    }
}

// A line whose product is gone is shown, by name "Producto No Encontrado",
// and once its mark is cleared the other lines are credited.
TEST(CreditGenerar, ALineWhoseProductIsGoneIsShownAndCanBeLeftOut) {
    ReturnsSite site;
    printedTicket(site, presale::onAccount(12, 1));
    removeProduct(site, products::kPerfume);
    CreditNoteInput in = inputOf(site);
    ASSERT_EQ(in.lines.size(), 3u);
    // The line keeps its place and its product code; only the name is replaced and inStock turned
    // off.
    EXPECT_FALSE(in.lines[2].inStock);
    EXPECT_EQ(in.lines[2].name, kProductoNoEncontrado);
    EXPECT_EQ(in.lines[2].product, products::kPerfume);
    EXPECT_TRUE(in.lines[0].inStock && in.lines[1].inStock);
    // Left marked, this line would stop the whole note with ProductMissing.
    in.lines[2].marked = false;
    extlib::testing::RecordingPrinter printer;
    printer.reply("@FACTCIERRA", {"00000078"});
    printing::testing::RecordingOperator op(&printer);
    Recorder log;
    CreditContext ctx = contextOf(site, log);
    ctx.loader = printer.loader();
    ctx.op = &op;
    ctx.port = "COM1";
    CreditResult r = issueCreditNote(ctx, in);
    ASSERT_EQ(r.status, CreditStatus::Written) << r.message;
    EXPECT_TRUE(r.partial);
    // 1210.00 + 3 x 800.00; the perfume's 950.00 is not in it.
    EXPECT_EQ(r.total, money("3610.00"));
    // The replacement name is meant for the screen and must not reach the printed note.
    for (const std::string& cmd : printer.commands())
        EXPECT_EQ(cmd.find("No Encontrado"), std::string::npos) << cmd;
}

TEST(CreditGenerar, PrintedThenWrittenBackRefusedThenNothingWritten) {
    // The same input with two printers: one numbers the close, the other refuses the first item.
    for (bool accepted : {true, false}) {
        ReturnsSite site;
        printedTicket(site, onAccount());
        CreditNoteInput in = inputOf(site);
        extlib::testing::RecordingPrinter printer;
        if (accepted)
            printer.reply("@FACTCIERRA", {"00000077"});
        else
            printer.refuse("@FACTITEM", 0, 0x0010);
        printing::testing::RecordingOperator op(&printer);
        Recorder log;
        CreditContext ctx = contextOf(site, log);
        ctx.loader = printer.loader();
        ctx.op = &op;
        ctx.port = "COM1";
        // Taken before the attempt; the refused pass must leave it exactly so.
        const auto stockBefore = site.stockOf(products::kDrug2);
        CreditResult r = issueCreditNote(ctx, in);
        auto note =
            site.rows("DIARIO", identity("DIATIP", "DIAPTEM", "DIANRO", {"11", "B002", 77}));
        auto ticket = site.rows("DIARIO", identity("DIATIP", "DIAPTEM", "DIANRO", kTicket));
        if (accepted) {
            EXPECT_EQ(r.status, CreditStatus::Written) << r.message;
            EXPECT_EQ(note.size(), 1u);
            EXPECT_EQ(ticket[0].getString("DIATEST"), "A");
        } else {
            EXPECT_EQ(r.status, CreditStatus::NotGenerated);
            EXPECT_TRUE(
                site.rows("DIARIO", identity("DIATIP", "DIAPTEM", "DIANRO", {"11", "B002", 0}))
                    .empty());
            // The ticket's header is the only one, so no note was stored under some other number
            // either.
            EXPECT_EQ(site.rows("DIARIO").size(), 1u);
            EXPECT_EQ(ticket[0].getString("DIATEST"), " ");
            EXPECT_EQ(site.stockOf(products::kDrug2), stockBefore);
            // Nothing is written to the sales tables, but the refusal itself leaves one row in the
            // log.
            EXPECT_EQ(log.rows.size(), 1u);
        }
    }
}

}  // namespace
}  // namespace korvex::invoicing
