// The manual class-A invoice offscreen over the fixture site and a
// recording printer: its boxes, its refusals and what stays after a print;
// and over the installed epsonlink and a slow simulated printer.
// Before any Qt header: the simulator has a member named like Qt's `emit`.
#include "tools/fiscalsim/simulator.h"
//
#include "engine/forms/frm_facta.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <cstdlib>

#include "engine/core/tests/engine_site.h"
#include "invoicing/core/unknown_documents.h"
#include "platform/extlib/testing/recording_printer.h"
#include "platform/forms/scripted_interaction.h"

namespace korvex::engine::forms {
namespace {

using namespace korvex::engine::testing;
using korvex::forms::ScopedInteraction;
using korvex::forms::ScriptedInteraction;
using print::FactaBox;

// One application for the binary, the engine window's tests' if they made
// it; never destroyed, since Qt's input devices may be gone by then.
void app() {
    if (QCoreApplication::instance())
        return;
    // QApplication keeps references to argc and argv for as long as it lives, so they are static
    // and not locals of this call.
    static int argc = 1;
    static char name[] = "engine_forms_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// Gives each test a form over its own site, with a recording printer in place of the driver and
// scripted answers in place of the operator.
class Facta : public ::testing::Test {
  protected:
    Facta() : site("EPU220", 3, 1) { app(); }
    std::unique_ptr<frm_facta> open() {
        frm_facta::Options o;
        // Sends the form's commands to the recording printer, where the tests make it refuse or
        // reply and count what it received.
        o.printers = printer.loader();
        o.lockWait = table::LockWait::tryOnce();
        auto f = std::make_unique<frm_facta>(site.mapper(), log, o);
        f->show();
        f->load();
        return f;
    }
    static void type(frm_facta& f, FactaBox b, const char* text) {
        // Setting the text is not enough: leaveBox runs what the form does when the operator moves
        // on, such as turning "1,050" into "1,050.00" and working out the total.
        f.box(b)->setText(QString::fromUtf8(text));
        f.leaveBox(b);
    }
    static void fill(frm_facta& f) {
        type(f, FactaBox::Name, "ACME SA");
        type(f, FactaBox::Address, "AV. SIEMPRE VIVA 742");
        type(f, FactaBox::Locality, "ROSARIO");
        type(f, FactaBox::Cuit, "30-12345678-9");
        type(f, FactaBox::Detail1, "HONORARIOS");
        type(f, FactaBox::Detail2, "DICIEMBRE");
        type(f, FactaBox::Exempt, "1,050");
        type(f, FactaBox::Taxed, "100");
        // Nothing is typed into the rate; the form supplies 21.00 itself, and leaving the box
        // brings the VAT and the total up to date.
        f.leaveBox(FactaBox::Rate);
    }
    // Counts the invoices recorded so far by their rows in DIARIO; 0 means that nothing was
    // recorded, whatever was sent to the printer.
    std::size_t headers() const {
        return site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO").size();
    }

    EngineSite site;
    RecordingLog log;
    extlib::testing::RecordingPrinter printer;
    ScriptedInteraction ui;
    // Must follow ui, which it refers to, so that it is destroyed first.
    ScopedInteraction scope{ui};
};

TEST_F(Facta, TheAmountEntryWorksTheRateTheVatAndTheTotal) {
    auto f = open();
    EXPECT_TRUE(ui.shown().empty());
    EXPECT_EQ(f->windowTitle(), "Genero Factura \"A \" Exclusivo");
    ASSERT_EQ(f->Tipo->count(), 2);
    EXPECT_EQ(f->Tipo->currentText(), "FACTURA A");
    fill(*f);
    EXPECT_EQ(f->box(FactaBox::Exempt)->text(), "1,050.00");
    EXPECT_EQ(f->box(FactaBox::Rate)->text(), "21.00");
    EXPECT_EQ(f->box(FactaBox::Vat)->text(), "21.00");
    // The comma groups thousands: 1,050.00 exempt + 100.00 taxed + 21.00 VAT (21% of 100.00) =
    // 1,171.00.
    EXPECT_EQ(f->box(FactaBox::Total)->text(), "1,171.00");
    // With a rate of zero the VAT stays as it was, and the check says so.
    type(*f, FactaBox::Taxed, "0");
    type(*f, FactaBox::Rate, "0");
    EXPECT_EQ(f->box(FactaBox::Vat)->text(), "21.00");
    // The total still adds the VAT left over from before: 1,050.00 + 0.00 + 21.00 = 1,071.00.
    EXPECT_EQ(f->box(FactaBox::Total)->text(), "1,071.00");
    f->Command1->click();
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.shown()[0].title, QCoreApplication::applicationName());
    EXPECT_TRUE(ui.shown()[0].text.startsWith("El Iva tiene que ser 0.00"));
    // The check comes before the first command, so a refused form leaves the printer untouched.
    EXPECT_TRUE(printer.calls().empty());
}

TEST_F(Facta, BoxesStayAfterAFailureAndAreClearedOnceRecorded) {
    auto f = open();
    fill(*f);
    // Refusing the opening command means that no invoice was begun, so the form can say plainly
    // that none was generated. The refusal serves this attempt only, and the second one opens
    // normally.
    printer.refuse("@FACTABRE", 0, 0x0020, 1);
    f->Command1->click();
    EXPECT_FALSE(f->printing());
    EXPECT_EQ(f->box(FactaBox::Name)->text(), "ACME SA");
    EXPECT_EQ(f->box(FactaBox::Total)->text(), "1,171.00");
    EXPECT_EQ(headers(), 0u);
    ASSERT_FALSE(ui.shown().empty());
    EXPECT_EQ(ui.shown().back().text, "FACTURA NO GENERADA");
    EXPECT_EQ(ui.shown().back().title, "MENSAJE DEL SISTEMA");

    // The second attempt, with the same boxes, prints and is recorded.
    printer.reply("@FACTCIERRA", {"00000042"});
    // Taken before the click so that the check below covers only the messages of this attempt.
    const std::size_t before = ui.shown().size();
    f->Command1->click();
    ASSERT_EQ(ui.shown().size(), before + 1);
    EXPECT_EQ(ui.shown().back().text, "Factura Emitida..!!");
    EXPECT_EQ(ui.shown().back().title, "MENSAJES DEL SISTEMA");
    // The recorded number is the one the printer gave at the close: "00000042" is stored as 42.
    EXPECT_EQ(site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO"),
              (std::vector<Identity>{{"04", "A003", 42}}));
    for (FactaBox b : {FactaBox::Name, FactaBox::Detail2})
        EXPECT_EQ(f->box(b)->text(), "");
    // Amounts go back to "0.00" and not to empty text like the boxes above.
    for (FactaBox b : {FactaBox::Exempt, FactaBox::Rate, FactaBox::Total})
        EXPECT_EQ(f->box(b)->text(), "0.00");
}

// Counts the invoices begun on the printer, which is how the tests below tell whether a document
// was sent a second time.
std::size_t opened(const extlib::testing::RecordingPrinter& p) {
    std::size_t n = 0;
    for (const std::string& c : p.commands())
        n += c.rfind("@FACTABRE", 0) == 0;
    return n;
}

// Counts the yes/no questions alone, so that notices in the same record do not change the figure.
std::size_t questions(const ScriptedInteraction& ui) {
    std::size_t n = 0;
    for (const korvex::forms::Shown& s : ui.shown())
        n += s.buttons == korvex::forms::Buttons::YesNo;
    return n;
}

// After a close in doubt nothing more is printed until the operator says
// what came out of the printer; Si records the boxes once with the number
// typed from the paper.
TEST_F(Facta, ACloseInDoubtPrintsNothingMoreUntilTheOperatorSaysItCameOut) {
    using korvex::forms::Answer;
    auto f = open();
    fill(*f);
    // By the time the close is refused the invoice has been opened and sent, so paper may have
    // come out. That is what sets it apart from a refused opening, where the form can simply be
    // tried again.
    printer.refuse("@FACTCIERRA", 0, 0x0020, 1);
    ui.answer(Answer::No).answer(Answer::No);  // not printed? not confirmed
    f->Command1->click();
    EXPECT_EQ(opened(printer), 1u);
    // The first No says that it was not printed and the second declines to confirm that, so the
    // doubt remains.
    EXPECT_EQ(questions(ui), 2u);
    EXPECT_TRUE(
        ui.shown().back().text.contains("QUEDO EN ESTADO DESCONOCIDO: VERIFIQUE EN LA "
                                        "IMPRESORA"))
        << ui.shown().back().text.toStdString();
    EXPECT_EQ(f->box(FactaBox::Name)->text(), "ACME SA");

    // The printer would now accept a close, so the count of one opening below shows that the doubt
    // itself holds printing back, not a printer that still refuses.
    printer.reply("@FACTCIERRA", {"00000042"});
    ui.answer(Answer::Yes).text(std::nullopt);  // printed, then Esc at the number
    f->Command1->click();
    // "4x" is not a number: the attempt ends with nothing recorded and the doubt still open, just
    // as with Esc.
    ui.answer(Answer::Yes).text(QStringLiteral("4x"));
    f->Command1->click();
    EXPECT_EQ(opened(printer), 1u);
    EXPECT_EQ(headers(), 0u);
    // Every queued answer was used, so each of these clicks did ask.
    EXPECT_TRUE(ui.scriptDone());

    // 77 differs from the 42 the printer is set to reply, so finding it in the tables proves that
    // the typed number is the one recorded.
    ui.answer(Answer::Yes).text(QStringLiteral("77"));
    f->Command1->click();
    EXPECT_EQ(opened(printer), 1u);
    EXPECT_EQ(site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO"),
              (std::vector<Identity>{{"04", "A003", 77}}));
    // MOVIM must carry the same type, point and number as the DIARIO header, or the two would no
    // longer belong together.
    EXPECT_EQ(site.identities("MOVIM", "MOVTIP", "MOVPTEM", "MOVNRO"),
              (std::vector<Identity>{{"04", "A003", 77}}));
    EXPECT_EQ(ui.shown().back().text, "Factura Emitida..!!");
    EXPECT_EQ(f->box(FactaBox::Name)->text(), "");

    // Settled: the next document prints without a question.
    const std::size_t asked = questions(ui);
    fill(*f);
    f->Command1->click();
    EXPECT_EQ(opened(printer), 2u);
    EXPECT_EQ(questions(ui), asked);
    // One row is the invoice settled by hand as 77, the other the one just printed.
    EXPECT_EQ(headers(), 2u);
}

// No: the doubt is cleared, the boxes stay, and the next "Facturar" prints
// them exactly once more.
TEST_F(Facta, NotPrintedClearsTheDoubtAndTheBoxesPrintOnceMore) {
    using korvex::forms::Answer;
    auto f = open();
    fill(*f);
    printer.refuse("@FACTCIERRA", 0, 0x0020, 1);
    // No, it was not printed, and Yes to the confirmation: this pair is what clears the doubt.
    ui.answer(Answer::No).answer(Answer::Yes);
    f->Command1->click();
    EXPECT_EQ(opened(printer), 1u);
    EXPECT_EQ(f->box(FactaBox::Total)->text(), "1,171.00");
    // The list of documents in doubt is already empty after the answers, before anything is
    // printed again.
    EXPECT_TRUE(invoicing::allUnknown({&site.mapper(), std::string(presale::kDataFolder)}).empty());

    printer.reply("@FACTCIERRA", {"00000042"});
    f->Command1->click();
    EXPECT_TRUE(ui.scriptDone());
    EXPECT_EQ(opened(printer), 2u);
    // Still the two questions of the first click: the second one printed without asking.
    EXPECT_EQ(questions(ui), 2u);
    // A single row, since the attempt declared not printed left none behind.
    EXPECT_EQ(site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO"),
              (std::vector<Identity>{{"04", "A003", 42}}));
}

TEST_F(Facta, ASetUpProblemIsSaidAtOpeningAndAtEveryFacturarAndNothingIsSent) {
    // Removed before open(), because the first of the two messages is expected from the opening
    // itself.
    std::filesystem::remove(site.engineFile(tables::kComprobPath));
    auto f = open();
    fill(*f);
    f->Command1->click();
    const QString problem = "NO HAY TIPOS DE COMPROBANTE EN comprob: NO SE PUEDE FACTURAR";
    // One message comes from opening the form and one from the click; each also leaves a row in
    // the log.
    ASSERT_EQ(ui.shown().size(), 2u);
    EXPECT_EQ(ui.shown()[0].text, problem);
    EXPECT_EQ(ui.shown()[1].text, problem);
    EXPECT_EQ(log.rows.size(), 2u);
    EXPECT_TRUE(printer.calls().empty());
    EXPECT_EQ(f->box(FactaBox::Name)->text(), "ACME SA");
}

TEST_F(Facta, CerrarEndsTheForm) {
    auto f = open();
    bool ended = false;
    QObject::connect(f.get(), &frm_facta::ended, [&] { ended = true; });
    f->Command2->click();
    EXPECT_TRUE(ended);
}

// The printer takes two seconds over the close: the form keeps painting,
// says that it prints, and its buttons wait.
TEST(SlowPrinterFacta, TheEventLoopTurnsWhileTheDocumentPrints) {
    // There is no fixture here to create the application, and the form needs one.
    app();
    EngineSite site("EPU220", 3, 1);
    os::setPaths(site.mapper());
    // The quotes keep paths with spaces whole in the shell, and the script's normal output is
    // discarded.
    std::string install =
        "'" INSTALL_DRIVERS "' '" + site.root().string() + "' '" BUILD_DIR "' > /dev/null";
    // Without the installed driver the rest would fail for reasons that have nothing to do with
    // the form, so the test stops here.
    ASSERT_EQ(std::system(install.c_str()), 0);
    fiscalsim::Simulator printer(fiscalsim::Family::Epson);
    ::setenv("KORVEX_COM1", printer.start().c_str(), 1);
    printer.control("on 65 delay 2000");
    ScriptedInteraction ui;
    ScopedInteraction scope{ui};
    RecordingLog log;
    // The printers option is left at its default, so the form works through the installed driver
    // and not a recording printer.
    frm_facta::Options o;
    o.lockWait = table::LockWait::tryOnce();
    frm_facta f(site.mapper(), log, o);
    f.load();
    f.box(FactaBox::Name)->setText("ACME SA");
    f.box(FactaBox::Address)->setText("AV. SIEMPRE VIVA 742");
    f.box(FactaBox::Locality)->setText("ROSARIO");
    f.box(FactaBox::Cuit)->setText("30-12345678-9");
    f.box(FactaBox::Detail1)->setText("HONORARIOS");
    f.box(FactaBox::Taxed)->setText("100");
    f.leaveBox(FactaBox::Taxed);
    f.leaveBox(FactaBox::Rate);

    int turns = 0;
    QStringList statuses;
    bool buttonsEnabled = false;
    QTimer watch;
    // facturar() returns only when the print has ended, so this timer can fire in between only if
    // the event loop turns inside that call.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        ++turns;
        statuses << f.Status->text();
        // Accumulated over all the firings: a single moment with either button enabled is enough
        // to fail the test.
        buttonsEnabled |= f.Command1->isEnabled() || f.Command2->isEnabled();
    });
    watch.start(50);
    f.facturar();
    watch.stop();

    // 2000 ms at 50 ms would give about 40 firings; asking for 20 leaves room for a slow machine.
    EXPECT_GE(turns, 20);  // two seconds of silence at 50 ms
    EXPECT_TRUE(statuses.contains(QStringLiteral("IMPRIMIENDO...")));
    EXPECT_FALSE(buttonsEnabled);
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_EQ(ui.shown()[0].text, "Factura Emitida..!!");
    // Compared with the simulator's own last number, so the table must hold what the printer
    // really assigned.
    EXPECT_EQ(site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO"),
              (std::vector<Identity>{{"04", "A003", printer.lastNumber("invoice_A")}}));
    printer.stop();
}

// The simulated printer closes the invoice and its answer is lost: the
// form asks, a second "Facturar" prints nothing until the operator answers,
// and Si records it once under the number the printer gave it.
TEST(LostCloseFacta, TheInvoiceIsPrintedOnceAndRecordedWithThePapersNumber) {
    using korvex::forms::Answer;
    app();
    EngineSite site("EPU220", 3, 1);
    os::setPaths(site.mapper());
    std::string install =
        "'" INSTALL_DRIVERS "' '" + site.root().string() + "' '" BUILD_DIR "' > /dev/null";
    ASSERT_EQ(std::system(install.c_str()), 0);
    fiscalsim::Simulator printer(fiscalsim::Family::Epson);
    ::setenv("KORVEX_COM1", printer.start().c_str(), 1);
    printer.control("on 65 lose");
    ScriptedInteraction ui;
    ScopedInteraction scope{ui};
    RecordingLog log;
    frm_facta::Options o;
    o.lockWait = table::LockWait::tryOnce();
    frm_facta f(site.mapper(), log, o);
    f.load();
    f.box(FactaBox::Name)->setText("ACME SA");
    f.box(FactaBox::Address)->setText("AV. SIEMPRE VIVA 742");
    f.box(FactaBox::Locality)->setText("ROSARIO");
    f.box(FactaBox::Cuit)->setText("30-12345678-9");
    f.box(FactaBox::Detail1)->setText("HONORARIOS");
    f.box(FactaBox::Taxed)->setText("100");
    f.leaveBox(FactaBox::Taxed);
    f.leaveBox(FactaBox::Rate);
    // Counts documents in the simulator's journal, which tells what was printed independently of
    // what the form believes.
    auto documents = [&] {
        std::size_t n = 0;
        for (const std::string& l : printer.journal())
            n += l.find("\"type\":\"document\"") != std::string::npos;
        return n;
    };

    ui.answer(Answer::No).answer(Answer::No);
    f.facturar();
    ASSERT_EQ(documents(), 1u);
    // The number on the paper, kept here to be typed in later as the operator would read it.
    const std::int64_t number = printer.lastNumber("invoice_A");
    EXPECT_EQ(site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO").size(), 0u);

    // The doubt outlives the first call, so the same two questions come again, and the same two
    // answers leave it open.
    ui.answer(Answer::No).answer(Answer::No);
    f.facturar();
    EXPECT_EQ(documents(), 1u);

    ui.answer(Answer::Yes).text(QString::number(number));
    f.facturar();
    EXPECT_TRUE(ui.scriptDone());
    // Still one document: answering Yes records the invoice without sending it again.
    EXPECT_EQ(documents(), 1u);
    EXPECT_EQ(site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO"),
              (std::vector<Identity>{{"04", "A003", number}}));
    EXPECT_EQ(ui.shown().back().text, "Factura Emitida..!!");
    // Once the invoice is recorded it must also leave the list of documents in doubt, or the form
    // would ask about it again.
    EXPECT_TRUE(invoicing::allUnknown({&site.mapper(), std::string(presale::kDataFolder)}).empty());
    printer.stop();
}

}  // namespace
}  // namespace korvex::engine::forms
