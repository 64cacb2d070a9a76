// What every Epson profile does when the printer refuses: from the opening
// on, the first refusal sends the cancel and nothing else; a refused close,
// a close without a number and a port that does not open leave the state in
// doubt, told and logged; nothing of it is re-keyed.
#include <gtest/gtest.h>

#include <cerrno>

#include "engine/print/tests/print_fixture.h"

namespace korvex::engine::print::testing {
namespace {

// Each test walks a table of these rows, so one body checks the same failure against several
// profiles. The command columns hold the texts one profile sends; a test has the recording printer
// refuse one of them and then compares the calls recorded after it with an exact list. The name
// goes into the assertion messages, since a failure inside the loop would not otherwise tell which
// profile broke.
struct Model {
    const char* name;
    const Profile& profile;
    // Handed to customer() as the buyer's class: 1 for invoice A and the TM-U220A, 5 for the other
    // rows.
    int vatClass;
    const char* idiafac;
    const char* item;   // its item command
    const char* close;  // its close command name
    // Compared letter by letter with what is sent, so the mixed case of the ticket branch's
    // "@TiqueCANCELA" matters.
    const char* cancel;
    // The ticket branch of the TM-U220 still tells the FACTURA wording; the plain ticket row alone
    // has TICKET.
    const char* notPrinted;
};

// A profile added to the engine meets these refusals only once it has a row here. The columns must
// agree with each other: a row with "T" in idiafac needs the ticket commands of that profile.
const Model kModels[] = {
    {"invoice A", invoiceA(), 1, " ", "@FACTITEM", "@FACTCIERRA", "@FACTCANCELA",
     "FACTURA NO GENERADA"},
    {"TM-2000", tm2000Invoice(), 5, " ", "@FACTITEM", "@FACTCIERRA", "@FACTCANCELA",
     "FACTURA NO GENERADA"},
    {"TM-U220 B", tmU220InvoiceB(), 5, " ", "@FACTITEM", "@FACTCIERRA", "@FACTCANCELA",
     "FACTURA NO GENERADA"},
    {"TM-U220 ticket branch", tmU220TicketB(), 5, "T", "@TIQUEITEM", "@TIQUECIERRA",
     "@TiqueCANCELA", "FACTURA NO GENERADA"},
    {"ticket", epsonTicket(), 5, " ", "@TIQUEITEM", "@TIQUECIERRA", "@TIQUECANCELA",
     "TICKET NO GENERADA"},
    {"TM-U220A", tmU220AInvoice(), 1, " ", "@FACTITEM", "@FACTCIERRA", "@FACTCANCELA",
     "FACTURA NO GENERADA"},
};

// An insured sale of two rows whose plan asks for an insurer document.
LoadedPresale insuredSale(const Model& m) {
    LoadedPresale p = walkIn();
    customer(p, "0001", m.vatClass);
    insurer(p);
    p.idiafac = m.idiafac;
    return p;
}

// The prefix has to match at position 0 of a call, and the first match counts. What comes back is
// the rest of the recording, so an equality check on it also catches calls that should not be
// there.
std::vector<std::string> after(const std::vector<std::string>& calls, const std::string& prefix) {
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (calls[i].rfind(prefix, 0) == 0)
            return std::vector<std::string>(calls.begin() + i + 1, calls.end());
    // A marker instead of an empty list: the comparison then fails and its output names the
    // command that never went out.
    return {"<" + prefix + " not sent>"};
}

// Matches whole messages, so blanks and accents count, as in the two blanks of "Bit  3".
bool told(const Doc& r, const std::string& text) {
    for (const std::string& t : r.ui.told)
        if (t == text)
            return true;
    return false;
}

// The sale has two rows and the first item is refused; a second item command would show up in the
// tail and break the equality.
TEST(EpsonFailures, RefusedItemSendsOnlyTheCancel) {
    for (const Model& m : kModels) {
        Doc r;
        r.lines = {line("X 10", "DICLOFENAC", "10", false), line("X 20", "IBUPROFENO", "5", false)};
        // The messages number the bits from one: 0x0004 has its third bit set and is told as "Bit
        // 3", 0x0020 its sixth and is told as "Bit  6".
        r.printer.refuse(m.item, 0x0004, 0x0020, 1);
        PrintOutcome o = r.print(m.profile, insuredSale(m));
        // The two status words are read before the cancel is sent. Trace, port and library are
        // then wound down in this order even though the document failed.
        const std::vector<std::string> expected{
            "FP_ERROR1",  "FP_ERROR2",  std::string("FP_WRITE ") + m.cancel,
            "FP_TRACE 0", "FP_CLOSE 7", "release"};
        EXPECT_EQ(after(r.printer.calls(), std::string("FP_WRITE ") + m.item), expected) << m.name;
        EXPECT_EQ(o.state, PrintOutcome::State::NotPrinted) << m.name;
        EXPECT_FALSE(o.rekey()) << m.name;
        EXPECT_TRUE(told(r, "ESTADO DEL IMPRESOR FISCAL (1): Bit  3 Error en la Impresora"))
            << m.name;
        EXPECT_TRUE(told(r,
                         "ESTADO DEL IMPRESOR FISCAL (2): Bit  6 Comando Inválido para el "
                         "Estado Lógico del Equipo"))
            << m.name;
        EXPECT_TRUE(told(r, m.notPrinted)) << m.name;
        // An ASSERT because rows[0] is read next; when it fails it ends the test, and the
        // remaining models are not run.
        ASSERT_EQ(r.log.rows.size(), 1u) << m.name;
        EXPECT_NE(r.log.rows[0].find("pre-sale 57 left pending"), std::string::npos)
            << r.log.rows[0];
    }
}

// Once the close has been sent, a refusal no longer proves that nothing was printed. The cancel
// still goes out, but the outcome is Unknown and not NotPrinted.
TEST(EpsonFailures, RefusedCloseLeavesTheStateUnknown) {
    for (const Model& m : kModels) {
        Doc r;
        r.lines = {line("X 10", "DICLOFENAC", "10", false)};
        r.printer.refuse(m.close, 0x800C, 0x0600);
        PrintOutcome o = r.print(m.profile, insuredSale(m));
        const std::vector<std::string> expected{
            "FP_ERROR1",  "FP_ERROR2",  std::string("FP_WRITE ") + m.cancel,
            "FP_TRACE 0", "FP_CLOSE 7", "release"};
        EXPECT_EQ(after(r.printer.calls(), std::string("FP_WRITE ") + m.close), expected) << m.name;
        EXPECT_EQ(o.state, PrintOutcome::State::Unknown) << m.name;
        EXPECT_TRUE(told(r, std::string(kStateUnknown))) << m.name;
        // Telling that the document was not generated would state as certain what is in doubt, so
        // that text must be absent here.
        EXPECT_FALSE(told(r, m.notPrinted)) << m.name;
        ASSERT_EQ(r.log.rows.size(), 1u) << m.name;
        // The row has to begin with the profile's name, 1707 and the message; rfind with position
        // 0 leaves room for further details behind them.
        EXPECT_EQ(r.log.rows[0].rfind(
                      std::string(m.profile.name) + " 1707 " + std::string(kStateUnknown), 0),
                  0u)
            << r.log.rows[0];
    }
}

// Here the close is accepted but its reply holds no usable number. The outcome asserted is
// Unknown, and unlike after a refused close no cancel follows.
TEST(EpsonFailures, CloseWithoutANumberIsNotPrinted) {
    // A text, a number that is zero and an empty field must all count as no number.
    for (const char* number : {"No data", "00000000", ""}) {
        for (const Model& m : kModels) {
            Doc r;
            r.lines = {line("X 10", "DICLOFENAC", "10", false)};
            r.printer.reply(m.close, {number});
            PrintOutcome o = r.print(m.profile, insuredSale(m));
            // The words of the answer are read for the record of the attempt.
            EXPECT_EQ(after(r.printer.calls(), "FP_READ 3"),
                      (std::vector<std::string>{"FP_ERROR1", "FP_ERROR2", "FP_TRACE 0",
                                                "FP_CLOSE 7", "release"}))
                << m.name;
            EXPECT_EQ(o.state, PrintOutcome::State::Unknown) << m.name;
            // The drawer and the insurer's document belong after a numbered close, and the sale
            // has an insurer, so a wrong success would show here.
            EXPECT_FALSE(r.sent("@ABRECAJON")) << m.name;
            EXPECT_FALSE(r.sent("@DNFHOBRASOCIAL")) << m.name;
            EXPECT_TRUE(told(r, std::string(kStateUnknown))) << m.name;
        }
    }
}

// The open fails with EACCES, which the message renders as "permiso denegado". The library was
// loaded before that, so the release must still be the last call.
TEST(EpsonFailures, PortThatDoesNotOpenSendsNothing) {
    for (const Model& m : kModels) {
        Doc r;
        r.lines = {line("X 10", "DICLOFENAC", "10", false)};
        r.printer.failOpen(EACCES, "/dev/ttyS0");
        PrintOutcome o = r.print(m.profile, insuredSale(m));
        EXPECT_TRUE(r.commands().empty()) << m.name;
        EXPECT_EQ(r.printer.calls().back(), "release") << m.name;
        // Nothing was sent: not printed, and no doubt about it.
        EXPECT_EQ(o.state, PrintOutcome::State::NotPrinted) << m.name;
        // Compares the whole list, so a second message, such as one about an unknown state, would
        // fail it as well.
        EXPECT_EQ(r.ui.told,
                  std::vector<std::string>{
                      "NO SE PUDO ABRIR EL PUERTO COM1 (/dev/ttyS0: permiso denegado): "
                      "COMPROBANTE NO IMPRESO"})
            << m.name;
        EXPECT_EQ(r.log.rows.size(), 1u) << m.name;
    }
}

TEST(EpsonFailures, RefusedPaymentFailsTheDocumentBeforeTheClose) {
    // A discount refused after every item was accepted, and an insurer
    // payment refused after the discount: no close, no drawer.
    for (const Model& m : kModels) {
        // Without an insurer the first payment command, the discount, is refused. With one, two
        // payments are accepted for the discount and the surcharge, and the third, the insurer's,
        // is refused.
        for (bool insured : {false, true}) {
            Doc r;
            r.lines = {line("X 10", "DICLOFENAC", "10", false)};
            LoadedPresale p = insuredSale(m);
            // insuredSale() always adds an insurer; this code makes the sale count as one without.
            if (!insured)
                p.cdmu = "999";
            p.descuento = dec("1");
            p.recargo = dec("1");
            p.idiatipdto = "G";
            // Wrapping the literal in std::string makes this compare text; two const char pointers
            // would compare addresses. Rows with "@FACTITEM" pay with "@FACTPAGO", the others with
            // "@TIQUEPAGO".
            std::string pay = m.item == std::string("@FACTITEM") ? "@FACTPAGO" : "@TIQUEPAGO";
            if (insured)  // the discount and the surcharge go through
                r.printer.answer(pay, {0, 0, 0, {}, 2});
            // Queued behind the two accepted answers when insured, so the order of these two calls
            // decides which payment fails.
            r.printer.answer(pay, {-1, 0, 0x0010, {}, 1});
            PrintOutcome o = r.print(m.profile, p);
            // Such a profile sends no insurer payment, so the refusal queued for a third payment
            // is never reached and the document prints.
            if (m.profile.insurerPayments == InsurerPayments::None && insured) {
                EXPECT_EQ(o.state, PrintOutcome::State::Printed) << m.name;  // no payments sent
                continue;
            }
            EXPECT_EQ(o.state, PrintOutcome::State::NotPrinted) << m.name << insured;
            EXPECT_FALSE(r.sent(m.close)) << m.name << insured;
            EXPECT_FALSE(r.sent("@ABRECAJON")) << m.name << insured;
            EXPECT_FALSE(r.sent("@DNFHOBRASOCIAL")) << m.name << insured;
            EXPECT_EQ(r.commands().back(), m.cancel) << m.name << insured;
        }
    }
}

// The answer -3 stands for a command the library lacks, in contrast to the -1 of a refusal. The
// subtotal is skipped over and the invoice still closes without a cancel.
TEST(EpsonFailures, CommandTheLibraryLacksIsNotARefusal) {
    Doc r;
    r.lines = {line("X 10", "DICLOFENAC", "10", false)};
    r.printer.answer("@FACTSUBTOTAL", {-3, 0, 0, {}, -1});
    LoadedPresale p = walkIn();
    customer(p, "0001", 1);
    PrintOutcome o = r.print(invoiceA(), p);
    EXPECT_EQ(o.state, PrintOutcome::State::Printed);
    EXPECT_FALSE(r.sent("@FACTCANCELA"));
}

// Both commands go out before the document is opened, so there is nothing to cancel yet and their
// refusals do not stop the sale.
TEST(EpsonFailures, RefusalsBeforeTheOpeningAreNotTested) {
    Doc r;
    r.lines = {line("X 10", "DICLOFENAC", "10", false)};
    r.printer.refuse("@SINCRO", 0, 0x0008);
    r.printer.refuse("@PONEENCABEZADO", 0, 0x0008);
    LoadedPresale p = walkIn();
    customer(p, "0001", 1);
    EXPECT_EQ(r.print(invoiceA(), p).state, PrintOutcome::State::Printed);
}

// By the time these commands go out the close has given a number. A refusal can therefore neither
// turn the outcome into NotPrinted nor take the number back.
TEST(AfterCloseRefusals, AreToldAndLoggedAndTheDocumentStaysPrinted) {
    struct Case {
        const char* name;
        const Profile& profile;
        int vatClass;
        // Runs parallel to what: entry i here causes message i there, and both follow the order in
        // which the commands are sent.
        std::vector<const char*> refusedCommands;
        std::vector<const char*> what;  // named in the message, in order
    };
    const Case cases[] = {
        {"invoice A",
         invoiceA(),
         1,
         {"@ABRECAJON1", "@DNFHOBRASOCIAL"},
         {"LA APERTURA DEL CAJON 1 (@ABRECAJON1)",
          "EL DOCUMENTO DE LA OBRA SOCIAL (@DNFHOBRASOCIAL)"}},
        {"ticket", epsonTicket(), 5, {"@ABRECAJON2"}, {"LA APERTURA DEL CAJON 2 (@ABRECAJON2)"}},
        {"Hasar 615",
         hasar615(),
         1,
         {"@DNFHFarmacias"},
         {"LAS COPIAS PARA LA FARMACIA (@DNFHFarmacias)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc r;
        r.lines = {line("X 10", "DICLOFENAC", "10", true)};
        LoadedPresale p = walkIn();
        customer(p, "0001", c.vatClass);
        // The Hasar profile chooses its opening by idiativa, so the class is set here too and not
        // just through customer().
        p.idiativa = std::to_string(c.vatClass);
        insurer(p);
        for (const char* name : c.refusedCommands)
            r.printer.refuse(name, 0x0000, 0x8020);
        PrintOutcome o = r.print(c.profile, p);
        EXPECT_EQ(o.state, PrintOutcome::State::Printed);
        EXPECT_EQ(o.number, 123);
        // These refusals reach the user through noted, while told stays empty because the sale
        // itself succeeded.
        EXPECT_TRUE(r.ui.told.empty());
        ASSERT_EQ(r.ui.noted.size(), c.what.size());
        ASSERT_EQ(r.log.rows.size(), c.what.size());
        for (std::size_t i = 0; i < c.what.size(); ++i) {
            // For the ticket this gives "EL IMPRESOR RECHAZO LA APERTURA DEL CAJON 2 (@ABRECAJON2)
            // DEL COMPROBANTE", then the point, "-123" and the closing words. The same text goes
            // on screen and, behind the profile name and 1709, into the log.
            std::string text = std::string("EL IMPRESOR RECHAZO ") + c.what[i] +
                               " DEL COMPROBANTE " + o.point + "-123: EL COMPROBANTE QUEDA IMPRESO";
            EXPECT_EQ(r.ui.noted[i], text);
            EXPECT_EQ(r.log.rows[i].rfind(std::string(c.profile.name) + " 1709 " + text, 0), 0u)
                << r.log.rows[i];
        }
    }
}

}  // namespace
}  // namespace korvex::engine::print::testing
