// The engine's start and ticks over the fixture site, closing pre-sales
// without printer (MATRIZ).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "engine/core/engine.h"
#include "engine/core/engine_tables.h"
#include "engine/core/tables.h"
#include "engine_site.h"

namespace korvex::engine {
namespace {

using namespace korvex::engine::testing;
using presale::PresaleSpec;
using table::Table;

// Holds a site on disk, the recorders and an engine made on first use, so a test can change files
// or the clock before the engine exists. The engine is declared last and so destroyed first, while
// the site, the screen and the log it was given are still alive.
class Cycle : public ::testing::Test {
  protected:
    explicit Cycle(std::string sigla = "MATRIZ") : site(std::move(sigla)) {}
    Engine& engine() {
        // Later calls return the same engine, so what it remembers between ticks, such as the
        // carried date or a fault already logged, lasts through a test. Resetting engine_ gives a
        // new one.
        if (!engine_)
            engine_ = std::make_unique<Engine>(site.mapper(), ui, log, Dispatcher::standard(),
                                               table::LockWait::tryOnce());
        return *engine_;
    }
    // Gives the pre-sale the point digit of this site's configuration, which the pending rows
    // carry: digit 1 becomes point "0001".
    PresaleSpec wanted(PresaleSpec s) {
        s.pointDigit = site.pprevta();
        return s;
    }
    // Looks for the number at any position and says nothing about how often it occurs; tests that
    // need a count check log.rows themselves.
    bool logged(long number) const {
        for (const LoggedRow& r : log.rows)
            if (r.number == number)
                return true;
        return false;
    }

    EngineSite site;
    RecordingUi ui;
    RecordingLog log;
    std::unique_ptr<Engine> engine_;
};

// One tick has to move the rows of pre-sale 57 in five tables from 0X 0001 to 04 B003 while
// keeping the number 57. Pre-sale 58 shares the tables and must stay pending, which shows that
// rows are chosen by number and not just by type and point.
TEST_F(Cycle, MatrizClosesEveryRowOfThePresaleAtItsNumber) {
    PresaleSpec s = wanted(presale::insured(57, 0, true));
    s.customer = presale::customers::kRegistered;  // current account: a CTACLI debit
    s.card = presale::CardPayment{presale::kCard, table::Decimal(500, 0)};
    site.write(s);
    site.write(wanted(presale::walkIn(58, 0)));  // another pre-sale, left alone
    site.trigger(57);

    StartResult start = engine().start();
    ASSERT_TRUE(start.ticking);
    EXPECT_EQ(start.interval, 800);
    EXPECT_EQ(engine().tick(), TickResult::Closed);

    EXPECT_FALSE(std::filesystem::exists(site.triggerFile()));
    const Identity fiscal{"04", "B003", 57};
    const Identity pending58{"0X", "0001", 58};
    EXPECT_EQ(site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO"),
              (std::vector<Identity>{fiscal, pending58}));
    auto lines = site.identities("MOVIM", "MOVTIP", "MOVPTEM", "MOVNRO");
    // Two lines for each pre-sale. The assertion stops the test here on a wrong count, since the
    // indexes below would otherwise run past the end.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], fiscal);
    EXPECT_EQ(lines[1], fiscal);
    EXPECT_EQ(lines[2], pending58);
    EXPECT_EQ(site.identities("CTACLI", "CTATIP", "CTAPTEM", "CTANRO"),
              std::vector<Identity>{fiscal});
    // The co-insurer's row belongs to the same voucher.
    EXPECT_EQ(site.identities("VTAMUT", "VMTIPO", "VMPTEM", "VMNRO"),
              (std::vector<Identity>{fiscal, fiscal}));
    EXPECT_EQ(site.identities("VENTAR", "VTCTIP", "VTCPTEM", "VTCNRO"),
              std::vector<Identity>{fiscal});
    EXPECT_EQ(engine().result().ptemi, "B003");
    EXPECT_TRUE(log.rows.empty()) << log.rows[0].message;

    // The next tick has nothing to do.
    EXPECT_EQ(engine().tick(), TickResult::NoTrigger);
}

TEST_F(Cycle, NotFoundIsToldAndTheTriggerErased) {
    site.write(wanted(presale::walkIn(60, 0)));
    // The pre-sale on file is 60, so 61 matches nothing. The trigger still has to go: left in
    // place, it would be met again on the next tick.
    site.trigger(61);
    ASSERT_TRUE(engine().start().ticking);
    EXPECT_EQ(engine().tick(), TickResult::NotFound);
    EXPECT_EQ(ui.texts(),
              std::vector<std::string>{"NO SE ENCONTRO COMPROBANTE (DIARIO.DBF-<preventa>))"});
    EXPECT_FALSE(std::filesystem::exists(site.triggerFile()));
    EXPECT_EQ(site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO")[0].type, "0X");
}

TEST_F(Cycle, ATriggerStillBeingWrittenIsLeftForTheNextTick) {
    site.write(wanted(presale::walkIn(62, 0)));
    ASSERT_TRUE(engine().start().ticking);
    korvex::testing::writeFile(site.triggerFile(), "");
    // An empty trigger counts as a write in progress, so the tick neither erases it nor tells the
    // operator; the number arrives with the second trigger below.
    EXPECT_EQ(engine().tick(), TickResult::Waiting);
    EXPECT_TRUE(std::filesystem::exists(site.triggerFile()));
    EXPECT_TRUE(ui.told.empty());

    site.trigger(62);
    EXPECT_EQ(engine().tick(), TickResult::Closed);
}

TEST_F(Cycle, SearchDateTodayThenTheCarriedDate) {
    // Started on the 25th: a pre-sale of that day is found on the 26th
    // through the carried date, and one of the 26th through today.
    site.clock.t.day = 25;
    ASSERT_TRUE(engine().start().ticking);
    site.clock.t.day = 26;

    PresaleSpec yesterday = wanted(presale::walkIn(70, 0));
    yesterday.date = "20261225";
    // A pre-sale of another day is written with an explicit date; site.write serves for those of
    // the clock's current day.
    presale::writePresale(site.site(), yesterday);
    site.trigger(70);
    EXPECT_EQ(engine().tick(), TickResult::Closed);

    site.write(wanted(presale::walkIn(71, 0)));
    site.trigger(71);
    EXPECT_EQ(engine().tick(), TickResult::Closed);

    // Two days old: neither today nor the carried date.
    PresaleSpec old = wanted(presale::walkIn(72, 0));
    old.date = "20261224";
    presale::writePresale(site.site(), old);
    site.trigger(72);
    EXPECT_EQ(engine().tick(), TickResult::NotFound);
}

TEST_F(Cycle, ALockedLineIsReportedWithTheFiscalNumberAndTheRestWritten) {
    site.write(wanted(presale::walkIn(80, 0)));
    site.trigger(80);
    ASSERT_TRUE(engine().start().ticking);

    // Another program holds line 2.
    Table other = Table::open(site.data("MOVIM"), invoicing::tables::movim());
    // The lock lasts as long as the table object, so it is still held during the tick. The engine
    // was built with tryOnce and gives up on the line instead of waiting for its release.
    ASSERT_TRUE(other.lockRecord(2));
    EXPECT_EQ(engine().tick(), TickResult::Closed);

    auto lines = site.identities("MOVIM", "MOVTIP", "MOVPTEM", "MOVNRO");
    EXPECT_EQ(lines[0], (Identity{"04", "B003", 80}));
    EXPECT_EQ(lines[1], (Identity{"0X", "0001", 80}));
    EXPECT_EQ(site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO")[0],
              (Identity{"04", "B003", 80}));
    ASSERT_EQ(ui.told.size(), 1u);
    EXPECT_NE(ui.told[0].text.find("B003-80"), std::string::npos) << ui.told[0].text;
    EXPECT_NE(ui.told[0].text.find("<Gramovim> linea 2"), std::string::npos) << ui.told[0].text;
    EXPECT_TRUE(logged(kErrWriteBack));
}

TEST_F(Cycle, APresaleClosedElsewhereMeanwhileIsNotClosedAgain) {
    // The header was taken by another station between the trigger and the
    // print: it is no longer under "0X", so it is not found.
    site.write(wanted(presale::walkIn(81, 0)));
    site.trigger(81);
    ASSERT_TRUE(engine().start().ticking);
    {
        // The inner scope closes the table before the tick, so the engine meets the changed header
        // and not a table still open here.
        Table t = Table::open(site.data("DIARIO"), invoicing::tables::diario());
        ASSERT_TRUE(t.first());
        t.setString("DIATIP", "0I");
    }
    EXPECT_EQ(engine().tick(), TickResult::NotFound);
    // The lines still carry 0X, so a search by lines would have found work to do. Leaving them
    // alone shows that the header decides.
    auto lines = site.identities("MOVIM", "MOVTIP", "MOVPTEM", "MOVNRO");
    EXPECT_EQ(lines[0].type, "0X");
}

TEST_F(Cycle, AnUnreadableLinesTableKeepsTheTriggerAndLogsOnce) {
    site.write(wanted(presale::walkIn(82, 0)));
    site.trigger(82);
    ASSERT_TRUE(engine().start().ticking);
    // Without MOVIM the tick faults before it changes the header, which is still 0X at the end of
    // the two ticks.
    std::filesystem::rename(site.data("MOVIM"), site.data("MOVIM").string() + ".away");

    EXPECT_EQ(engine().tick(), TickResult::Faulted);
    EXPECT_EQ(engine().tick(), TickResult::Faulted);
    EXPECT_TRUE(std::filesystem::exists(site.triggerFile()));
    // Two faulted ticks leave one row: the same fault repeated is not logged again, or a long
    // outage would fill the log at the polling rate.
    EXPECT_EQ(log.rows.size(), 1u);
    EXPECT_EQ(site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO")[0].type, "0X");

    // With the table back, the kept trigger is served by the same engine, without a restart or a
    // new trigger.
    std::filesystem::rename(site.data("MOVIM").string() + ".away", site.data("MOVIM"));
    EXPECT_EQ(engine().tick(), TickResult::Closed);
}

TEST_F(Cycle, ATriggerLeftEmptyForTenSecondsNamesNoPresaleAndIsErased) {
    site.write(wanted(presale::walkIn(64, 0)));
    ASSERT_TRUE(engine().start().ticking);
    // The wait is counted from the tick that first sees the empty file, here 5000. At 14999 it has
    // lasted 9999 ms and goes on; at 15000 it reaches 10000 and the trigger is given up.
    site.clock.ms = 5000;
    korvex::testing::writeFile(site.triggerFile(), "");
    EXPECT_EQ(engine().tick(), TickResult::Waiting);
    site.clock.ms = 5000 + 9999;
    EXPECT_EQ(engine().tick(), TickResult::Waiting);
    EXPECT_TRUE(ui.told.empty());
    EXPECT_TRUE(log.rows.empty());

    site.clock.ms = 5000 + 10000;
    EXPECT_EQ(engine().tick(), TickResult::NotFound);
    EXPECT_EQ(ui.texts(),
              std::vector<std::string>{"NO SE ENCONTRO COMPROBANTE (DIARIO.DBF-<preventa>))"});
    EXPECT_FALSE(std::filesystem::exists(site.triggerFile()));
    ASSERT_EQ(log.rows.size(), 1u);
    EXPECT_EQ(log.rows[0].number, kErrTrigger);
    EXPECT_EQ(site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO")[0].type, "0X");

    // A trigger that is written in time restarts the wait.
    korvex::testing::writeFile(site.triggerFile(), "");
    // This is 25000 ms after the first empty file was seen, well past the limit, so Waiting shows
    // that its starting time was dropped together with that trigger.
    site.clock.ms = 30000;
    EXPECT_EQ(engine().tick(), TickResult::Waiting);
    // The line end after the number has to be accepted. The site holds only pre-sale 64, so 61 is
    // read and then not found.
    korvex::testing::writeFile(site.triggerFile(), "61\r\n");
    EXPECT_EQ(engine().tick(), TickResult::NotFound);
    korvex::testing::writeFile(site.triggerFile(), "");
    site.clock.ms = 39000;
    EXPECT_EQ(engine().tick(), TickResult::Waiting);
}

TEST_F(Cycle, APipeNamedLikeTheTriggerIsLoggedOnceAndTheNextTriggerPrints) {
    site.write(wanted(presale::walkIn(63, 0)));
    ASSERT_TRUE(engine().start().ticking);
    // Opening a pipe for reading normally blocks until something opens it for writing, and nothing
    // does here. The ticks have to return all the same, so the engine cannot simply open whatever
    // bears the trigger's name.
    ASSERT_EQ(::mkfifo(site.triggerFile().c_str(), 0600), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(engine().tick(), TickResult::Waiting);
    ASSERT_EQ(log.rows.size(), 1u);
    EXPECT_NE(log.rows[0].message.find("NO ES UN ARCHIVO COMUN"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(site.triggerFile()));

    site.trigger(63);  // written aside and renamed over the pipe
    EXPECT_EQ(engine().tick(), TickResult::Closed);
    EXPECT_EQ(site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO")[0],
              (Identity{"04", "B003", 63}));
}

TEST_F(Cycle, AMissingTriggerFolderIsLoggedAndShownAtStart) {
    // Removes the folder and not just the file. The start goes on ticking: the missing folder is
    // logged and shown as a note, and the tick then reports no trigger instead of a fault.
    std::filesystem::remove_all(site.triggerFile().parent_path());
    EXPECT_TRUE(engine().start().ticking);
    EXPECT_TRUE(logged(kErrTrigger));
    ASSERT_EQ(ui.noted.size(), 1u);
    EXPECT_NE(ui.noted[0].find("NO EXISTE LA CARPETA DE DISPARO c:\\korvex\\fiscal\\"),
              std::string::npos)
        << ui.noted[0];
    EXPECT_EQ(engine().tick(), TickResult::NoTrigger);
}

TEST_F(Cycle, APointOfSaleThatIsNotOneDigitStopsTheStart) {
    struct Case {
        const char* field;
        table::Value value;
        const char* named;
    };
    // A blank digit reads as the number 0, so the refusal has to come from the stored text. Each
    // case blanks one field and expects its name in the message.
    const Case cases[] = {
        {"PUNTOV", table::Value(), "puntov"},
        {"PPREVTA", table::Value(), "pprevta"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        {
            Table t = Table::open(site.engineFile(tables::kEngineConffisPath));
            for (bool on = t.first(); on; on = t.next())
                t.set(c.field, c.value);
        }
        ui.told.clear();
        log.rows.clear();
        // The next call to engine() builds a new one, so neither settings nor a remembered fault
        // carry over from the case before.
        engine_.reset();
        EXPECT_FALSE(engine().start().ticking);
        ASSERT_EQ(ui.told.size(), 1u);
        EXPECT_NE(ui.told[0].text.find(c.named), std::string::npos) << ui.told[0].text;
        EXPECT_TRUE(logged(kErrNoConfiguration));
        {
            // Puts a valid digit back, so the next case is refused for its own field and not for
            // this one.
            Table t = Table::open(site.engineFile(tables::kEngineConffisPath));
            for (bool on = t.first(); on; on = t.next())
                t.setInt(c.field, 1);
        }
    }
}

TEST_F(Cycle, NoMarkedRowDoesNotStart) {
    {
        Table t = Table::open(site.engineFile(tables::kEngineConffisPath));
        // Changes every row, so that no upper-case mark remains and readSettings returns nullopt.
        for (bool on = t.first(); on; on = t.next())
            t.setString("MARCA", "x");  // lower case marks nothing
    }
    EXPECT_FALSE(engine().start().ticking);
    EXPECT_EQ(ui.told.size(), 1u);
    EXPECT_TRUE(logged(kErrNoConfiguration));
}

TEST_F(Cycle, RefusedSiteLineExpressionsAreLoggedAtStart) {
    {
        Table::create(site.engineFile(kSiteLines), tables::lineasf().fields,
                      table::CreateMode::Replace);
        Table t = Table::open(site.engineFile(kSiteLines));
        table::Record r = t.blankRecord();
        r.setString("LINE2", "'CONSUMIDOR '+trim(nomb)");
        r.setString("LINE5", "EXECSCRIPT('DELETE FILE *.dbf')");
        t.append(r);
    }
    ASSERT_TRUE(engine().start().ticking);
    ASSERT_EQ(log.rows.size(), 1u);
    EXPECT_EQ(log.rows[0].number, kErrLineExpression);
    EXPECT_NE(log.rows[0].message.find("line5"), std::string::npos);
    EXPECT_FALSE(engine().siteLine(5));
    EXPECT_EQ(engine().siteLine(2), "CONSUMIDOR ");  // nomb is one blank before a loading
}

// A print procedure that reads site lines as a model's procedure does, and
// prints nothing.
class SiteLineReader : public PrintProcedure {
  public:
    // Keeps a reference, so the vector has to outlive the procedure; the test declares it before
    // the dispatcher and the engine.
    explicit SiteLineReader(std::vector<std::optional<std::string>>& seen) : seen_(seen) {}
    void print(PrintContext& ctx) override {
        ctx.eraseTrigger();
        for (int n : {2, 5, 9})
            seen_.push_back(ctx.siteLine ? ctx.siteLine(n) : std::optional<std::string>("none"));
    }

  private:
    std::vector<std::optional<std::string>>& seen_;
};

TEST_F(Cycle, AProcedureReadsTheSiteLinesOverThePresaleBeingPrinted) {
    {
        Table t = Table::open(site.engineFile(kSiteLines));
        table::Record r = t.blankRecord();
        r.setString("LINE2", "'CONSUMIDOR '+trim(nomb)");
        r.setString("LINE5", "'PTO '+wdiaptem+' '+sigla");
        t.append(r);
    }
    PresaleSpec s = wanted(presale::cardSale(59, 0));  // typed buyer GOMEZ ANA
    site.write(s);
    site.trigger(59);
    std::vector<std::optional<std::string>> seen;
    Dispatcher d;
    // The dispatcher starts empty, so this entry stands in for the usual MATRIZ close. The site's
    // sigla still selects it.
    d.add("MATRIZ", [&seen] { return std::make_unique<SiteLineReader>(seen); });
    Engine e(site.mapper(), ui, log, std::move(d), table::LockWait::tryOnce());
    ASSERT_TRUE(e.start().ticking);
    // The reader erases the trigger but sets nothing in the result, so the tick must not report a
    // close.
    EXPECT_EQ(e.tick(), TickResult::NotClosed);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "CONSUMIDOR GOMEZ ANA");
    // wdiaptem is still the pending point 0001 and not B003, because the lines are evaluated over
    // the pre-sale as loaded.
    EXPECT_EQ(seen[1], "PTO 0001 MATRIZ");
    EXPECT_EQ(seen[2], std::nullopt);  // there is no line 9
}

// The close without printer, counting the times it is reached.
class CountingMatrizClose : public MatrizClose {
  public:
    // The factory in the test makes a new object at each call, so the count lives in the test and
    // is reached by reference.
    explicit CountingMatrizClose(int& reached) : reached_(reached) {}
    void print(PrintContext& ctx) override {
        // Counted before the real close runs, so an attempt that throws is counted as well.
        ++reached_;
        MatrizClose::print(ctx);
    }

  private:
    int& reached_;
};

TEST_F(Cycle, AnInsurerTableHeldElsewhereKeepsThePresaleWholeAndLogsOnce) {
    PresaleSpec s = wanted(presale::insured(83, 0, true));
    s.customer = presale::customers::kRegistered;
    s.card = presale::CardPayment{presale::kCard, table::Decimal(500, 0)};
    site.write(s);
    site.trigger(83);
    int reached = 0;
    Dispatcher d;
    d.add("MATRIZ", [&reached] { return std::make_unique<CountingMatrizClose>(reached); });
    Engine e(site.mapper(), ui, log, std::move(d), table::LockWait::tryOnce());
    ASSERT_TRUE(e.start().ticking);

    // An exclusive open plays the other station. The optional lets the test drop the hold with
    // reset() halfway through.
    std::optional<Table> held = Table::open(site.data("VTAMUT"), table::OpenMode::Exclusive);
    EXPECT_EQ(e.tick(), TickResult::Faulted);
    EXPECT_EQ(e.tick(), TickResult::Faulted);
    // The fault comes before the print procedure is called. Otherwise a voucher could be issued
    // for a pre-sale whose insurer rows cannot be changed.
    EXPECT_EQ(reached, 0);
    EXPECT_TRUE(std::filesystem::exists(site.triggerFile()));
    ASSERT_EQ(log.rows.size(), 1u);
    EXPECT_EQ(log.rows[0].procedure, "rudizadacalT.veomutual");
    // Ends the hold before the checks, which read VTAMUT themselves, and before the tick that is
    // to succeed.
    held.reset();

    const Identity pending{"0X", "0001", 83};
    // After two faulted ticks the rows in all five tables must still be pending; one converted row
    // would mean a pre-sale split between two identities.
    EXPECT_EQ(site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO"),
              std::vector<Identity>{pending});
    for (const Identity& i : site.identities("MOVIM", "MOVTIP", "MOVPTEM", "MOVNRO"))
        EXPECT_EQ(i, pending);
    EXPECT_EQ(site.identities("VTAMUT", "VMTIPO", "VMPTEM", "VMNRO"),
              (std::vector<Identity>{pending, pending}));
    EXPECT_EQ(site.identities("VENTAR", "VTCTIP", "VTCPTEM", "VTCNRO"),
              std::vector<Identity>{pending});
    EXPECT_EQ(site.identities("CTACLI", "CTATIP", "CTAPTEM", "CTANRO"),
              std::vector<Identity>{pending});

    // The trigger was kept, so this third tick closes the pre-sale, and the procedure is reached
    // for the first time.
    EXPECT_EQ(e.tick(), TickResult::Closed);
    EXPECT_EQ(reached, 1);
    const Identity fiscal{"04", "B003", 83};
    EXPECT_EQ(site.identities("VTAMUT", "VMTIPO", "VMPTEM", "VMNRO"),
              (std::vector<Identity>{fiscal, fiscal}));
    EXPECT_EQ(site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO"),
              std::vector<Identity>{fiscal});
    // Logged once when it started and once when it ended.
    ASSERT_EQ(log.rows.size(), 2u);
    EXPECT_EQ(log.rows[1].number, kErrFaultEnded);
    EXPECT_NE(log.rows[1].message.find("PREVENTA 83 SIN IMPRIMIR"), std::string::npos)
        << log.rows[1].message;
    EXPECT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown.back(), "");
}

TEST_F(Cycle, MatrizToldAndLogsAPresaleNumberedZero) {
    // Calls the procedure directly with a context made by hand, without an engine or a tick. The
    // dereference relies on the site having a marked conffis row.
    EngineSettings settings = *readSettings(site.mapper());
    LoadedPresale p;
    p.wdiaptem = "0001";
    p.wdianro = 0;
    PrintResult result;
    int erased = 0;
    // The comma expression counts the call and then returns true, as for a trigger that was
    // erased.
    PrintContext ctx{settings, p, result, ui, log, [&erased] { return ++erased, true; }, {}};
    MatrizClose().print(ctx);
    EXPECT_EQ(erased, 1);
    // Number 0 is not taken as a voucher: the trigger goes, but the result stays unmarked and the
    // operator is told "0001-0".
    EXPECT_FALSE(result.grabosn);
    ASSERT_EQ(ui.told.size(), 1u);
    EXPECT_NE(ui.told[0].text.find("0001-0"), std::string::npos);
    EXPECT_TRUE(logged(kErrPresaleZero));
}

// Runs the same fixture with a code one letter longer than a known one, so a match on the
// beginning alone would show.
class UnknownCode : public Cycle {
  protected:
    UnknownCode() : Cycle("EPU220X") {}
};

TEST_F(UnknownCode, RefusedAtStartToldAndLoggedOnce) {
    site.write(wanted(presale::walkIn(90, 0)));
    site.trigger(90);
    StartResult r = engine().start();
    EXPECT_FALSE(r.ticking);
    ASSERT_EQ(ui.told.size(), 1u);
    EXPECT_NE(ui.told[0].text.find("EPU220X"), std::string::npos);
    EXPECT_TRUE(logged(kErrUnknownPrinter));
    // The start was refused and no tick ran, so the trigger for pre-sale 90 stays on disk.
    EXPECT_TRUE(std::filesystem::exists(site.triggerFile()));
}

}  // namespace
}  // namespace korvex::engine
