// The engine window offscreen over the fixture site, its ticks driven
// directly.
// Before any Qt header: the simulator has a member named like Qt's `emit`.
#include "tools/fiscalsim/simulator.h"
//
#include "engine/forms/rudizadacalT.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "engine/core/tests/engine_site.h"
#include "engine/print/epson_procedure.h"
#include "platform/extlib/testing/recording_printer.h"
#include "platform/forms/scripted_interaction.h"

#include <QElapsedTimer>
#include <QTimer>
#include <cstdlib>

namespace korvex::engine::forms {
namespace {

using namespace korvex::engine::testing;
using korvex::forms::ScopedInteraction;
using korvex::forms::ScriptedInteraction;

// Takes the engine window through whole cycles: a pre-sale is written into the site's tables, a
// trigger names it, and a tick or the folder watcher picks it up. The tests then look at the
// trigger file, the keys of the rows, the messages and the log. The fixture tests use a recording
// printer, while the last two go through the installed driver to a port named in the environment.
// Where a message or a slow print keeps a cycle open, they check that no second cycle starts and
// that the buttons wait.
QApplication& app() {
    static int argc = 1;
    static char name[] = "engine_forms_tests";
    static char* argv[] = {name, nullptr};
    static QApplication a(argc, argv);
    return a;
}

class Window : public ::testing::Test {
  protected:
    // The printer code is a parameter so that derived fixtures can open the same window over a
    // site set up with another one.
    explicit Window(std::string sigla = "MATRIZ") : site(std::move(sigla)) { app(); }
    std::unique_ptr<rudizadacalT> open() {
        rudizadacalT::Options o;
        o.printers = printer.loader();
        o.lockWait = table::LockWait::tryOnce();
        auto w = std::make_unique<rudizadacalT>(site.mapper(), log, o);
        // The window starts working here and not in its constructor: start() shows the settings
        // and decides whether the timer runs.
        w->start();
        return w;
    }
    // Gives the pre-sale the point digit this site is configured with, in place of the one in the
    // spec.
    presale::PresaleSpec wanted(presale::PresaleSpec s) {
        s.pointDigit = site.pprevta();
        return s;
    }

    EngineSite site;
    RecordingLog log;
    extlib::testing::RecordingPrinter printer;
    ScriptedInteraction ui;
    ScopedInteraction scope{ui};
};

TEST_F(Window, ADroppedTriggerIsErasedAndThePresaleReKeyedWithinTwoTicks) {
    // Insurer, card and registered customer on one sale, so that CTACLI, VTAMUT and VENTAR hold
    // rows for it besides DIARIO and MOVIM.
    presale::PresaleSpec s = wanted(presale::insured(57, 0, false));
    s.insurers[0].plan = "00A";
    s.card = presale::CardPayment{presale::kCard, table::Decimal(100, 0)};
    s.customer = presale::customers::kRegistered;
    site.write(s);
    auto w = open();
    ASSERT_TRUE(w->ticking());
    EXPECT_EQ(w->Text5->text(), "3");
    EXPECT_EQ(w->Text6->text(), "800");
    EXPECT_EQ(w->Text1->text(), "26/12/2026");

    w->tick();  // nothing there yet
    site.trigger(57);
    // Two ticks at most, and none after the trigger is gone.
    for (int i = 0; i < 2 && std::filesystem::exists(site.triggerFile()); ++i)
        w->tick();

    EXPECT_FALSE(std::filesystem::exists(site.triggerFile()));
    // The number stays 57, so the type and the point are what tell the fiscal key from the
    // pre-sale's in this test.
    const Identity fiscal{"04", "B003", 57};
    EXPECT_EQ(site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO"),
              std::vector<Identity>{fiscal});
    for (const Identity& line : site.identities("MOVIM", "MOVTIP", "MOVPTEM", "MOVNRO"))
        EXPECT_EQ(line, fiscal);
    EXPECT_EQ(site.identities("CTACLI", "CTATIP", "CTAPTEM", "CTANRO"),
              std::vector<Identity>{fiscal});
    EXPECT_EQ(site.identities("VTAMUT", "VMTIPO", "VMPTEM", "VMNRO"),
              std::vector<Identity>{fiscal});
    EXPECT_EQ(site.identities("VENTAR", "VTCTIP", "VTCPTEM", "VTCNRO"),
              std::vector<Identity>{fiscal});
    // A normal cycle is silent: no message box to stop an unattended engine, and no row in the
    // log.
    EXPECT_TRUE(ui.shown().empty());
    EXPECT_TRUE(log.rows.empty());
}

// Answers a message box the way the operator would, after a look at the
// window: a message inside a tick runs the event loop, so the timer may
// fire and the operator may click meanwhile.
class PeekingInteraction : public ScriptedInteraction {
  public:
    rudizadacalT* window = nullptr;
    bool buttonsEnabledDuringMessage = true;
    korvex::forms::Answer message(const korvex::forms::MessageBox& box) override {
        // Read first, before the nested tick and the click below can change anything.
        buttonsEnabledDuringMessage = window->Command3->isEnabled();
        // Must be dropped because a cycle is running; if it ran, it could meet the same missing
        // pre-sale and open another message from inside this one.
        window->tick();             // the timer fires while the box is up
        window->Command4->click();  // and the operator clicks "Cierre Z"
        return ScriptedInteraction::message(box);
    }
};

TEST_F(Window, NoTickReEntersAndTheButtonsWaitWhileACycleRuns) {
    PeekingInteraction peek;
    // The newer scope takes the messages over from the fixture's own until the end of the test.
    ScopedInteraction scope2{peek};
    auto w = open();
    // message() uses this pointer without a check, so it has to be set before the first tick, and
    // open() must not show a message.
    peek.window = w.get();
    site.trigger(999);  // not there: the cycle tells it
    w->tick();

    ASSERT_EQ(peek.shown().size(), 1u);
    EXPECT_EQ(peek.shown()[0].text, "NO SE ENCONTRO COMPROBANTE (DIARIO.DBF-<preventa>))");
    EXPECT_FALSE(peek.buttonsEnabledDuringMessage);
    // click() on a disabled button does nothing, so the Z close asked for during the message never
    // reached the printer.
    EXPECT_TRUE(printer.calls().empty());
    EXPECT_TRUE(w->Command3->isEnabled());
    // The trigger is erased even though its pre-sale does not exist; left there, it would bring
    // the same message on the next tick.
    EXPECT_FALSE(std::filesystem::exists(site.triggerFile()));
}

TEST_F(Window, ATriggerDroppedIsTakenAtOnceWithoutWaitingForTheTimer) {
    {
        // The block closes the table before the window opens, and the interval has to be stored by
        // then because start() sets the timer from it.
        table::Table t = table::Table::open(site.engineFile(engine::tables::kEngineConffisPath));
        for (bool on = t.first(); on; on = t.next())
            t.setInt("TIEMPO", 60000);  // a tick a minute: only the watcher can take it
    }
    site.write(wanted(presale::walkIn(59, 0)));
    auto w = open();
    ASSERT_TRUE(w->ticking());
    ASSERT_TRUE(w->watching());
    site.trigger(59);
    // The limit of 5000 ms is far below the 60000 ms interval, so a trigger taken in time cannot
    // have been taken by the timer.
    QElapsedTimer waited;
    waited.start();
    // The watcher reports through the event loop, so the test has to keep processing events while
    // it waits.
    while (std::filesystem::exists(site.triggerFile()) && waited.elapsed() < 5000)
        app().processEvents(QEventLoop::AllEvents, 20);
    // The trigger may vanish before the cycle is over; the rows are checked only once it has
    // ended. Both waits share the one limit.
    while (w->inCycle() && waited.elapsed() < 5000)
        app().processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(std::filesystem::exists(site.triggerFile()));
    EXPECT_EQ(site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO")[0],
              (Identity{"04", "B003", 59}));
}

TEST_F(Window, MinimisingHidesTheWindowAndTheTimerGoesOn) {
    auto w = open();
    w->show();
    w->setWindowState(Qt::WindowMinimized);
    // Lets the window handle the change of state before the timer is checked.
    app().processEvents();
    EXPECT_TRUE(w->ticking());
    site.write(wanted(presale::walkIn(58, 0)));
    site.trigger(58);
    w->tick();
    EXPECT_FALSE(std::filesystem::exists(site.triggerFile()));
}

// A site whose printer code, "EPU220X", has no print procedures, so the engine must not start
// polling.
class UnknownCodeWindow : public Window {
  protected:
    UnknownCodeWindow() : Window("EPU220X") {}
};

TEST_F(UnknownCodeWindow, TheTimerNeverStarts) {
    site.write(wanted(presale::walkIn(90, 0)));
    site.trigger(90);
    auto w = open();
    EXPECT_FALSE(w->ticking());
    ASSERT_EQ(ui.shown().size(), 1u);
    EXPECT_NE(ui.shown()[0].text.indexOf("EPU220X"), -1);
    EXPECT_EQ(log.rows.size(), 1u);
    EXPECT_EQ(w->Text7->text(), "EPSON TM-U220");
    // The trigger stays where it was: an engine that cannot print must not consume the request.
    EXPECT_TRUE(std::filesystem::exists(site.triggerFile()));
}

class EpsonWindow : public Window {
  protected:
    EpsonWindow() : Window("EPU220") {}
};

TEST_F(EpsonWindow, CierreZSendsTheCommandAndEndsTheEngine) {
    auto w = open();
    bool ended = false;
    QObject::connect(w.get(), &rudizadacalT::ended, [&] { ended = true; });
    w->show();
    w->Command4->click();
    EXPECT_EQ(printer.commands(), std::vector<std::string>{"@CIERREZ|P"});
    // The code is told as unknown at start (no Epson procedures yet); the
    // buttons still talk to the printer.
    ASSERT_EQ(ui.shown().size(), 2u);
    EXPECT_EQ(ui.shown()[1].text, "Cierre Z, Terminado ");
    EXPECT_EQ(ui.shown()[1].title, korvex::forms::kInformacionDelSistema);
    EXPECT_TRUE(ended);
}

// The printer takes its time over the close: the window keeps painting and
// says what it does, and nothing else starts meanwhile.
TEST(SilentPrinterWindow, TheEventLoopTurnsAndTheWindowSaysItIsPrinting) {
    app();
    EngineSite site("EPU220", 3, 1);
    os::setPaths(site.mapper());
    std::string install =
        "'" INSTALL_DRIVERS "' '" + site.root().string() + "' '" BUILD_DIR "' > /dev/null";
    ASSERT_EQ(std::system(install.c_str()), 0);
    fiscalsim::Simulator printer(fiscalsim::Family::Epson);
    ::setenv("KORVEX_COM1", printer.start().c_str(), 1);
    printer.control("on 65 delay 2000");
    ScriptedInteraction ui;
    ScopedInteraction scope{ui};
    RecordingLog log;
    rudizadacalT::Options o;
    // With these procedures added the code is known and the timer may start. They must go in
    // before the options are moved into the window.
    print::addEpsonProcedures(o.dispatcher, site.mapper(), extlib::libraryLoader(), {});
    o.lockWait = table::LockWait::tryOnce();
    rudizadacalT w(site.mapper(), log, std::move(o));
    w.start();
    ASSERT_TRUE(w.ticking());
    site.write(presale::walkIn(57, 1));
    site.trigger(57);

    int turns = 0;
    QStringList statuses;
    bool buttonsEnabled = false;
    QTimer watch;
    // tick() returns only when the cycle has ended, so these firings show that the window's event
    // loop turned during the print.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        ++turns;
        statuses << w.Status->text();
        buttonsEnabled |= w.Command3->isEnabled();
    });
    watch.start(50);
    w.tick();
    watch.stop();

    EXPECT_GE(turns, 20);  // two seconds of silence at 50 ms
    // The pre-sale written as walkIn(57, 1) appears in the status as 0001-57.
    EXPECT_TRUE(statuses.contains(QStringLiteral("IMPRIMIENDO PREVENTA 0001-57...")));
    EXPECT_FALSE(buttonsEnabled);
    // The status is cleared when the cycle ends, so the text above had to be sampled while it ran.
    EXPECT_EQ(w.Status->text(), "");
    EXPECT_TRUE(ui.shown().empty());
    EXPECT_EQ(site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO")[0].type, "04");
    printer.stop();
}

// A port that does not open: the status line and the tray say why the
// pre-sale waits until it clears.
TEST(SilentPrinterWindow, APortThatDoesNotOpenIsShownUntilItOpens) {
    app();
    EngineSite site("EPU220", 3, 1);
    os::setPaths(site.mapper());
    std::string install =
        "'" INSTALL_DRIVERS "' '" + site.root().string() + "' '" BUILD_DIR "' > /dev/null";
    ASSERT_EQ(std::system(install.c_str()), 0);
    // A path inside the site's own folder that is never created, so opening the port fails.
    std::string missing = (site.root() / "no-such-tty").string();
    ::setenv("KORVEX_COM1", missing.c_str(), 1);
    ScriptedInteraction ui;
    ScopedInteraction scope{ui};
    RecordingLog log;
    rudizadacalT::Options o;
    print::addEpsonProcedures(o.dispatcher, site.mapper(), extlib::libraryLoader(), {});
    o.lockWait = table::LockWait::tryOnce();
    rudizadacalT w(site.mapper(), log, std::move(o));
    w.start();
    site.write(presale::walkIn(57, 1));
    site.trigger(57);
    w.tick();
    // The second tick meets the same problem, yet the log count below stays at 1: a repeated cause
    // is logged once, not on each tick.
    w.tick();
    QString why =
        QString::fromStdString("PREVENTA 0001-57 PENDIENTE: NO SE PUDO ABRIR EL PUERTO COM1 (" +
                               missing + ": no existe): COMPROBANTE NO IMPRESO");
    EXPECT_EQ(w.Status->text(), why);
    EXPECT_TRUE(w.Notes->toPlainText().contains(why));
    // The reason goes to the status and the notes and not to a message box, so the engine can go
    // on trying by itself.
    EXPECT_TRUE(ui.shown().empty());
    EXPECT_EQ(log.rows.size(), 1u);

    fiscalsim::Simulator printer(fiscalsim::Family::Epson);
    ::setenv("KORVEX_COM1", printer.start().c_str(), 1);
    // No new trigger is dropped: the pending one was kept, so one tick after the port appears is
    // enough to print.
    w.tick();
    EXPECT_EQ(w.Status->text(), "");
    // The end of the problem is logged too, which makes two rows in all.
    EXPECT_EQ(log.rows.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(site.triggerFile()));
    printer.stop();
}

}  // namespace
}  // namespace korvex::engine::forms
