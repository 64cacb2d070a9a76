// One site's day on each model that prints several kinds of document: an
// invoice A, an invoice B and a ticket whose printer numbers coincide (the
// printer numbers each kind apart), printed one after another by the
// engine's tick through the installed driver and the simulated printer. Each
// voucher must keep an identity of its own, with its lines under it, read
// back from the tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "engine/core/engine.h"
#include "engine/core/tests/engine_site.h"
#include "engine/print/epson_procedure.h"
#include "engine/print/hasar_procedure.h"
#include "invoicing/core/unknown_documents.h"
#include "platform/extlib/fiscal_printer.h"
#include "tools/fiscalsim/simulator.h"

namespace korvex::engine::print {
namespace {

using namespace korvex::engine::testing;
namespace sim = korvex::fiscalsim;

void install(const EngineSite& site) {
    std::string command =
        "'" INSTALL_DRIVERS "' '" + site.root().string() + "' '" BUILD_DIR "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

Engine engineFor(const std::string& sigla, const EngineSite& site, RecordingUi& ui,
                 RecordingLog& log) {
    Dispatcher d = Dispatcher::standard();
    if (sigla.rfind("HAS", 0) == 0)
        addHasarProcedures(d, site.mapper(), extlib::libraryLoader(), "FUNES");
    else
        addEpsonProcedures(d, site.mapper(), extlib::libraryLoader(), {});
    return Engine(site.mapper(), ui, log, std::move(d), table::LockWait::tryOnce());
}

// The identities found in a table, with how many rows carry each.
std::map<std::string, int> byIdentity(const std::vector<Identity>& rows) {
    std::map<std::string, int> m;
    for (const Identity& i : rows)
        ++m[i.type + "/" + i.point + "/" + std::to_string(i.number)];
    return m;
}

presale::PresaleSpec twoLines(presale::PresaleSpec s) {
    s.lines.push_back(s.lines.front());
    return s;
}

TEST(OneIdentityLive, InvoiceAAndInvoiceBOfOneNumberKeepTheirOwnVouchers) {
    for (const char* sigla : {"HAS615", "HAS715", "EPU220"}) {
        SCOPED_TRACE(sigla);
        EngineSite site(sigla, 3, 1);
        os::setPaths(site.mapper());
        install(site);
        sim::Simulator printer(std::string(sigla).rfind("HAS", 0) == 0 ? sim::Family::Hasar
                                                                       : sim::Family::Epson);
        ::setenv("KORVEX_COM1", printer.start().c_str(), 1);
        // Both invoices numbered 42 by the printer; the ticket, numbered
        // apart, shares its point with the invoices B.
        printer.control("counter invoice_A 41\ncounter invoice_B 41\ncounter ticket 60");

        presale::PresaleSpec a = presale::onAccount(57, 1);  // a registered customer
        presale::PresaleSpec b = twoLines(presale::walkIn(58, 1));
        presale::PresaleSpec t = presale::walkIn(59, 1);
        t.diafac = 'T';
        RecordingUi ui;
        RecordingLog log;
        Engine engine = engineFor(sigla, site, ui, log);
        ASSERT_TRUE(engine.start().ticking);
        for (const presale::PresaleSpec& s : {a, b, t}) {
            site.write(s);
            site.trigger(s.number);
            EXPECT_EQ(engine.tick(), TickResult::Closed) << s.number;
        }
        for (const auto& told : ui.told)
            ADD_FAILURE() << "told: " << told.title << " " << told.text;
        for (const auto& r : log.rows)
            ADD_FAILURE() << "logged: " << r.procedure << " " << r.message;
        ASSERT_EQ(printer.lastNumber("invoice_A"), 42);
        ASSERT_EQ(printer.lastNumber("invoice_B"), 42);
        ASSERT_EQ(printer.lastNumber("ticket"), 61);

        std::map<std::string, int> headers = {
            {"04/A003/42", 1}, {"04/B003/42", 1}, {"04/B003/61", 1}};
        EXPECT_EQ(byIdentity(site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO")), headers);
        std::map<std::string, int> lines = {{"04/A003/42", int(a.lines.size())},
                                            {"04/B003/42", int(b.lines.size())},
                                            {"04/B003/61", int(t.lines.size())}};
        EXPECT_EQ(byIdentity(site.identities("MOVIM", "MOVTIP", "MOVPTEM", "MOVNRO")), lines);
        // The account customer's debit moved with its invoice A.
        std::map<std::string, int> debits = {{"04/A003/42", 1}};
        EXPECT_EQ(byIdentity(site.identities("CTACLI", "CTATIP", "CTAPTEM", "CTANRO")), debits);
        printer.stop();
    }
}

// The printer numbers its tickets apart from its invoices B, yet both take
// the point "B00" + puntov: a ticket numbered as an invoice B already
// re-keyed would merge with it. It is printed, but nothing is re-keyed: told,
// logged, and the pre-sale stays pending.
TEST(OneIdentityLive, ATicketWhoseIdentityAnInvoiceBHoldsIsNotReKeyed) {
    for (const char* sigla : {"HAS615", "HAS715", "EPU220"}) {
        SCOPED_TRACE(sigla);
        EngineSite site(sigla, 3, 1);
        os::setPaths(site.mapper());
        install(site);
        sim::Simulator printer(std::string(sigla).rfind("HAS", 0) == 0 ? sim::Family::Hasar
                                                                       : sim::Family::Epson);
        ::setenv("KORVEX_COM1", printer.start().c_str(), 1);
        printer.control("counter invoice_A 41\ncounter invoice_B 41\ncounter ticket 41");

        presale::PresaleSpec a = presale::onAccount(57, 1);
        presale::PresaleSpec b = presale::walkIn(58, 1);
        presale::PresaleSpec t = presale::walkIn(59, 1);
        t.diafac = 'T';
        RecordingUi ui;
        RecordingLog log;
        Engine engine = engineFor(sigla, site, ui, log);
        ASSERT_TRUE(engine.start().ticking);
        for (const presale::PresaleSpec& s : {a, b}) {
            site.write(s);
            site.trigger(s.number);
            EXPECT_EQ(engine.tick(), TickResult::Closed) << s.number;
        }
        site.write(t);
        site.trigger(t.number);
        EXPECT_EQ(engine.tick(), TickResult::NotRecorded);
        ASSERT_EQ(printer.lastNumber("ticket"), 42);

        std::string text =
            "COMPROBANTE IMPRESO (B 42) Y NO REGISTRADO: YA EXISTE 04 B003 42. NO LO VUELVA A "
            "IMPRIMIR";
        EXPECT_EQ(ui.texts(), std::vector<std::string>{text});
        ASSERT_EQ(log.rows.size(), 1u);
        EXPECT_EQ(log.rows[0].number, kErrIdentityHeld);
        EXPECT_EQ(log.rows[0].message.rfind(text, 0), 0u) << log.rows[0].message;

        std::map<std::string, int> headers = {
            {"04/A003/42", 1}, {"04/B003/42", 1}, {"0X/0001/59", 1}};
        EXPECT_EQ(byIdentity(site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO")), headers);
        std::map<std::string, int> lines = {{"04/A003/42", int(a.lines.size())},
                                            {"04/B003/42", int(b.lines.size())},
                                            {"0X/0001/59", int(t.lines.size())}};
        EXPECT_EQ(byIdentity(site.identities("MOVIM", "MOVTIP", "MOVPTEM", "MOVNRO")), lines);

        // Recorded with the number printed, so that neither program prints
        // it again: a second trigger sends nothing and says why.
        const invoicing::VoucherFolder folder{&site.mapper(), std::string(presale::kDataFolder)};
        std::optional<invoicing::UnknownDocument> held =
            invoicing::findUnknown(folder, kToday, {"0X", "0001", 59});
        ASSERT_TRUE(held);
        EXPECT_EQ(held->printedPoint, "B003");
        EXPECT_EQ(held->printedNumber, 42);
        EXPECT_EQ(held->letter, 'B');
        EXPECT_EQ(held->program, invoicing::kProgramEngine);
        EXPECT_FALSE(held->kind.empty());
        const std::size_t journal = printer.journal().size();
        ui.told.clear();
        site.trigger(t.number);
        EXPECT_EQ(engine.tick(), TickResult::Unsettled);
        EXPECT_EQ(ui.texts(), std::vector<std::string>{text});
        EXPECT_EQ(log.rows.back().number, kErrIdentityHeld);
        EXPECT_EQ(printer.journal().size(), journal);
        printer.stop();
    }
}

}  // namespace
}  // namespace korvex::engine::print
