// "Facturar" over real pre-sales of the fixture site, printed on the
// recording printer: the re-keying on an accepted close, and every outcome
// that must write nothing (a refusal, an unknown state, a pre-sale taken by
// another station meanwhile, a VAT class without an invoice opening).
#include <gtest/gtest.h>

#include "invoicing/core/printing/presale_view.h"
#include "invoicing/core/printing/tests/fixture_tables.h"
#include "invoicing/core/printing/tests/recording_operator.h"
#include "invoicing/core/tests/site.h"
#include "platform/table/seek_key.h"
#include "platform/table/table.h"
#include "stock/core/tables.h"

namespace korvex::invoicing::printing {
namespace {

using extlib::testing::RecordingPrinter;
using invoicing::testing::Recorder;
using invoicing::testing::Site;
using testing::RecordingOperator;
using testing::voucherBytes;

constexpr int kPprevta = 1;  // the fixture's pre-sale point digit
constexpr int kPuntov = 2;

// One sales counter with its own site, printer, operator and log, so a test or case starts from
// clean tables and empty recordings. The operator holds the printer's address, which is why the
// printer is declared before it.
struct Counter {
    Site site;
    RecordingPrinter printer;
    RecordingOperator op{&printer};
    Recorder log;

    // Lists the pending pre-sales from the vouchers and shows the one
    // numbered `number`, as the form does before "Facturar".
    ShownPresale show(std::int64_t number) {
        std::filesystem::path work = site.root() / "mimovim.dbf";
        for (const PendingRow& r : pendingList(site.folder(), ListMode::FromVouchers,
                                               invoicing::testing::kToday, kPprevta))
            if (r.number == number) {
                ShowOutcome o = showPresale(site.folder(), r, ListMode::FromVouchers, work);
                EXPECT_TRUE(o.shown);
                return *o.shown;
            }
        // ADD_FAILURE marks the test as failed but does not stop it, so an empty pre-sale is
        // returned and the caller runs on with it.
        ADD_FAILURE() << "pre-sale " << number << " not listed";
        return {};
    }
    FacturarResult facturar(const ShownPresale& s) {
        // The context is built anew for each call, but it writes to this counter's log and
        // operator, so rows and notices add up over several calls in one test.
        FacturarContext ctx{site.context(log), printer.loader(), &op};
        return printing::facturar(ctx, s, InvoiceSetup{"COM1", kPuntov, "CIUDAD", "EPU220"});
    }
};

// Follows one sale through the tables: found under 40 before the close, and under the printer's
// number after it.
TEST(Facturar, AcceptedCloseReKeysEveryRowToTheLetterPointAndTheFiscalNumber) {
    Counter run;
    run.site.write(presale::onAccount(40, kPprevta));  // class 1: invoice A
    ShownPresale s = run.show(40);
    // The printer answers with eight digits; facturar must give them back as the number 123.
    run.printer.reply("@FACTCIERRA", {"00000123"});
    FacturarResult r = run.facturar(s);
    ASSERT_EQ(r.status, FacturarStatus::Printed);
    EXPECT_EQ(r.letter, 'A');
    EXPECT_EQ(r.fiscalNumber, 123);
    ASSERT_TRUE(r.rekey);
    EXPECT_EQ(r.rekey->status, CloseStatus::Done);
    const VoucherFolder f = run.site.folder();
    // The lookup goes by the number 123 alone, so a list of exactly one text also shows that no
    // other DIARIO row has that number. A002 is the invoice letter followed by the point, 2, in
    // three digits.
    EXPECT_EQ(testing::identities(f, "DIARIO", "DIATIP", "DIAPTEM", "DIANRO", 123),
              std::vector<std::string>{"04 A002 123"});
    // The pre-sale has three MOVIM rows, and all of them must carry the new identity; a row left
    // behind would make the list shorter.
    EXPECT_EQ(testing::identities(f, "MOVIM", "MOVTIP", "MOVPTEM", "MOVNRO", 123),
              std::vector<std::string>(3, "04 A002 123"));
    EXPECT_EQ(testing::identities(f, "CTACLI", "CTATIP", "CTAPTEM", "CTANRO", 123),
              std::vector<std::string>{"04 A002 123"});
    // Nothing is left under 40, so the rows were moved to the new identity and not copied.
    EXPECT_TRUE(testing::identities(f, "MOVIM", "MOVTIP", "MOVPTEM", "MOVNRO", 40).empty());
    EXPECT_EQ(testing::tmpdiaRows(f, 40), 0);
    EXPECT_TRUE(run.log.rows.empty());
}

TEST(Facturar, EveryFailedAttemptWritesNothingAndLogsWhy) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the scripts capture nothing: each gets the
        // printer of the Counter made for its case.
        void (*script)(RecordingPrinter&);
        FacturarStatus status;
        const char* told;  // the last notice; nullptr: the port's message
        bool recorded;     // the close was sent: recorded as of unknown state
    };
    // The close divides the cases. A failure before @FACTCIERRA gives NotGenerated and no record.
    // From the close on, the paper may exist, so the result is StateUnknown and a record is kept,
    // even when the close is accepted but brings the number 0.
    const Case cases[] = {
        {"refused subtotal", [](RecordingPrinter& p) { p.refuse("@FACTSUBTOTAL", 0x0008, 0x0000); },
         FacturarStatus::NotGenerated, kFacturaNoGenerada, false},
        {"refused item", [](RecordingPrinter& p) { p.refuse("@FACTITEM", 0x0000, 0x0020, 1); },
         FacturarStatus::NotGenerated, kFacturaNoGenerada, false},
        {"port not open", [](RecordingPrinter& p) { p.openResult(-1); },
         FacturarStatus::NotGenerated, nullptr, false},
        {"refused close", [](RecordingPrinter& p) { p.refuse("@FACTCIERRA", 0x4000, 0x0020); },
         FacturarStatus::StateUnknown, kStateUnknown, true},
        {"close without a number",
         [](RecordingPrinter& p) { p.reply("@FACTCIERRA", {"00000000"}); },
         FacturarStatus::StateUnknown, kStateUnknown, true},
    };
    for (const Case& c : cases) {
        Counter run;
        run.site.write(presale::walkIn(41, kPprevta));
        ShownPresale s = run.show(41);
        // Taken after the pre-sale is written and shown, so a difference later can come only from
        // facturar. The record of an unknown document is not in these tables, so the bytes must
        // match in the recorded cases too.
        const auto before = voucherBytes(run.site.folder());
        c.script(run.printer);
        FacturarResult r = run.facturar(s);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_FALSE(r.rekey) << c.what;
        EXPECT_EQ(voucherBytes(run.site.folder()), before) << c.what;
        ASSERT_FALSE(run.op.notices.empty()) << c.what;
        if (c.told) {
            EXPECT_EQ(run.op.notices.back().text, c.told) << c.what;
        } else {
            // The port's message has no constant to compare with, so the test looks for the port's
            // name in it.
            EXPECT_NE(run.op.notices.back().text.find("COM1"), std::string::npos) << c.what;
        }
        // One row for the whole attempt, whichever step failed.
        EXPECT_EQ(run.log.rows.size(), 1u) << c.what;
        const VoucherFolder f = run.site.folder();
        std::optional<UnknownDocument> held = findUnknown(f, s.presale.date, s.presale.id);
        EXPECT_EQ(held.has_value(), c.recorded) << c.what;
        // A second printer, because the first still has its failure scripted. Its command list
        // starts empty, so a command found there can come only from the attempts below.
        RecordingPrinter fresh;
        FacturarContext ctx{run.site.context(run.log), fresh.loader(), &run.op};
        // Scripted before the blocked attempt but used by the last one, which needs a number above
        // 0 to end as Printed.
        fresh.reply("@FACTCIERRA", {"00000077"});
        // Entered by the two cases that sent the close. The others have no record to clear and go
        // straight to the new print.
        if (held) {
            EXPECT_EQ(held->letter, 'B') << c.what;
            EXPECT_EQ(held->kind, kKindInvoiceB) << c.what;
            EXPECT_EQ(held->program, kProgramKorvex) << c.what;
            EXPECT_EQ(held->printer, "EPU220") << c.what;
            // The printer may hold it: a second "Facturar" sends nothing.
            EXPECT_EQ(printing::facturar(ctx, run.show(41),
                                         InvoiceSetup{"COM1", kPuntov, "CIUDAD", "EPU220"})
                          .status,
                      FacturarStatus::Unsettled)
                << c.what;
            // Unsettled has to be decided before the first command, or paper could come out a
            // second time.
            EXPECT_TRUE(fresh.commands().empty()) << c.what;
            // "No": cleared, and then it prints as usual.
            EXPECT_TRUE(clearForReprint(ctx, run.show(41))) << c.what;
        }
        // Still pending: listed again, and a printer that answers prints it.
        EXPECT_EQ(
            printing::facturar(ctx, run.show(41), InvoiceSetup{"COM1", kPuntov, "CIUDAD", "EPU220"})
                .status,
            FacturarStatus::Printed)
            << c.what;
    }
}

TEST(Facturar, APreSaleTakenElsewhereSinceItWasShownIsNotPrinted) {
    struct Case {
        const char* what;
        void (*take)(const Site&, Recorder&, const Presale&);
    };
    const Case cases[] = {
        {"printed by the engine as a ticket",
         [](const Site& site, Recorder& log, const Presale& p) {
             // The sale gets the identity T002 with number 9, so the header is no longer found
             // under the identity the counter was shown.
             rekeyPrinted(site.context(log), p, "T002", PrintOutcome::printed(9),
                          ListCleanup::Remove);
         }},
        {"closed by Estado at another workstation",
         [](const Site& site, Recorder& log, const Presale& p) {
             closeEstado(site.context(log), p, ListMode::FromVouchers, EstadoLogin{true, true});
         }},
    };
    for (const Case& c : cases) {
        Counter run;
        run.site.write(presale::insured(42, kPprevta, false));
        ShownPresale s = run.show(42);
        // The sale is taken after it was shown: s still describes it as pending, and facturar has
        // to find out from the tables.
        c.take(run.site, run.log, s.presale);
        // Taking the sale may log rows of its own through the same recorder; they are dropped so
        // that the count of one below is facturar's.
        run.log.rows.clear();
        // Read after the sale was taken, so the other station's writes are part of the state that
        // must not change.
        const auto before = voucherBytes(run.site.folder());
        FacturarResult r = run.facturar(s);
        EXPECT_EQ(r.status, FacturarStatus::NotPending) << c.what;
        EXPECT_TRUE(run.printer.calls().empty()) << c.what;  // not even loaded
        EXPECT_EQ(run.op.texts(), std::vector<std::string>{std::string(kHeaderNotFound)}) << c.what;
        EXPECT_EQ(voucherBytes(run.site.folder()), before) << c.what;
        EXPECT_EQ(run.log.rows.size(), 1u) << c.what;
    }
}

TEST(Facturar, APreSaleWithALineWhoseProductIsGoneIsRefusedBeforeAnythingIsSent) {
    struct Case {
        const char* what;
        bool goneBeforeShowing;  // else removed between showing and "Facturar"
    };
    for (const Case c : {Case{"gone when shown", true}, Case{"gone after showing", false}}) {
        Counter run;
        run.site.write(presale::walkIn(44, kPprevta));
        // The table is local to the lambda, so STOCK is closed again before the pre-sale is shown
        // or invoiced.
        auto removePerfume = [&] {
            table::Table stock =
                table::Table::open(run.site.folder().file("STOCK"), stock::tables::stock());
            // ASSERT_TRUE returns from the lambda only. The test body goes on, with the failure
            // already noted.
            ASSERT_TRUE(stock.seek(table::SeekKey().text(presale::products::kPerfume, 7)));
            stock.deleteRecord();
        };
        if (c.goneBeforeShowing)
            removePerfume();
        // In the second case the pre-sale is built here while the product still exists. The
        // refusal must then come from a lookup made by facturar itself, not from what was shown.
        ShownPresale s = run.show(44);
        if (c.goneBeforeShowing)
            EXPECT_EQ(s.missingProducts, std::vector<std::string>{presale::products::kPerfume})
                << c.what;
        else
            removePerfume();
        const auto before = voucherBytes(run.site.folder());
        FacturarResult r = run.facturar(s);
        EXPECT_EQ(r.status, FacturarStatus::NoDocument) << c.what;
        EXPECT_TRUE(run.printer.calls().empty()) << c.what;  // not even loaded
        EXPECT_FALSE(r.rekey) << c.what;
        // Both cases must end with the same single notice, naming the product, whether the loss
        // was seen early or late.
        EXPECT_EQ(run.op.texts(),
                  std::vector<std::string>{std::string("PRODUCTO ") + presale::products::kPerfume +
                                           " NO ENCONTRADO EN STOCK: FACTURA NO GENERADA"})
            << c.what;
        EXPECT_EQ(voucherBytes(run.site.folder()), before) << c.what;
        ASSERT_EQ(run.log.rows.size(), 1u) << c.what;
        EXPECT_NE(run.log.rows[0].message.find("NO ENCONTRADO EN STOCK"), std::string::npos)
            << c.what;
    }
}

TEST(Facturar, ACustomerOfAClassWithoutAnInvoiceOpeningGetsAMessageAndNoDocument) {
    Counter run;
    // Starts from the on-account sale that prints as invoice A and changes the customer alone, so
    // the VAT class is what causes the refusal.
    presale::PresaleSpec wanted = presale::onAccount(43, kPprevta);
    wanted.customer = presale::customers::kNotEnrolled;  // VAT class 2
    run.site.write(wanted);
    ShownPresale s = run.show(43);
    // Stops here if the fixture's customer has another class, since the checks below would then be
    // testing a different rule.
    ASSERT_EQ(s.vatClass, 2);
    const auto before = voucherBytes(run.site.folder());
    FacturarResult r = run.facturar(s);
    EXPECT_EQ(r.status, FacturarStatus::NoDocument);
    // The calls include the loading of the driver, so an empty list means the refusal came before
    // the printer was touched.
    EXPECT_TRUE(run.printer.calls().empty());
    EXPECT_EQ(run.op.texts(), std::vector<std::string>{kNoOpeningForClass});
    EXPECT_EQ(voucherBytes(run.site.folder()), before);
}

}  // namespace
}  // namespace korvex::invoicing::printing
