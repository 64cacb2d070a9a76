// The manual class-A invoice on a fixture site: its set-up, what it records
// after a print, a close in doubt, and whole documents through the installed
// epsonlink and the simulated printer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "engine/core/tests/engine_site.h"
#include "engine/print/facta.h"
#include "fiscal/command_text.h"
#include "invoicing/core/unknown_documents.h"
#include "platform/extlib/fiscal_printer.h"
#include "platform/extlib/testing/recording_printer.h"
#include "tools/fiscalsim/simulator.h"

namespace korvex::engine::print {
namespace {

using namespace korvex::engine::testing;
namespace sim = korvex::fiscalsim;
using table::Decimal;

// Dereferences the parse result unchecked, so the text passed must be a valid number.
Decimal dec(const char* s) {
    return *Decimal::parse(s);
}

// Fills the boxes in the order an operator leaves them: the taxed step runs first and only for a
// taxed amount, then the rate step works out the total. 50 and 100 give VAT 21.00 and total
// 171.00.
FactaEntry filled(const char* exempt, const char* taxed, const char* kind = "F") {
    FactaEntry e;
    e.name = "ACME SA";
    e.address = "AV. SIEMPRE VIVA 742";
    e.locality = "ROSARIO";
    e.cuit = "30-12345678-9";
    e.detail1 = "HONORARIOS";
    e.detail2 = "DICIEMBRE";
    e.exempt = dec(exempt);
    e.taxed = dec(taxed);
    e.kindId = kind;
    if (!e.taxed.isZero())
        factaAfterTaxed(e);
    factaAfterRate(e);
    return e;
}

// Writes the value into every row of conffis, so a case such as "no row marked" holds however many
// rows the fixture has. The table is closed on return, before the set-up is read.
void setConffis(const EngineSite& site, const char* field, const char* value) {
    table::Table t = table::Table::open(site.engineFile(tables::kEngineConffisPath));
    for (bool on = t.first(); on; on = t.next())
        t.setString(field, value);
}

// One way to damage a good site and the exact text the set-up must then report.
struct SetupCase {
    const char* what;
    std::function<void(const EngineSite&)> damage;
    const char* problem;
};

// An empty problem is what tells the caller that printing may go ahead. The puntov of 3 read here
// is what the documents below carry as point A003.
TEST(FactaSetup, ReadyOnTheFixtureSite) {
    EngineSite site("EPU220", 3, 1);
    FactaSetup s = readFactaSetup(site.mapper());
    EXPECT_EQ(s.problem, "");
    EXPECT_EQ(fiscal::trimmed(s.comn), "COM1");
    EXPECT_EQ(s.puntov, "3");
    EXPECT_EQ(s.rutadbf, "\\oldsys\\prg\\dbf\\");
    ASSERT_EQ(s.kinds.size(), 2u);
    EXPECT_EQ(s.kinds[0].detalle, "FACTURA A");
    EXPECT_EQ(s.kinds[0].id, "F");
    EXPECT_EQ(s.kinds[1].id, "C");
    EXPECT_EQ(s.shift.turfec, kToday);
    EXPECT_EQ(s.shift.turnro, "01");
}

// The messages are compared whole, since they are what the operator gets to read. A comprob that
// exists without rows gives the same text as one that is missing: both leave no kind of document
// to choose.
TEST(FactaSetup, EachProblemIsSaidAndNothingCanBePrinted) {
    const SetupCase cases[] = {
        {"no row marked", [](const EngineSite& s) { setConffis(s, "MARCA", "x"); },
         "NO HAY IMPRESOR FISCAL MARCADO CON X EN conffis: NO SE PUEDE FACTURAR"},
        {"blank rutadbf", [](const EngineSite& s) { setConffis(s, "RUTADBF", ""); },
         "conffis SIN RUTA DE LA BASE DE DATOS (rutadbf): NO SE PUEDE FACTURAR"},
        {"comprob missing",
         [](const EngineSite& s) { std::filesystem::remove(s.engineFile(tables::kComprobPath)); },
         "NO HAY TIPOS DE COMPROBANTE EN comprob: NO SE PUEDE FACTURAR"},
        {"comprob empty",
         [](const EngineSite& s) {
             table::Table::create(s.engineFile(tables::kComprobPath), tables::comprob(),
                                  table::CreateMode::Replace);
         },
         "NO HAY TIPOS DE COMPROBANTE EN comprob: NO SE PUEDE FACTURAR"},
    };
    // The damage is done to files on disk, so each case gets a site of its own; a shared one would
    // carry the first problem into the next case.
    for (const SetupCase& c : cases) {
        SCOPED_TRACE(c.what);
        EngineSite site("EPU220", 3, 1);
        c.damage(site);
        EXPECT_EQ(readFactaSetup(site.mapper()).problem, c.problem);
    }
    // Tables that cannot be read say so with the table's name.
    EngineSite site("EPU220", 3, 1);
    std::filesystem::remove(site.data("TURNOS"));
    const std::string p = readFactaSetup(site.mapper()).problem;
    // Compares only the start of the text, because what follows the parenthesis is the reason the
    // read failed.
    EXPECT_EQ(p.rfind("NO SE PUDO LEER TURNOS (", 0), 0u) << p;
}

// One site with a recording printer that numbers every close 123.
struct RecordedSite {
    // A site whose printer answers as the test scripts it, so a refusal or a missing number can be
    // placed on one exact command. The number a close gives back is the one passed to reply.
    EngineSite site{"EPU220", 3, 1};
    extlib::testing::RecordingPrinter printer;
    RecordingUi ui;
    RecordingLog log;
    // Reads the set-up again for each document and tries a lock once. A table that the test holds
    // locked therefore fails at once instead of making the test wait.
    FactaIssued issue(const FactaEntry& e) {
        return issueFacta(e, readFactaSetup(site.mapper()), site.mapper(), printer.loader(), ui,
                          log, table::LockWait::tryOnce());
    }
    // Returns the rows of the whole site, those of other programs too, while unsettledFacta
    // narrows them to the ones this form has to settle.
    std::vector<invoicing::UnknownDocument> unknown() const {
        return invoicing::allUnknown({&site.mapper(), std::string(presale::kDataFolder)});
    }
};

// The header goes to DIARIO before the line goes to MOVIM. With MOVIM locked by a second handle
// the header is already in place when the line fails, so the end is HeaderOnly and the message
// must warn against printing again.
TEST(FactaIssue, ALineRefusedAfterItsHeaderIsToldWithThePointAndNumber) {
    RecordedSite s;
    s.printer.reply("@FACTCIERRA", {"00000123"});
    table::Table other = table::Table::open(s.site.data("MOVIM"));
    ASSERT_TRUE(other.lockFile());
    FactaIssued r = s.issue(filled("50", "100"));
    EXPECT_EQ(r.end, FactaEnd::HeaderOnly);
    // The printer's 00000123 is stored as the number 123, and the header stays although its line
    // is missing.
    EXPECT_EQ(s.site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO"),
              (std::vector<Identity>{{"04", "A003", 123}}));
    const std::string text =
        "EL COMPROBANTE A003-123 SE IMPRIMIO Y SE GRABO EN DIARIO, PERO NO SU DETALLE EN MOVIM: "
        "NO LO VUELVA A IMPRIMIR";
    EXPECT_EQ(s.ui.texts(), std::vector<std::string>{text});
    ASSERT_EQ(s.log.rows.size(), 1u);
    EXPECT_EQ(s.log.rows[0].procedure, "frm_facta.Facturar");
    // The logged message must begin with the text shown on screen; more may follow it.
    EXPECT_EQ(s.log.rows[0].message.rfind(text, 0), 0u);
}

// Here the first table to be written is the locked one, so the line is never added alone to MOVIM.
// The paper exists all the same, which is why the message names the number 124 and forbids a
// second print.
TEST(FactaIssue, AHeaderThatCannotBeAppendedLeavesBothTablesAsTheyWere) {
    RecordedSite s;
    s.printer.reply("@FACTCIERRA", {"00000124"});
    table::Table other = table::Table::open(s.site.data("DIARIO"));
    ASSERT_TRUE(other.lockFile());
    EXPECT_EQ(s.issue(filled("0", "100")).end, FactaEnd::NotRecorded);
    EXPECT_TRUE(s.site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO").empty());
    EXPECT_TRUE(s.site.identities("MOVIM", "MOVTIP", "MOVPTEM", "MOVNRO").empty());
    EXPECT_EQ(s.ui.texts(), std::vector<std::string>{"EL COMPROBANTE A003-124 SE IMPRIMIO Y NO SE "
                                                     "PUDO GRABAR EN DIARIO NI EN MOVIM: NO LO "
                                                     "VUELVA A IMPRIMIR"});
    EXPECT_EQ(s.log.rows.size(), 1u);
}

// A refused close and an accepted one without a number come to the same end: nobody can tell from
// the answer whether the document was issued, or under which number. Nothing may go to DIARIO
// then, but a row must remain so that the operator can settle it later.
TEST(FactaIssue, ACloseInDoubtIsRecordedToSettleOneRowPerDocument) {
    RecordedSite s;
    s.printer.refuse("@FACTCIERRA", 0, 0x0020, 1);
    EXPECT_EQ(s.issue(filled("50", "100")).end, FactaEnd::Unknown);
    s.printer.reply("@FACTCIERRA", {""}, 1);  // accepted without a number
    EXPECT_EQ(s.issue(filled("0", "10", "C")).end, FactaEnd::Unknown);

    EXPECT_TRUE(s.site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO").empty());
    std::vector<invoicing::UnknownDocument> u = s.unknown();
    ASSERT_EQ(u.size(), 2u);
    EXPECT_EQ(u[0].presale.date, kToday);
    EXPECT_EQ(u[0].presale.id.type, "04");
    EXPECT_EQ(u[0].presale.id.point, "A003");
    // No printer number is known, so the row's number is a count within its type: the invoice gets
    // 1 and so does the credit note, without clashing.
    EXPECT_EQ(u[0].presale.id.number, 1);
    EXPECT_EQ(u[0].letter, 'A');
    EXPECT_EQ(u[0].kind, "frm_facta");
    EXPECT_EQ(u[0].printer, "EPU220");
    EXPECT_EQ(u[0].program, "quillon");
    EXPECT_EQ(u[1].presale.id.type, "11");
    EXPECT_EQ(u[1].presale.id.number, 1);
    const std::vector<std::string> told = s.ui.texts();
    // The operator is told once for each doubtful document; other messages may stand between the
    // two.
    EXPECT_EQ(std::count(told.begin(), told.end(), fiscal::kStateUnknown), 2) << told.size();
    ASSERT_EQ(s.log.rows.size(), 2u);
    for (const LoggedRow& row : s.log.rows)  // a typed document comes from no pre-sale
        EXPECT_EQ(row.message.find("pre-sale"), std::string::npos) << row.message;

    // A second invoice in doubt the same day keeps its own row.
    s.printer.refuse("@FACTCIERRA", 0, 0x0020, 1);
    s.issue(filled("50", "0"));
    u = s.unknown();
    ASSERT_EQ(u.size(), 3u);
    // The rows do not come back in the order they were added: the newest, invoice 2, stands ahead
    // of the older credit note of type 11.
    EXPECT_EQ(u[1].presale.id.type, "04");
    EXPECT_EQ(u[1].presale.id.number, 2);
}

// The operator's answer to a close in doubt: a number that is not one writes
// nothing; Si records the boxes once, as the row's type, and clears the row;
// a row that cannot be cleared is said, and answering Si again only clears
// it; No clears the row and writes nothing.
TEST(FactaSettle, TheOperatorsAnswerRecordsOnceOrClearsTheRow) {
    // The steps below build on one another: two rows in doubt, then wrong numbers, then one row
    // settled, the other settled in two attempts, and last a third document that was not printed.
    RecordedSite s;
    s.printer.refuse("@FACTCIERRA", 0, 0x0020, 1);
    ASSERT_EQ(s.issue(filled("50", "100")).end, FactaEnd::Unknown);
    s.printer.refuse("@FACTCIERRA", 0, 0x0020, 1);
    ASSERT_EQ(s.issue(filled("0", "10", "C")).end, FactaEnd::Unknown);
    // A pre-sale of korvex in doubt on the same point is not this form's.
    invoicing::UnknownDocument other = s.unknown()[0];
    // Changing the number keeps this copy from sharing its identity with the row it was made from.
    // The kind and the program are what mark it as another form's.
    other.presale.id.number = 9;
    other.kind = "factura_a";
    other.program = std::string(invoicing::kProgramKorvex);
    invoicing::recordUnknown({&s.site.mapper(), std::string(presale::kDataFolder)}, other,
                             table::LockWait::tryOnce());
    const FactaSetup setup = readFactaSetup(s.site.mapper());
    // Three rows exist by now, but only the two of this form are offered, the invoice first.
    std::vector<invoicing::UnknownDocument> held = unsettledFacta(setup, s.site.mapper());
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0].presale.id.type, "04");
    EXPECT_EQ(held[1].presale.id.type, "11");
    // Emptied so that the later checks see only what settling says, not the two messages from the
    // doubtful closes.
    s.ui.told.clear();
    s.log.rows.clear();
    auto settle = [&](const FactaEntry& e, const invoicing::UnknownDocument& h, const char* typed) {
        return settleFactaPrinted(e, setup, h, typed, s.site.mapper(), s.ui, s.log,
                                  table::LockWait::tryOnce());
    };
    auto headers = [&] { return s.site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO"); };

    // An empty or blank answer, zero, a letter, a sign, a decimal point and nine digits are all
    // turned down. The caller learns it from badNumber, and the row stays for another try.
    for (const char* typed : {"", " ", "0", "12a", "-5", "1.5", "123456789"}) {
        FactaSettled r = settle(filled("50", "100"), held[0], typed);
        EXPECT_TRUE(r.badNumber) << typed;
        EXPECT_FALSE(r.cleared) << typed;
    }
    EXPECT_TRUE(headers().empty());
    EXPECT_EQ(unsettledFacta(setup, s.site.mapper()).size(), 2u);

    // The number typed, 77, becomes the number of the document; the 1 that the row carried served
    // only to tell rows apart.
    FactaSettled r = settle(filled("50", "100"), held[0], "77");
    EXPECT_EQ(r.end, FactaEnd::Recorded);
    EXPECT_TRUE(r.cleared);
    EXPECT_EQ(headers(), (std::vector<Identity>{{"04", "A003", 77}}));
    EXPECT_EQ(s.site.identities("MOVIM", "MOVTIP", "MOVPTEM", "MOVNRO"),
              (std::vector<Identity>{{"04", "A003", 77}}));
    {
        table::Table d = table::Table::open(s.site.data("DIARIO"));
        ASSERT_TRUE(d.first());
        // The amounts come from the boxes handed over again by the caller: 50 exempt, 100 taxed
        // and 21 of VAT make 171.00.
        EXPECT_EQ(d.getDecimal("DIACAJ01"), dec("171.00"));
        EXPECT_EQ(d.getDecimal("DIATIVA1"), dec("21.00"));
    }
    held = unsettledFacta(setup, s.site.mapper());
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].presale.id.type, "11");

    // The credit note, with the kind box left at the invoice: booked as
    // what was sent. Its row is held by another station.
    {
        // The document is booked first and its row cleared afterwards. Locking CPBTDESC stops just
        // the second step, so the result is Recorded but not cleared.
        table::Table cpbtdesc = table::Table::open(s.site.data("CPBTDESC"));
        ASSERT_TRUE(cpbtdesc.lockFile());
        // The entry is an invoice by its kind box, yet the held row is of type 11. The row
        // decides, since it tells what was sent to the printer: 10 plus 2.10 of VAT is booked as
        // -12.10.
        r = settle(filled("0", "10"), held[0], "5");
        EXPECT_EQ(r.end, FactaEnd::Recorded);
        EXPECT_FALSE(r.cleared);
    }
    const std::string midState =
        "EL COMPROBANTE A003-5 SE GRABO, PERO NO SE PUDO BORRAR DE LOS COMPROBANTES EN ESTADO "
        "DESCONOCIDO (CPBTDESC): AL VOLVER A FACTURAR RESPONDA SI CON EL MISMO NUMERO";
    // This is the single message since the list was emptied: neither the refused numbers nor the
    // booking of 77 told anything through the interface.
    EXPECT_EQ(s.ui.texts(), std::vector<std::string>{midState});
    EXPECT_EQ(headers(), (std::vector<Identity>{{"04", "A003", 77}, {"11", "A003", 5}}));
    {
        table::Table d = table::Table::open(s.site.data("DIARIO"));
        ASSERT_TRUE(d.last());
        EXPECT_EQ(d.getDecimal("DIACAJ01"), dec("-12.10"));
    }
    // The lock went with the block above, so the row can now be cleared. The same number 5 must be
    // given: it meets the document already booked, and the headers stay at two instead of counting
    // the credit note twice.
    r = settle(filled("0", "10"), held[0], "5");
    EXPECT_TRUE(r.cleared);
    EXPECT_EQ(headers(), (std::vector<Identity>{{"04", "A003", 77}, {"11", "A003", 5}}));
    EXPECT_TRUE(unsettledFacta(setup, s.site.mapper()).empty());

    // Not printed: the row goes, nothing is written.
    s.printer.refuse("@FACTCIERRA", 0, 0x0020, 1);
    ASSERT_EQ(s.issue(filled("50", "0")).end, FactaEnd::Unknown);
    held = unsettledFacta(setup, s.site.mapper());
    ASSERT_EQ(held.size(), 1u);
    // The operator's No takes no number and no entry, because nothing is to be booked; clearing
    // the row is all that is needed before printing again.
    EXPECT_TRUE(clearFactaForReprint(setup, held[0], s.site.mapper(), s.ui, s.log,
                                     table::LockWait::tryOnce()));
    EXPECT_TRUE(unsettledFacta(setup, s.site.mapper()).empty());
    EXPECT_EQ(headers().size(), 2u);
    EXPECT_EQ(s.unknown().size(), 1u);  // korvex's row stays
}

// With the port closed no command reaches the printer, so there is no doubt to record: the end is
// NotPrinted, with neither a header nor a row to settle.
TEST(FactaIssue, APortThatDoesNotOpenRecordsNothing) {
    RecordedSite s;
    s.printer.openResult(-1);
    EXPECT_EQ(s.issue(filled("50", "100")).end, FactaEnd::NotPrinted);
    EXPECT_TRUE(s.printer.commands().empty());
    EXPECT_TRUE(s.site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO").empty());
    EXPECT_TRUE(s.unknown().empty());
}

// The installed epsonlink over the simulated printer.
struct LiveSite {
    // Nothing is scripted here: the commands pass through the installed driver library to a
    // simulator, which keeps its own numbers and a journal to compare with.
    EngineSite site{"EPU220", 3, 1};
    sim::Simulator printer{sim::Family::Epson};
    RecordingUi ui;
    RecordingLog log;
    // The driver has to be installed under the site's root and KORVEX_COM1 has to name the
    // simulator before the first document opens COM1. A constructor cannot use ASSERT, so a failed
    // install is reported and the test still runs on.
    LiveSite() {
        os::setPaths(site.mapper());
        // The paths are put in single quotes for the shell, so blanks in them do not split the
        // arguments.
        std::string install =
            "'" INSTALL_DRIVERS "' '" + site.root().string() + "' '" BUILD_DIR "' > /dev/null";
        EXPECT_EQ(std::system(install.c_str()), 0);
        ::setenv("KORVEX_COM1", printer.start().c_str(), 1);
    }
    FactaIssued issue(const FactaEntry& e) {
        return issueFacta(e, readFactaSetup(site.mapper()), site.mapper(), extlib::libraryLoader(),
                          ui, log, table::LockWait::tryOnce());
    }
    // The journal holds other entries as well, so only the lines of type document are kept, in the
    // order they were written.
    std::vector<std::string> documents() const {
        std::vector<std::string> v;
        for (const std::string& l : printer.journal())
            if (l.find("\"type\":\"document\"") != std::string::npos)
                v.push_back(l);
        return v;
    }
};

// Plain text search, not JSON parsing: the parts looked for must match the journal's field order
// and spacing exactly.
bool has(const std::string& line, const std::string& part) {
    return line.find(part) != std::string::npos;
}

// The three documents share one printer and one site, so the order counts: the journal and both
// tables are expected to hold the first two and to be unchanged by the third.
TEST(FactaLive, InvoiceCreditNoteAndARefusedOpeningOnOnePrinter) {
    LiveSite s;
    FactaIssued invoice = s.issue(filled("50", "100"));
    ASSERT_EQ(invoice.end, FactaEnd::Recorded) << (s.ui.told.empty() ? "" : s.ui.texts()[0]);
    // The number is asked of the simulator instead of being fixed here, which proves that the
    // engine read back the one the printer gave.
    const long number = s.printer.lastNumber("invoice_A");
    ASSERT_GT(number, 0);
    EXPECT_EQ(invoice.outcome.number, number);

    std::vector<std::string> docs = s.documents();
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_TRUE(has(docs[0], "\"kind\":\"invoice\",\"letter\":\"A\"")) << docs[0];
    EXPECT_TRUE(has(docs[0], "\"status\":\"closed\"")) << docs[0];
    // 50.00 at 0 % and 100.00 at 21 %: 171.00 with 21.00 of VAT.
    EXPECT_TRUE(has(docs[0], "\"total\":171.00,\"vat\":21.00")) << docs[0];

    FactaIssued credit = s.issue(filled("50", "100", "C"));
    ASSERT_EQ(credit.end, FactaEnd::Recorded);
    docs = s.documents();
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_TRUE(has(docs[1], "\"kind\":\"credit_note\",\"letter\":\"A\"")) << docs[1];
    EXPECT_TRUE(has(docs[1], "\"total\":171.00,\"vat\":21.00")) << docs[1];

    // The third is refused at its opening: only the cancel follows.
    s.printer.control("on 60 refuse");
    // A refusal at the opening leaves no document, so the journal still has two. It is also no
    // case of doubt, as the last check confirms: nothing waits to be settled.
    EXPECT_EQ(s.issue(filled("10", "0")).end, FactaEnd::NotPrinted);
    EXPECT_EQ(s.documents().size(), 2u);

    const std::vector<Identity> headers =
        s.site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO");
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers[0], (Identity{"04", "A003", number}));
    EXPECT_EQ(headers[1], (Identity{"11", "A003", credit.outcome.number}));
    // The lines must carry the same type, point and number as their headers, in the same order.
    EXPECT_EQ(s.site.identities("MOVIM", "MOVTIP", "MOVPTEM", "MOVNRO"), headers);

    table::Table d = table::Table::open(s.site.data("DIARIO"));
    const char* fields[] = {"DIATEXE", "DIATGRA", "DIATIVA1", "DIACAJ01"};
    const char* invoiced[] = {"50.00", "100.00", "21.00", "171.00"};
    // The printer's journal has 171.00 for the credit note too; the minus sign is put on when the
    // document is booked.
    const char* credited[] = {"-50.00", "-100.00", "-21.00", "-171.00"};
    ASSERT_TRUE(d.first());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(d.getDecimal(fields[i]), dec(invoiced[i])) << fields[i];
    EXPECT_EQ(d.getDate("DIAFECTUR"), kToday);
    EXPECT_EQ(d.getString("DIACAJNRO"), "01");
    ASSERT_TRUE(d.next());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(d.getDecimal(fields[i]), dec(credited[i])) << fields[i];

    ASSERT_FALSE(s.ui.told.empty());
    // The last message belongs to the refused third document.
    EXPECT_EQ(s.ui.texts().back(), kFactaNotGenerated);
    EXPECT_TRUE(
        invoicing::allUnknown({&s.site.mapper(), std::string(presale::kDataFolder)}).empty());
}

}  // namespace
}  // namespace korvex::engine::print
