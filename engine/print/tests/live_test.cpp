// Each Epson model end to end: a pre-sale written as the counter writes it,
// the engine's tick (trigger, loading, dispatch to the Epson procedure,
// write-back), the real epsonlink installed into the site, and the simulated
// printer on a pseudo-terminal. The journal holds the document and, for an
// insured sale, the insurer document carrying the document's number; the
// pre-sale's rows carry that number afterwards.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/engine.h"
#include "engine/core/tests/engine_site.h"
#include "engine/print/epson_procedure.h"
#include "platform/extlib/fiscal_printer.h"
#include "tools/fiscalsim/simulator.h"

namespace korvex::engine::print {
namespace {

using namespace korvex::engine::testing;
namespace sim = korvex::fiscalsim;

// One row ties a printer model and a sale to the evidence expected from them: what the journal
// says, which simulator counter moved and which point the rows end up with.
struct Case {
    const char* sigla;
    const char* what;
    presale::PresaleSpec wanted;
    const char* kind;     // journal kind
    const char* letter;   // journal letter ("" for tickets)
    const char* counter;  // the simulator's counter
    const char* point;    // the point re-keyed to (puntov 3)
    // False demands that no insurer document was printed at all; it does not merely skip the
    // check.
    bool insurerDocument;
};

// The fixture's plan rows hold the plan code as "00A" after the insurer.
presale::PresaleSpec insuredSale(const char* customer = nullptr) {
    // 57 is also the number that the tests trigger and the number under which the sale stays
    // pending. A null customer keeps whatever presale::insured filled in.
    presale::PresaleSpec s = presale::insured(57, 1, false);
    s.insurers[0].plan = "00A";
    if (customer)
        s.customer = customer;
    return s;
}
// Works on its own copy and changes the sale alone, not the printer. An EPU220 sent down this path
// prints a ticket but is still re-keyed to B003, while the EPU220T row expects T003.
presale::PresaleSpec asTicket(presale::PresaleSpec s) {
    s.diafac = 'T';
    return s;
}

// Returns the first matching entry in journal order, so it suits a simulator that printed one
// document of the kind. An absent kind gives an empty string, which the tests also use to show
// that nothing of that kind was printed.
std::string journalLine(const sim::Simulator& printer, const std::string& kind) {
    for (const std::string& l : printer.journal())
        if (l.find("\"kind\":\"" + kind + "\"") != std::string::npos)
            return l;
    return "";
}

TEST(EpsonLive, EachModelPrintsAndTheNumberIsReKeyed) {
    using namespace presale;
    const Case cases[] = {
        {"EPU220", "invoice A", insuredSale(customers::kRegistered), "invoice", "A", "invoice_A",
         "A003", true},
        {"EP2000", "TM-2000 invoice B", insuredSale(customers::kNotResponsible), "invoice", "B",
         "invoice_B", "B003", true},
        {"EPU220", "TM-U220 invoice B", insuredSale(), "invoice", "B", "invoice_B", "B003", true},
        {"EPU220", "TM-U220 ticket branch", asTicket(walkIn(57, 1)), "ticket", "", "ticket", "B003",
         false},
        {"EPU220T", "ticket", onAccount(57, 1), "ticket", "", "ticket", "T003", false},
        {"EPU220A", "TM-U220A invoice", insuredSale(), "invoice", "B", "invoice_B", "B003", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Site, simulator and recorders are built anew for each row, so no counter, journal or
        // table carries over from the model before.
        EngineSite site(c.sigla, 3, 1);
        os::setPaths(site.mapper());
        // The single quotes keep a path with spaces as one shell argument. Only standard output is
        // dropped, so the installer's errors still reach the test log.
        std::string install =
            "'" INSTALL_DRIVERS "' '" + site.root().string() + "' '" BUILD_DIR "' > /dev/null";
        ASSERT_EQ(std::system(install.c_str()), 0);
        sim::Simulator printer(sim::Family::Epson);
        // The device is known only once the simulator has started. The final 1 in setenv matters
        // from the second row on, because it replaces the path left by the previous simulator.
        std::string device = printer.start();
        ::setenv("KORVEX_COM1", device.c_str(), 1);

        site.write(c.wanted);
        // The trigger comes after the write, so the tick finds the rows of the pre-sale it names.
        site.trigger(57);
        RecordingUi ui;
        RecordingLog log;
        Dispatcher d = Dispatcher::standard();
        addEpsonProcedures(d, site.mapper(), extlib::libraryLoader(), {});
        // The dispatcher is moved in, so all procedures must be added before this line. The
        // recorders are declared earlier and therefore outlive the engine.
        Engine engine(site.mapper(), ui, log, std::move(d), table::LockWait::tryOnce());
        ASSERT_TRUE(engine.start().ticking);
        EXPECT_EQ(engine.tick(), TickResult::Closed);
        // Reporting each entry as its own failure shows the text that was told or logged, where a
        // bare check for emptiness would show only that something was.
        for (const auto& t : ui.told)
            ADD_FAILURE() << "told: " << t.title << " " << t.text;
        for (const auto& r : log.rows)
            ADD_FAILURE() << "logged: " << r.procedure << " " << r.message;

        // The number is read from the simulator rather than assumed, then looked for in the
        // journal, the tables and the engine's result. The check above zero stops the test if the
        // expected counter never moved.
        long number = printer.lastNumber(c.counter);
        ASSERT_GT(number, 0);
        std::string doc = journalLine(printer, c.kind);
        EXPECT_NE(doc.find("\"letter\":\"" + std::string(c.letter) + "\""), std::string::npos)
            << doc;
        // The comma closes the match: without it, a search for number 1 would also accept 12.
        EXPECT_NE(doc.find("\"number\":" + std::to_string(number) + ","), std::string::npos) << doc;
        EXPECT_NE(doc.find("\"status\":\"closed\""), std::string::npos) << doc;
        std::string dnfh = journalLine(printer, "dnfh");
        if (c.insurerDocument) {
            char padded[16];
            // The insurer document carries the number as quoted text, right-aligned in eight
            // places: 123 becomes five spaces and 123 between the quotes.
            std::snprintf(padded, sizeof padded, "\"%8ld\"", number);
            EXPECT_NE(dnfh.find(padded), std::string::npos) << dnfh;
            EXPECT_NE(dnfh.find("OBRA SOCIAL PRO"), std::string::npos) << dnfh;
        } else {
            EXPECT_EQ(dnfh, "");
        }

        const Identity fiscal{"04", c.point, number};
        // Comparing the whole vector also proves that the header was re-keyed in place, with no
        // second row beside it.
        EXPECT_EQ(site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO"),
                  std::vector<Identity>{fiscal});
        for (const Identity& line : site.identities("MOVIM", "MOVTIP", "MOVPTEM", "MOVNRO"))
            EXPECT_EQ(line, fiscal);
        EXPECT_EQ(engine.result().nro, number);
        printer.stop();
    }
}

// A refusal before the close must leave no trace of a sale: no insurer document, no drawer opened,
// and the header still under its old identity.
TEST(EpsonLive, RefusedDocumentStaysPending) {
    EngineSite site("EPU220", 3, 1);
    os::setPaths(site.mapper());
    std::string install =
        "'" INSTALL_DRIVERS "' '" + site.root().string() + "' '" BUILD_DIR "' > /dev/null";
    ASSERT_EQ(std::system(install.c_str()), 0);
    sim::Simulator printer(sim::Family::Epson);
    ::setenv("KORVEX_COM1", printer.start().c_str(), 1);
    // The day needs its Z: every fiscal document is refused from its opening.
    printer.control("set fiscal 0800");

    site.write(insuredSale());
    site.trigger(57);
    RecordingUi ui;
    RecordingLog log;
    Dispatcher d = Dispatcher::standard();
    addEpsonProcedures(d, site.mapper(), extlib::libraryLoader(), {});
    Engine engine(site.mapper(), ui, log, std::move(d), table::LockWait::tryOnce());
    ASSERT_TRUE(engine.start().ticking);
    EXPECT_EQ(engine.tick(), TickResult::NotClosed);

    EXPECT_EQ(journalLine(printer, "dnfh"), "");
    for (const std::string& l : printer.journal())
        EXPECT_EQ(l.find("\"type\":\"drawer\""), std::string::npos) << l;
    // Other messages may be told as well, so the loop looks for this text among them instead of
    // expecting it alone.
    bool notPrinted = false;
    for (const auto& t : ui.told)
        notPrinted |= t.text == "FACTURA NO GENERADA";
    EXPECT_TRUE(notPrinted);
    EXPECT_EQ(site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO"),
              (std::vector<Identity>{{"0X", "0001", 57}}));
}

// Once the invoice is closed, a later refusal can no longer undo it. The tick still counts as
// Closed and the rows take the printed number, while the failed steps are only logged and noted.
TEST(EpsonLive, RefusedDrawerAndInsurerDocumentAreLoggedAndTheSaleIsReKeyed) {
    EngineSite site("EPU220", 3, 1);
    os::setPaths(site.mapper());
    std::string install =
        "'" INSTALL_DRIVERS "' '" + site.root().string() + "' '" BUILD_DIR "' > /dev/null";
    ASSERT_EQ(std::system(install.c_str()), 0);
    sim::Simulator printer(sim::Family::Epson);
    ::setenv("KORVEX_COM1", printer.start().c_str(), 1);
    // Two separate rules for the simulator, one on each line of the string.
    printer.control("on 7B,7C every refuse\non 4F refuse");

    site.write(insuredSale(presale::customers::kRegistered));
    site.trigger(57);
    RecordingUi ui;
    RecordingLog log;
    Dispatcher d = Dispatcher::standard();
    addEpsonProcedures(d, site.mapper(), extlib::libraryLoader(), {});
    Engine engine(site.mapper(), ui, log, std::move(d), table::LockWait::tryOnce());
    ASSERT_TRUE(engine.start().ticking);
    EXPECT_EQ(engine.tick(), TickResult::Closed);

    long number = printer.lastNumber("invoice_A");
    ASSERT_GT(number, 0);
    EXPECT_TRUE(ui.told.empty());
    // Must be an ASSERT, because the next checks index both rows. Their order shows that the
    // drawer is tried before the insurer document.
    ASSERT_EQ(log.rows.size(), 2u);
    EXPECT_NE(log.rows[0].message.find("@ABRECAJON1"), std::string::npos) << log.rows[0].message;
    EXPECT_NE(log.rows[1].message.find("@DNFHOBRASOCIAL"), std::string::npos)
        << log.rows[1].message;
    // The number is not padded here: number 1 gives A003-1. Each logged row must name the voucher,
    // so that the failed step can be matched to its paper.
    std::string voucher = "A003-" + std::to_string(number);
    for (const LoggedRow& r : log.rows) {
        EXPECT_EQ(r.number, kErrAfterClose);
        EXPECT_NE(r.message.find(voucher), std::string::npos) << r.message;
    }
    EXPECT_EQ(ui.noted.size(), 2u);
    EXPECT_EQ(site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO"),
              (std::vector<Identity>{{"04", "A003", number}}));
}

}  // namespace
}  // namespace korvex::engine::print
