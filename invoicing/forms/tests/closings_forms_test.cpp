// The closings form and the fiscal-memory report form, offscreen, over the
// recording printer: what each button sends, what the operator is told.
#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <thread>

#include "engine/core/tables.h"
#include "invoicing/forms/frm_cierres_epson.h"
#include "invoicing/forms/frm_se408.h"
#include "invoicing/forms/frm_se409.h"
#include "invoicing/forms/print_services.h"
#include "platform/extlib/testing/recording_printer.h"
#include "platform/forms/boxes.h"
#include "platform/forms/korvex_bar.h"
#include "platform/forms/scripted_interaction.h"
#include "platform/os/paths.h"
#include "platform/table/table.h"
#include "tests/support/recording_log.h"
#include "tests/support/temp_dir.h"

namespace korvex::invoicing::forms {
namespace {

using extlib::testing::RecordingPrinter;
using korvex::forms::ScriptedInteraction;
using korvex::forms::Shown;
using Calls = std::vector<std::string>;

using LogRecorder = test_support::RecordingLog;

// A site whose conffis has two rows: the first unmarked on COM1, the
// second marked on COM2.
struct Site {
    Site() {
        // The mapper comes first: the DOS path of the next line is resolved through it, into the
        // temporary directory.
        os::setPaths(os::PathMapper(dir.path()));
        std::filesystem::path file = os::paths().mapFile("c:\\korvex\\data\\conffis", ".dbf");
        std::filesystem::create_directories(file.parent_path());
        table::Table::create(file, engine::tables::conffis());
        table::Table t = table::Table::open(file);
        for (auto [port, mark] : {std::pair{"COM1", " "}, std::pair{"COM2", "X"}}) {
            // Each append makes the new row current for the two setString calls. COM1 has to go in
            // first, since the tests expect the port of the first row.
            t.append();
            t.setString("PUERTO", port);
            t.setString("MARCA", mark);
        }
        // Installed before any form exists; the old services are kept for the destructor.
        before = setPrintServices({printer.loader(), &log});
        korvex::forms::setInteraction(&ui);
    }
    // Runs before the members are destroyed, so the program never keeps pointers to a log or an
    // interaction that is gone.
    ~Site() {
        korvex::forms::setInteraction(nullptr);
        setPrintServices(before);
    }
    // Each message box as "title | text", in the order shown; one without a title begins with " |
    // ".
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const Shown& s : ui.shown(Shown::Kind::Message))
            out.push_back(s.title.toStdString() + " | " + s.text.toStdString());
        return out;
    }
    korvex::testing::TempDir dir;
    RecordingPrinter printer;
    LogRecorder log;
    ScriptedInteraction ui;
    PrintServices before;
};

TEST(frm_cierres_epson, EachButtonSendsItsCommandOnTheFirstRowsPortAndCloses) {
    struct Case {
        // A pointer to the accessor, so that one loop can press a different button in each case.
        QPushButton* (frm_cierres_epson::*button)() const;
        std::string command, message;
    };
    const Case cases[] = {
        {&frm_cierres_epson::cierreX, "@CIERREX|P", "Cierre X, Terminado "},
        {&frm_cierres_epson::cierreZ, "@CIERREZ|P", "Cierre Z, Terminado "},
        {&frm_cierres_epson::cancela, "@FACTCANCELA", "Cancela Comprobante Terminado "},
        {&frm_cierres_epson::cajon1, "@ABRECAJON1", "Apertura Terminada "},
    };
    for (const Case& c : cases) {
        // A fresh site for each case, so the recorded calls and messages start empty. It is
        // declared before the form, which is thus destroyed while the table and the recorders
        // still exist.
        Site site;
        frm_cierres_epson form;
        form.show();
        EXPECT_EQ(form.port(), "COM1");
        QTest::mouseClick((form.*c.button)(), Qt::LeftButton);
        // The whole conversation is compared, so a second command, a port left open or a library
        // not released fails the test.
        EXPECT_EQ(site.printer.calls(),
                  (Calls{"load c:\\korvex\\include\\epsonlink", "FP_OPEN COM1 9600",
                         "FP_WRITE " + c.command, "FP_CLOSE 7", "release"}));
        // The blank at the end of the message is part of the text compared.
        EXPECT_EQ(site.messages(), (Calls{"Informacion del Sistema | " + c.message}));
        EXPECT_FALSE(form.isVisible());
    }
}

TEST(frm_cierres_epson, RefusedCommandShowsTheStatusAndNoTerminado) {
    Site site;
    // The refusal is keyed on the command's name, without the "|P" that is sent after it. 0x0008
    // is the printer status and 0x0000 the fiscal one.
    site.printer.refuse("@CIERREZ", 0x0008, 0x0000);
    frm_cierres_epson form;
    form.show();
    QTest::mouseClick(form.cierreZ(), Qt::LeftButton);
    // 0x0008 is the fourth bit counted from 1, hence "Bit  4" under heading (1), the printer's
    // status. The sequence's own notice comes first, the form's verdict second.
    EXPECT_EQ(site.messages(),
              (Calls{"ESTADO DEL IMPRESOR FISCAL (1) | Bit  4 Impresora Fuera de Línea",
                     "MENSAJE DEL SISTEMA | Cierre Z NO Terminado, revise la impresora"}));
    // One refusal leaves one row, although the operator sees two messages.
    EXPECT_EQ(site.log.rows.size(), 1u);
}

TEST(frm_cierres_epson, CerrarSendsNothing) {
    Site site;
    frm_cierres_epson form;
    form.show();
    QTest::mouseClick(form.cerrar(), Qt::LeftButton);
    // Not even "load" is recorded: the driver is not touched.
    EXPECT_TRUE(site.printer.calls().empty());
    EXPECT_TRUE(site.messages().empty());
    EXPECT_FALSE(form.isVisible());
}

TEST(frm_se409, ReportByClosingNumberOnEachMake) {
    struct Case {
        const char* typed;
        std::string load, command;
    };
    // The numbers travel right-aligned in ten columns: 5 as nine blanks and a digit, 12 as eight
    // blanks and two digits. The last field differs by make, "d" for E and "T" for H.
    const Case cases[] = {
        {"e", "load c:\\korvex\\include\\epsonlink", "@AUDITORIAZ|         5|        12|d"},
        {"H", "load c:\\korvex\\include\\hasarlink7",
         "@DailyCloseByNumber|         5|        12|T"},
    };
    for (const Case& c : cases) {
        Site site;
        frm_se409 form;
        form.show();
        form.desde()->setValue(5);
        form.hasta()->setValue(12);
        QTest::keyClicks(form.letra(), c.typed);
        // A letter typed in lower case is turned into upper case by the box, so "e" picks the same
        // driver as "E".
        EXPECT_EQ(form.letra()->text(), QString(c.typed).toUpper());
        QTest::mouseClick(form.bar()->Command2(), Qt::LeftButton);
        EXPECT_EQ(site.printer.calls(), (Calls{c.load, "FP_OPEN COM1 9600", "FP_WRITE " + c.command,
                                               "FP_CLOSE 7", "release"}));
        EXPECT_EQ(site.messages(),
                  (Calls{"Informacion del Sistema | Fin de Informe Fiscal por Z, Terminado "}));
        EXPECT_FALSE(form.isVisible());
    }
}

TEST(frm_se409, NoLetterSendsNothingAndSaysNoTerminado) {
    Site site;
    frm_se409 form;
    form.show();
    QTest::mouseClick(form.bar()->Command2(), Qt::LeftButton);
    EXPECT_TRUE(site.printer.calls().empty());
    // The box has no title, so the line begins with the separator.
    EXPECT_EQ(site.messages(), (Calls{" | NO A SELECCIONADO LA LETRA QUE CORRESPONDE"}));
    // The form closes even though nothing was printed.
    EXPECT_FALSE(form.isVisible());
}

TEST(frm_se409, RefusedReportShowsTheFailure) {
    Site site;
    // This time the printer status is clean and the fiscal status carries 0x0020, the sixth bit
    // counted from 1: "Bit  6" under heading (2).
    site.printer.refuse("@AUDITORIAZ", 0, 0x0020);
    frm_se409 form;
    form.show();
    QTest::keyClicks(form.letra(), "E");
    QTest::mouseClick(form.bar()->Command2(), Qt::LeftButton);
    EXPECT_EQ(site.messages(),
              (Calls{"ESTADO DEL IMPRESOR FISCAL (2) | Bit  6 Comando Inválido para el Estado "
                     "Lógico del Equipo",
                     "MENSAJE DEL SISTEMA | Informe Fiscal por Z NO Terminado, revise la "
                     "impresora"}));
}

// The port is that of the first conffis row (the second carries the mark);
// the dates go as yymmdd, an empty one as six blanks, unchecked.
TEST(frm_se408, ReportByDateOnEachMake) {
    struct Case {
        const char *from, *to, *typed;
        std::string load, command;
    };
    // 05/03/2024 is day, month, year and goes out as 240305. The last case has its dates the wrong
    // way round and they are sent in that order.
    const Case cases[] = {
        {"05/03/2024", "31/03/2024", "E", "load c:\\korvex\\include\\epsonlink",
         "@AUDITORIAF|240305|240331|T"},
        {"05/03/2024", "31/03/2024", "h", "load c:\\korvex\\include\\hasarlink7",
         "@DailyCloseByDate|240305|240331|T"},
        {"", "31/03/2024", "E", "load c:\\korvex\\include\\epsonlink",
         "@AUDITORIAF|      |240331|T"},
        {"31/03/2024", "05/03/2024", "E", "load c:\\korvex\\include\\epsonlink",
         "@AUDITORIAF|240331|240305|T"},
    };
    for (const Case& c : cases) {
        // Names the command in a failure's output, as the cases share the same checks.
        SCOPED_TRACE(c.command);
        Site site;
        frm_se408 form;
        form.show();
        EXPECT_EQ(form.port(), "COM1");
        EXPECT_TRUE(form.Text1()->isEmptyDate());
        EXPECT_TRUE(form.Text2()->isEmptyDate());
        // An empty start date is left as the form opened it, which the checks above show to be
        // blank.
        if (*c.from)
            form.Text1()->setDate(*report::parseDisplayDate(c.from));
        form.Text2()->setDate(*report::parseDisplayDate(c.to));
        QTest::keyClicks(form.Text3(), c.typed);
        EXPECT_EQ(form.Text3()->text(), QString(c.typed).toUpper());
        QTest::mouseClick(form.bar()->Command2(), Qt::LeftButton);
        EXPECT_EQ(site.printer.calls(), (Calls{c.load, "FP_OPEN COM1 9600", "FP_WRITE " + c.command,
                                               "FP_CLOSE 7", "release"}));
        EXPECT_EQ(site.messages(),
                  (Calls{"Informacion del Sistema | Fin de Informe Fiscal por Z, Terminado "}));
        EXPECT_FALSE(form.isVisible());
    }
}

TEST(frm_se408, ALetterNamingNoPrinterSendsNothingAndSaysNoTerminado) {
    // No letter and an unknown letter must end alike: typing "" leaves the box empty, while "X" is
    // a letter that stands for neither make.
    for (const char* typed : {"", "X"}) {
        Site site;
        frm_se408 form;
        form.show();
        QTest::keyClicks(form.Text3(), typed);
        QTest::mouseClick(form.bar()->Command2(), Qt::LeftButton);
        EXPECT_TRUE(site.printer.calls().empty());
        EXPECT_EQ(site.messages(), (Calls{" | NO A SELECCIONADO LA LETRA QUE CORRESPONDE"}));
        EXPECT_FALSE(form.isVisible());
    }
}

TEST(frm_se408, ARefusedReportShowsTheStatusAndNoTerminado) {
    Site site;
    // Matches the command by its name, whatever dates follow; here both are blank because none was
    // set.
    site.printer.refuse("@AUDITORIAF", 0, 0x0020);
    frm_se408 form;
    form.show();
    QTest::keyClicks(form.Text3(), "E");
    QTest::mouseClick(form.bar()->Command2(), Qt::LeftButton);
    EXPECT_EQ(site.messages(),
              (Calls{"ESTADO DEL IMPRESOR FISCAL (2) | Bit  6 Comando Inválido para el Estado "
                     "Lógico del Equipo",
                     "MENSAJE DEL SISTEMA | Informe Fiscal por Z NO Terminado, revise la "
                     "impresora"}));
    // A refused report is logged once, as a refused closing is.
    EXPECT_EQ(site.log.rows.size(), 1u);
}

// A port that does not open: nothing was sent, so the printer is not blamed;
// the operator reads the port, its device and why.
TEST(frm_cierres_epson, APortThatDoesNotOpenIsNamedWithItsDeviceAndReason) {
    Site site;
    // The error number picks the reason told: EACCES reads "permiso denegado", and ENOENT in the
    // next test "no existe".
    site.printer.failOpen(EACCES, "/dev/ttyS0");
    frm_cierres_epson form;
    form.show();
    QTest::mouseClick(form.cierreZ(), Qt::LeftButton);
    // A single message: the "NO Terminado, revise la impresora" text of a refused command must not
    // follow it.
    EXPECT_EQ(site.messages(), (Calls{"MENSAJE DEL SISTEMA | NO SE PUDO ABRIR EL PUERTO COM1 "
                                      "(/dev/ttyS0: permiso denegado)"}));
    // The failed opening is logged even though no command went out.
    EXPECT_EQ(site.log.rows.size(), 1u);
}

TEST(frm_se409, APortThatDoesNotOpenIsNamedWithItsDeviceAndReason) {
    Site site;
    site.printer.failOpen(ENOENT, "/dev/ttyUSB0");
    frm_se409 form;
    form.show();
    QTest::keyClicks(form.letra(), "E");
    QTest::mouseClick(form.bar()->Command2(), Qt::LeftButton);
    // Same wording as for the closings, reached through the report form.
    EXPECT_EQ(site.messages(), (Calls{"MENSAJE DEL SISTEMA | NO SE PUDO ABRIR EL PUERTO COM1 "
                                      "(/dev/ttyUSB0: no existe)"}));
}

// A printer that takes a second over each answer.
class SlowPrinter : public extlib::FiscalPrinter {
  public:
    explicit SlowPrinter(std::unique_ptr<extlib::FiscalPrinter> inner) : inner_(std::move(inner)) {}
    int open(std::string_view port, int speed) override { return inner_->open(port, speed); }
    int trace(int flag) override { return inner_->trace(flag); }
    int setLog(std::string_view path) override { return inner_->setLog(path); }
    // Only write is slow; the other calls pass straight through. The sleep blocks the thread it
    // runs on, so the window can go on painting only if that is not the event-loop thread.
    int write(std::string_view text) override {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        return inner_->write(text);
    }
    std::string read(int field) override { return inner_->read(field); }
    int printerStatus() override { return inner_->printerStatus(); }
    int fiscalStatus() override { return inner_->fiscalStatus(); }
    bool printerBit(int n) override { return inner_->printerBit(n); }
    bool fiscalBit(int n) override { return inner_->fiscalBit(n); }
    int close(std::optional<int> handle) override { return inner_->close(handle); }
    void release() override { inner_->release(); }

  private:
    std::unique_ptr<extlib::FiscalPrinter> inner_;
};

// While a closing waits for its answer the window paints and says what it
// prints; the other buttons are off, the window stays open, and a second
// form asking to print meanwhile is told the printer is busy and sends
// nothing.
TEST(frm_cierres_epson, TheWindowPaintsWhileTheClosingWaitsAndNothingElseStarts) {
    Site site;
    // Taken before the services are replaced, so that the slow printer still records into the
    // site's printer.
    extlib::PrinterLoader recording = site.printer.loader();
    // Replaces what Site installed; Site's destructor still puts back the services from before the
    // test.
    setPrintServices({[&](std::string_view path) -> std::unique_ptr<extlib::FiscalPrinter> {
                          return std::make_unique<SlowPrinter>(recording(path));
                      },
                      &site.log});
    frm_cierres_epson form;
    form.show();
    frm_se409 other;
    other.show();
    QTest::keyClicks(other.letra(), "E");

    int turns = 0;
    QStringList lines;
    bool enabledMeanwhile = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // The post-increment makes this the fourth tick, about 200 ms in and well inside the
        // one-second wait. It happens once, so just one busy message is expected.
        if (turns++ == 3)
            other.bar()->Command2()->click();
        lines << form.printingLine()->text();
        // Gathered over every tick: a button found on even once fails the test.
        enabledMeanwhile |= form.cierreZ()->isEnabled() || form.cerrar()->isEnabled();
        // Tries to close the form at each tick, while the scope is refusing it.
        form.close();
    });
    watch.start(50);
    // Returns only when the closing has ended. The timer fires in the meantime because the wait
    // turns the event loop.
    QTest::mouseClick(form.cierreX(), Qt::LeftButton);
    watch.stop();

    // One second at 50 ms gives about twenty ticks; asking for ten leaves room for a slow machine,
    // while a blocked event loop would give next to none.
    EXPECT_GE(turns, 10);
    EXPECT_TRUE(lines.contains(QStringLiteral("IMPRIMIENDO CIERRE X...")));
    EXPECT_FALSE(enabledMeanwhile);
    // The other form's report never reached the printer.
    EXPECT_EQ(site.printer.commands(), (Calls{"@CIERREX|P"}));
    // The busy warning comes first, as it was told during the wait; the closing's own message
    // follows once the answer is in.
    EXPECT_EQ(site.messages(), (Calls{"MENSAJE DEL SISTEMA | " + std::string(kImpresoraOcupada),
                                      "Informacion del Sistema | Cierre X, Terminado "}));
    EXPECT_FALSE(form.isVisible());  // closed by the end of the closing
    // A form turned away as busy stays open, so its operator can try again.
    EXPECT_TRUE(other.isVisible());
}

}  // namespace
}  // namespace korvex::invoicing::forms
