// The Hasar 615 and 715 end to end: a pre-sale written as the counter
// writes it, the engine's tick (trigger, loading, dispatch to the Hasar
// procedure, write-back), the real hasarlink7 installed into the site, and
// the simulated Hasar printer on a pseudo-terminal. The journal holds the
// document with its trailer lines and the pharmacy copies after it; the
// pre-sale's rows carry the printer's number afterwards.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/engine.h"
#include "engine/core/tests/engine_site.h"
#include "engine/print/hasar_procedure.h"
#include "platform/extlib/fiscal_printer.h"
#include "tools/fiscalsim/simulator.h"

namespace korvex::engine::print {
namespace {

using namespace korvex::engine::testing;
namespace sim = korvex::fiscalsim;

// Keeps the journal's order. A pharmacy copy is journaled as a document too, so the original comes
// first and its copies follow, and the size of this list tells how many sheets came out.
std::vector<std::string> documents(const sim::Simulator& printer) {
    std::vector<std::string> v;
    for (const std::string& l : printer.journal())
        if (l.find("\"type\":\"document\"") != std::string::npos)
            v.push_back(l);
    return v;
}

bool has(const std::string& line, const std::string& part) {
    return line.find(part) != std::string::npos;
}

// INSTALL_DRIVERS and BUILD_DIR are string macros joined to the neighbouring literals at compile
// time; the single quotes keep paths with blanks in one piece for the shell. The ASSERT marks the
// test failed but returns from this helper only.
void install(const EngineSite& site) {
    std::string command =
        "'" INSTALL_DRIVERS "' '" + site.root().string() + "' '" BUILD_DIR "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

// The customer's own copies, as the counter's customer record holds them.
void setCustomerCopies(const EngineSite& site, const char* code, int copies) {
    table::Table t = table::Table::open(site.data("CLIENTE"));
    // Walks the whole table rather than stopping at the first match, so each row with this code
    // gets the copies.
    for (bool on = t.first(); on; on = t.next())
        if (t.getString("CLICOD") == code)
            t.setInt("CLICOPIA", copies);
}

// Builds an engine with the real library loader, so a tick goes through the installed driver
// instead of a recording one. The Hasar procedures must be added before the dispatcher is moved
// into the engine. Lock waits are set to a single try, which keeps a tick from waiting on a locked
// table.
Engine engineFor(const EngineSite& site, RecordingUi& ui, RecordingLog& log) {
    Dispatcher d = Dispatcher::standard();
    addHasarProcedures(d, site.mapper(), extlib::libraryLoader(), "FUNES");
    return Engine(site.mapper(), ui, log, std::move(d), table::LockWait::tryOnce());
}

// Runs one sale per model from trigger to write-back, with a fresh site and a fresh simulator for
// each case so that neither rows nor counters carry over.
TEST(HasarLive, EachModelPrintsWithItsCopiesAndTheNumberIsReKeyed) {
    struct Case {
        const char* sigla;
        const char* customer;
        int customerCopies;
        const char* letter;
        // Names the simulator's own counter for this letter; the number found there is the one
        // expected in the journal, in the tables and in the engine's result.
        const char* counter;
        const char* trailerLine;  // one line the model sets
        const char* point;        // re-keyed to (puntov 3)
    };
    const Case cases[] = {
        // Invoice A: plan copies 1.
        {"HAS615", presale::customers::kRegistered, 0, "A", "invoice_A",
         "\"Vendedor:01 GARCIA MARIA   \"", "A003"},
        // Invoice B of an exempt customer: plan copies 1 and the customer's 1.
        {"HAS715", presale::customers::kExempt, 1, "B", "invoice_B",
         "\"Cta.Cte. :0003-ASOCIACION VECINAL      \"", "B003"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sigla);
        // The 3 is the point of sale that comes back as "A003" or "B003" in the re-keyed rows.
        EngineSite site(c.sigla, 3, 1);
        os::setPaths(site.mapper());
        install(site);
        // start() returns where the simulated printer listens. It has to be in KORVEX_COM1 before
        // the tick, because the driver opens COM1 during the tick.
        sim::Simulator printer(sim::Family::Hasar);
        ::setenv("KORVEX_COM1", printer.start().c_str(), 1);
        // Written before the tick, since the sale's loading is what picks the copies up.
        setCustomerCopies(site, c.customer, c.customerCopies);

        presale::PresaleSpec wanted = presale::insured(57, 1, false);
        wanted.insurers[0].plan = "00A";
        wanted.customer = c.customer;
        // The pre-sale must be in the tables before the trigger names it, or the tick would look
        // for number 57 and not find it.
        site.write(wanted);
        site.trigger(57);
        RecordingUi ui;
        RecordingLog log;
        Engine engine = engineFor(site, ui, log);
        ASSERT_TRUE(engine.start().ticking);
        EXPECT_EQ(engine.tick(), TickResult::Closed);
        // Each unexpected message becomes its own failure, so that a refused sale shows the reason
        // beside the failed checks that follow.
        for (const auto& t : ui.told)
            ADD_FAILURE() << "told: " << t.title << " " << t.text;
        for (const auto& r : log.rows)
            ADD_FAILURE() << "logged: " << r.procedure << " " << r.message;

        long number = printer.lastNumber(c.counter);
        ASSERT_GT(number, 0);
        std::vector<std::string> docs = documents(printer);
        // The original, one copy for the plan and the customer's own: 1 + 1 + 0 = 2 sheets for the
        // HAS615 case and 1 + 1 + 1 = 3 for the HAS715 case.
        ASSERT_EQ(docs.size(), 1u + 1 + c.customerCopies);
        for (std::size_t i = 0; i < docs.size(); ++i) {
            SCOPED_TRACE(docs[i]);
            EXPECT_TRUE(has(docs[i], "\"kind\":\"invoice\",\"letter\":\"" + std::string(c.letter) +
                                         "\",\"number\":" + std::to_string(number) + ","));
            // The index doubles as the copy number, 0 being the original. All sheets carry the
            // same document number, because a copy takes none of its own.
            EXPECT_TRUE(has(docs[i], "\"status\":\"closed\",\"copy\":" + std::to_string(i)));
            EXPECT_TRUE(has(docs[i], c.trailerLine));
            EXPECT_TRUE(has(docs[i], "1-O.S.:OBRA SOCIAL PRO- 40.00"));
        }

        const Identity fiscal{"04", c.point, number};
        // DIARIO must hold exactly one row, already under the printer's number; the MOVIM rows
        // below are checked one by one, since a sale may have several.
        EXPECT_EQ(site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO"),
                  std::vector<Identity>{fiscal});
        for (const Identity& line : site.identities("MOVIM", "MOVTIP", "MOVPTEM", "MOVNRO"))
            EXPECT_EQ(line, fiscal);
        EXPECT_EQ(engine.result().nro, number);
        printer.stop();
    }
}

// The second sale is refused at its opening. It must add nothing to the journal, and its rows must
// keep the key they had as a pre-sale.
TEST(HasarLive, RefusedDocumentGetsNoCopiesAndStaysPending) {
    EngineSite site("HAS615", 3, 1);
    os::setPaths(site.mapper());
    install(site);
    sim::Simulator printer(sim::Family::Hasar);
    ::setenv("KORVEX_COM1", printer.start().c_str(), 1);
    RecordingUi ui;
    RecordingLog log;
    Engine engine = engineFor(site, ui, log);
    ASSERT_TRUE(engine.start().ticking);

    // A printed document first, so that a copy asked for after the refusal
    // would show in the journal as a copy of it.
    presale::PresaleSpec first = presale::insured(57, 1, false);
    first.insurers[0].plan = "00A";
    site.write(first);
    site.trigger(57);
    ASSERT_EQ(engine.tick(), TickResult::Closed);
    std::size_t printed = documents(printer).size();
    // The first invoice and the one copy its plan asks for; this count is the baseline for the
    // check after the refusal.
    ASSERT_EQ(printed, 2u);

    presale::PresaleSpec second = presale::insured(58, 1, false);
    second.insurers[0].plan = "00A";
    site.write(second);
    site.trigger(58);
    // The day needs its Z: the printer refuses the opening.
    printer.control("set fiscal 0800");
    // The same engine goes on ticking after the refusal and reports that the sale was not closed.
    EXPECT_EQ(engine.tick(), TickResult::NotClosed);

    EXPECT_EQ(documents(printer).size(), printed);
    bool notPrinted = false;
    // Other messages, such as the printer's status, may be told as well, so this only looks for
    // the one text among them.
    for (const auto& t : ui.told)
        notPrinted |= t.text == "FACTURA NO GENERADA";
    EXPECT_TRUE(notPrinted);
    std::vector<Identity> rows = site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO");
    ASSERT_EQ(rows.size(), 2u);
    // The second row still has the pending key, with 58 being the pre-sale's number and not one of
    // the printer's.
    EXPECT_EQ(rows[1], (Identity{"0X", "0001", 58}));
}

// The invoice closes and gets its number; the copies alone fail. The sale must still be re-keyed,
// as a pending one could be printed again.
TEST(HasarLive, RefusedCopiesAreLoggedAndTheSaleIsReKeyed) {
    EngineSite site("HAS615", 3, 1);
    os::setPaths(site.mapper());
    install(site);
    sim::Simulator printer(sim::Family::Hasar);
    ::setenv("KORVEX_COM1", printer.start().c_str(), 1);
    // Sets the simulator to refuse the copies command for the whole test; the log check below
    // shows that it is the one hit.
    printer.control("on 99 every refuse");
    RecordingUi ui;
    RecordingLog log;
    Engine engine = engineFor(site, ui, log);
    ASSERT_TRUE(engine.start().ticking);

    presale::PresaleSpec sale = presale::insured(57, 1, false);
    sale.insurers[0].plan = "00A";
    site.write(sale);
    site.trigger(57);
    EXPECT_EQ(engine.tick(), TickResult::Closed);

    long number = printer.lastNumber("invoice_B");
    ASSERT_GT(number, 0);
    EXPECT_TRUE(ui.told.empty());
    ASSERT_EQ(log.rows.size(), 1u);
    // The number is that of a failure after the close, and the message names both the command and
    // the document, here "B003-" and the printer's number.
    EXPECT_EQ(log.rows[0].number, kErrAfterClose);
    EXPECT_NE(log.rows[0].message.find("@DNFHFarmacias"), std::string::npos);
    EXPECT_NE(log.rows[0].message.find("B003-" + std::to_string(number)), std::string::npos)
        << log.rows[0].message;
    ASSERT_EQ(ui.noted.size(), 1u);
    EXPECT_EQ(site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO"),
              (std::vector<Identity>{{"04", "B003", number}}));
}

// Guards the discount's size end to end: the printed total has to equal the amount the sale
// recorded.
TEST(HasarLive, The715DiscountsTheWholeLineAndTotalsAsTheSale) {
    EngineSite site("HAS715", 3, 1);
    os::setPaths(site.mapper());
    install(site);
    sim::Simulator printer(sim::Family::Hasar);
    ::setenv("KORVEX_COM1", printer.start().c_str(), 1);
    RecordingUi ui;
    RecordingLog log;
    Engine engine = engineFor(site, ui, log);
    ASSERT_TRUE(engine.start().ticking);

    // 2 x 1500.00 at 15 %: the sale records 450.00 off, 2550.00 in all.
    presale::PresaleSpec sale = presale::walkIn(57, 1);
    presale::Line l;
    l.product = presale::products::kDrug;
    l.quantity = 2;
    // Decimal takes the digits and the scale, so 150000 with 2 is 1500.00, and likewise 1500 is
    // 15.00 percent and 45000 is 450.00.
    l.price = table::Decimal(150000, 2);
    l.pharmacyPercent = table::Decimal(1500, 2);
    l.insurerDiscount = table::Decimal(45000, 2);
    sale.lines = {l};
    site.write(sale);
    site.trigger(57);
    EXPECT_EQ(engine.tick(), TickResult::Closed);

    std::vector<std::string> docs = documents(printer);
    // A walk-in sale has neither a plan nor a customer to ask for copies, so the invoice is the
    // only sheet.
    ASSERT_EQ(docs.size(), 1u);
    // 2 x 1500.00 is 3000.00, and 15 percent of it 450.00. Sending one unit's discount would print
    // -225.00 and a total of 2775.00.
    EXPECT_TRUE(has(docs[0], "\"amount\":-450.00")) << docs[0];
    EXPECT_TRUE(has(docs[0], "\"total\":2550.00")) << docs[0];
}

}  // namespace
}  // namespace korvex::engine::print
