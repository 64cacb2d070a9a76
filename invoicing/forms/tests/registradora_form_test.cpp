// frm_registradora offscreen over the fixture site and a recording
// printer: the amounts and "TOTAL", the modes and "N.Ticket", what a
// printed document records and what a failure leaves in the boxes.
#include "invoicing/forms/frm_registradora.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "invoicing/core/tables.h"
#include "invoicing/forms/print_services.h"
#include "platform/extlib/testing/recording_printer.h"
#include "platform/forms/scripted_interaction.h"
#include "platform/os/paths.h"
#include "platform/table/table.h"
#include "shell/core/folders.h"
#include "tests/support/recording_log.h"
#include "tests/support/temp_dir.h"
#include "tools/presale/fixture.h"

namespace korvex::invoicing::forms {
namespace {

using extlib::testing::RecordingPrinter;
using korvex::forms::Answer;
using korvex::forms::ScriptedInteraction;
using korvex::forms::Shown;
using Calls = std::vector<std::string>;
using table::Decimal;

// Dereferences the parse result unchecked, so the text has to be a valid decimal literal.
Decimal d(const char* text) {
    return *Decimal::parse(text);
}

// Puts the form's process-wide dependencies (paths, print services, interaction) under the test's
// control. The constructor body runs once all members exist, so the addresses it hands out are
// valid. The destructor body runs before any member is destroyed, so the globals stop pointing at
// them in time.
struct Site {
    Site() {
        // The paths must be set before the fixture is created, because createFixtureSite writes
        // wherever os::paths() points.
        os::setPaths(os::PathMapper(dir.path()));
        presale::createFixtureSite(os::paths());  // puntov 2, COM1
        before = setPrintServices({printer.loader(), &log});
        korvex::forms::setInteraction(&ui);
    }
    ~Site() {
        korvex::forms::setInteraction(nullptr);
        setPrintServices(before);
    }
    std::filesystem::path diario() const {
        return os::paths().mapFile(std::string(shell::kLegacyDataFolder) + "\\DIARIO", ".dbf");
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const Shown& s : ui.shown(Shown::Kind::Message))
            out.push_back(s.text.toStdString());
        return out;
    }
    // Opens the table afresh on each call, so the count comes from the file and not from a handle
    // opened before the form wrote to it.
    std::uint32_t headers() const { return table::Table::open(diario()).recCount(); }
    korvex::testing::TempDir dir;
    RecordingPrinter printer;
    test_support::RecordingLog log;
    ScriptedInteraction ui;
    PrintServices before;
};

// Changes only the box's text. "TOTAL" follows when leaveTotal() is called, so tests call that
// before pressing Aceptar.
void type(frm_registradora& f, std::size_t bucket, const char* amount) {
    f.bucket(bucket)->setText(QString::fromUtf8(amount));
}

TEST(frm_registradora, ATicketIsPrintedRecordedAndTheBoxesCleared) {
    Site site;
    // The number in the closing reply becomes the document's number: "00000321" is expected in
    // DIANRO as 321.
    site.printer.reply("@TIQUECIERRA", {"00000321"});
    frm_registradora f;
    f.show();
    EXPECT_EQ(f.windowTitle(), "Vodedevareze RE");
    EXPECT_TRUE(f.ticketMode()->isChecked());
    EXPECT_FALSE(f.ticketNumber()->isEnabled());
    EXPECT_EQ(f.aceptar()->accessibleName(), "Aceptar");
    const std::uint32_t before = site.headers();

    type(f, 1, "121");
    f.aceptar()->click();  // "TOTAL" still 0.00: nothing
    EXPECT_TRUE(site.printer.calls().empty());
    EXPECT_TRUE(site.messages().empty());

    f.leaveTotal();
    EXPECT_EQ(f.total()->text(), "121.00");
    f.aceptar()->click();
    // The item carries the full 121.00 with its rate of .2100. The split into net and tax appears
    // only in the recorded header.
    EXPECT_EQ(site.printer.commands(),
              (Calls{"@SINCRO", "@TIQUEABRE|C",
                     "@TIQUEITEM|CONTADO PERFUMERIA|1.000|121.00|.2100|M|1|00000000|0",
                     "@TIQUECIERRA|T"}));
    EXPECT_TRUE(site.messages().empty());
    EXPECT_EQ(f.bucket(1)->text(), "0.00");
    EXPECT_EQ(f.total()->text(), "0.00");

    ASSERT_EQ(site.headers(), before + 1);
    table::Table t = table::Table::open(site.diario());
    ASSERT_TRUE(t.last());
    EXPECT_EQ(t.getString("DIATIP"), "04");
    EXPECT_EQ(t.getString("DIAPTEM"), "B002");
    EXPECT_EQ(t.getDecimal("DIANRO"), d("321"));
    // 121.00 / 1.21 = 100.00 net, which leaves 21.00 of tax. DIACAJ02 keeps the whole 121.00, the
    // column number being the bucket index plus one.
    EXPECT_EQ(t.getDecimal("DIATGRA"), d("100.00"));
    EXPECT_EQ(t.getDecimal("DIATIVA1"), d("21.00"));
    EXPECT_EQ(t.getDecimal("DIACAJ02"), d("121.00"));
}

TEST(frm_registradora, ACreditNoteAgainstATicketNumberAndBackToTicket) {
    Site site;
    site.printer.reply("@FACTCIERRA", {"00000077"});
    frm_registradora f;
    f.show();
    f.creditMode()->setChecked(true);
    EXPECT_TRUE(f.ticketNumber()->isEnabled());
    f.ticketNumber()->setText("45");
    // Bucket 0 is recorded whole in DIATEXE, while bucket 6 is split into net and tax, so one note
    // covers both paths.
    type(f, 0, "50");
    type(f, 6, "10");
    f.leaveTotal();
    EXPECT_EQ(f.total()->text(), "60.00");
    f.aceptar()->click();
    const Calls sent = site.printer.commands();
    // Stops the test here on a wrong count, since sent[1] and sent.back() below need the elements
    // to exist.
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_NE(sent[1].find("|Corresp.Fact.0002-45|0002- 45|"), std::string::npos) << sent[1];
    EXPECT_EQ(sent.back(), "@FACTCIERRA|M|B|FINAL");
    // Success also puts the form back in ticket mode, with the ticket number emptied and disabled,
    // so the next document starts from the default.
    EXPECT_TRUE(f.ticketMode()->isChecked());
    EXPECT_EQ(f.ticketNumber()->text(), "");
    EXPECT_FALSE(f.ticketNumber()->isEnabled());

    table::Table t = table::Table::open(site.diario());
    ASSERT_TRUE(t.last());
    EXPECT_EQ(t.getString("DIATIP"), "04");
    EXPECT_EQ(t.getString("DIAPTEM"), "0002");
    // The boxes held positive amounts, but a credit note is recorded with its signs reversed. For
    // bucket 6, 10.00 / 1.21 rounds to 8.26 and the remaining 1.74 is tax.
    EXPECT_EQ(t.getDecimal("DIATEXE"), d("-50.00"));
    EXPECT_EQ(t.getDecimal("DIATGRA"), d("-8.26"));
    EXPECT_EQ(t.getDecimal("DIATIVA1"), d("-1.74"));
    EXPECT_EQ(t.getDecimal("DIACAJ07"), d("-10.00"));
}

TEST(frm_registradora, AfterAFailureTheBoxesKeepTheirAmounts) {
    Site site;
    // The refusal comes after the ticket has been opened on the printer, so the form has to send a
    // cancel as its last command.
    site.printer.refuse("@TIQUEITEM", 0, 0x0020);
    frm_registradora f;
    f.show();
    const std::uint32_t before = site.headers();
    // The comma is accepted as a thousands separator. "TOTAL" shows the normalised 1,050.50, while
    // the bucket keeps the text exactly as typed.
    type(f, 0, "1,050.5");
    f.leaveTotal();
    f.aceptar()->click();
    EXPECT_EQ(site.printer.commands().back(), "@TIQUECANCELA");
    ASSERT_FALSE(site.messages().empty());
    EXPECT_EQ(site.messages().back(), "TICKET NO GENERADO");
    EXPECT_EQ(f.bucket(0)->text(), "1,050.5");
    EXPECT_EQ(f.total()->text(), "1,050.50");
    EXPECT_EQ(site.headers(), before);
    EXPECT_EQ(site.log.rows.size(), 1u);
}

TEST(frm_registradora, ANegativeBucketIsRefusedBeforeAnythingIsSent) {
    Site site;
    frm_registradora f;
    f.show();
    type(f, 0, "10");
    // The sum would still be positive (10 - 3 = 7), so the refusal must come from checking each
    // bucket and not the total.
    type(f, 4, "-3");
    f.leaveTotal();
    f.aceptar()->click();
    EXPECT_TRUE(site.printer.calls().empty());
    EXPECT_EQ(site.messages(),
              (std::vector<std::string>{"El importe de O.SOCIALES no puede ser negativo"}));
}

TEST(frm_registradora, ALockGivenUpIsSaidWithTheDocumentAndLogged) {
    Site site;
    site.printer.reply("@TIQUECIERRA", {"00000322"});
    table::Table other = table::Table::open(site.diario());
    // This second handle holds the file lock during the whole click, so the form cannot record the
    // ticket it has just printed.
    ASSERT_TRUE(other.lockFile());
    // Answers are used in order: Retry brings the same prompt a second time, and Cancel gives up.
    // With the final warning that makes three messages.
    site.ui.answer(Answer::Retry).answer(Answer::Cancel);
    frm_registradora f;
    f.show();
    const std::uint32_t before = site.headers();
    type(f, 0, "10");
    f.leaveTotal();
    f.aceptar()->click();
    const std::vector<std::string> shown = site.messages();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], "INTENTANDO GRABAR...DIARIO.DBF..<ENTER>=ReIntenta <ESC>=Sale ");
    EXPECT_EQ(shown[1], shown[0]);
    // The warning names the document with the number from the printer's reply, because the paper
    // exists while DIARIO has no record of it.
    EXPECT_EQ(shown[2],
              "EL TICKET B002-322 SE IMPRIMIO Y NO SE GRABO EN DIARIO: SE ESTAN "
              "PERDIENDO DATOS, LLAME AL SOPORTE TECNICO");
    EXPECT_EQ(site.log.rows.size(), 1u);
    other.unlockFile();
    EXPECT_EQ(site.headers(), before);
}

}  // namespace
}  // namespace korvex::invoicing::forms
