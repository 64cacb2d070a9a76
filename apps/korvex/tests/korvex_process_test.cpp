// The real korvex program, started twice: the second start shows the
// three-line message (recorded through KORVEX_INTERACTION_RECORD) and ends,
// the first keeps running with its lock; once the first is killed a new one
// starts. Runs on the offscreen platform over a fixture site.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <fstream>
#include <sstream>

#include "shell/core/tests/site_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/presale/fixture.h"
#include "tools/presale/presale.h"

namespace {

using korvex::testing::TempDir;
namespace tables = korvex::shell::tables;

// Whether process `pid` holds the flock of `file`, read from /proc/locks so
// that looking never takes the lock itself.
bool holdsLock(qint64 pid, const std::filesystem::path& file) {
    struct stat st {};
    // The inode is needed for the comparison below, so a lock file not created yet simply counts
    // as not held.
    if (stat(file.c_str(), &st) != 0)
        return false;
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream in(line);
        std::string n, kind, advisory, mode, owner, dev;
        in >> n >> kind;
        // A waiting request has an extra "->" after its number; reading past it keeps the
        // remaining fields in step.
        if (kind == "->")
            in >> kind;
        in >> advisory >> mode >> owner >> dev;
        if (kind != "FLOCK")
            continue;
        // The field reads major:minor:inode, so "08:01:1234" gives 1234 after its last colon, the
        // decimal inode to compare with st_ino.
        std::size_t cut = dev.rfind(':');
        if (cut == std::string::npos)
            continue;
        if (std::stoull(dev.substr(cut + 1)) == st.st_ino && std::stoll(owner) == pid)
            return true;
    }
    return false;
}

// Gives each test its own runtime folder, record folder and site, so that neither the instance
// lock nor the tables carry over from one test to the next. The programs started are locals of the
// test bodies, so their QProcess objects, which kill what still runs, go before these folders do.
class KorvexProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A runtime folder named by XDG_RUNTIME_DIR must be open to its owner alone, so the
        // permissions are replaced, not added to.
        std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        korvex::table::Table map = site.create("c:\\korvex\\data\\mappath", tables::mappath());
        korvex::shell::testing::addMap(map, 1, "c:", "c:\\datos");
        korvex::table::Table tabla = site.create("\\oldsys\\prg\\dbf\\tabla", tables::tabla());
        korvex::shell::testing::addCode(tabla, "TTT", "000001", "Farmacia Central");
        // Created empty, so that a test can count the entries its own run logs.
        site.create("c:\\datos\\sys_err", tables::sysErr());
    }
    // The program finds this folder through the XDG_RUNTIME_DIR that start() sets; the two must
    // name the same place.
    std::filesystem::path lockFile() const { return runtime.path() / "korvex.lock"; }
    // Starts the program on the fixture site, with its messages going to `record` and `more`
    // appended after --root. The caller owns the process.
    std::unique_ptr<QProcess> start(const std::filesystem::path& record,
                                    const QStringList& more = {}) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path().string()));
        env.insert("KORVEX_INTERACTION_RECORD", QString::fromStdString(record.string()));
        // A value inherited from the developer's shell must not compete with the --root given
        // below.
        env.remove("KORVEX_ROOT");
        p->setProcessEnvironment(env);
        // The program's error output shows up among the test's own, which helps when a start
        // fails.
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(
            QStringLiteral(KORVEX_BINARY),
            QStringList{QStringLiteral("--root"), QString::fromStdString(site.root().string())} +
                more);
        // An EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(p->waitForStarted());
        return p;
    }
    // Waits until `p` holds the instance lock; false when it ended first.
    bool waitForLock(QProcess& p) {
        while (p.state() == QProcess::Running) {
            if (holdsLock(p.processId(), lockFile()))
                return true;
            // This is both the pause between two looks at the lock and what lets QProcess notice
            // the program's end: no event loop runs here, so without it state() would stay at
            // Running.
            p.waitForFinished(50);
        }
        return false;
    }
    TempDir runtime;
    TempDir records;
    korvex::shell::testing::SiteFixture site;
};

TEST_F(KorvexProcessTest, SecondInstanceShowsTheMessageAndEnds) {
    auto first = start(records / "first");
    // The second start must come after the first has the lock; otherwise either of the two could
    // win it and the test would depend on timing.
    ASSERT_TRUE(waitForLock(*first));
    // Kept now because processId() gives 0 once the process has ended.
    const qint64 firstPid = first->processId();

    auto second = start(records / "second");
    ASSERT_TRUE(second->waitForFinished(60000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 1);
    // A record is its kind, the title, the text and a line with a lone dot. The expected text is
    // compared byte for byte, so the blank after "lo que" counts.
    EXPECT_EQ(korvex::testing::readFile(records / "second"),
              "message\n"
              "Ha iniciado el programa mas de una vez\n"
              "Ya hay una instancia de KORVEX.EXE en ejecución.\n"
              "Solo puede tener una copia a la vez por lo que \n"
              "ésta se va a cancelar automáticamente\n"
              ".\n");
    // The first one runs on, lock and all, and was never asked anything.
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_TRUE(holdsLock(firstPid, lockFile()));
    EXPECT_FALSE(std::filesystem::exists(records / "first"));

    // The kill leaves the program no chance to clean up. The kernel drops a flock with the process
    // that held it, so the third start can take the lock even if the file is still there.
    first->kill();
    ASSERT_TRUE(first->waitForFinished(60000));
    auto third = start(records / "third");
    EXPECT_TRUE(waitForLock(*third));
    // It would run on as the first did; waiting for its end keeps it from using the site while the
    // fixture is taken down.
    third->kill();
    third->waitForFinished(60000);
}

TEST_F(KorvexProcessTest, RunWithAnUnknownNameTellsAndEnds) {
    auto p = start(records / "run", {QStringLiteral("--run"), QStringLiteral("nosuch")});
    ASSERT_TRUE(p->waitForFinished(60000));
    // An unknown name has a status of its own: 2, against 1 for a second instance.
    EXPECT_EQ(p->exitCode(), 2);
    EXPECT_EQ(korvex::testing::readFile(records / "run"),
              "message\nMENSAJE DEL SISTEMA\nNo existe el programa nosuch\n.\n");
}

// The zeroing operator's setting is written from a terminal, with no display
// and no instance lock: the password reaches the file only as a hash.
TEST_F(KorvexProcessTest, ZeroingSetupStoresTheOperatorWithoutTheClearPassword) {
    // Not started through start(), which would set the offscreen platform and forward the error
    // output; here the platform is left unset and the errors stay readable for the failure
    // message.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path().string()));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KORVEX_BINARY),
            {QStringLiteral("--root"), QString::fromStdString(site.root().string()),
             QStringLiteral("--zeroing-setup")});
    ASSERT_TRUE(p.waitForStarted());
    p.write("ab\nJUAN PEREZ\nABCDEFGHIJKLM\n");
    // Closing the channel after the three lines gives the program an end of input, so it cannot
    // sit waiting for more.
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const std::string stored =
        korvex::testing::readFile(site.root() / "c" / "korvex" / "cerostock.cfg");
    // The code typed as "ab" is stored in capitals. The password is typed in capitals already, so
    // the search below would also find it had it been stored upper-cased.
    EXPECT_NE(stored.find("codigo=AB"), std::string::npos);
    EXPECT_EQ(stored.find("ABCDEFGHIJKLM"), std::string::npos);
    // The setup ends before the instance lock is reached, so it can be run while the program is
    // open.
    EXPECT_FALSE(std::filesystem::exists(lockFile()));
}

TEST_F(KorvexProcessTest, RunAgrMutWithoutItsTablesTellsLogsAndEnds) {
    auto p = start(records / "run", {QStringLiteral("--run"), QStringLiteral("agr_mut"),
                                     QStringLiteral("\\oldsys\\prg\\dbf")});
    ASSERT_TRUE(p->waitForFinished(60000));
    // A missing table is told and logged, yet the status is 0, unlike that of an unknown name.
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_EQ(korvex::testing::readFile(records / "run"),
              "message\nMENSAJE DEL SISTEMA\n"
              "No se encuentra la tabla tmutual.dbf en \\oldsys\\prg\\dbf\n.\n");
    // SetUp left this table empty, so the single row is the entry of this run.
    korvex::table::Table log = korvex::table::Table::open(site.file("c:\\datos\\sys_err"));
    EXPECT_EQ(log.recCount(), 1u);
}

// `compara` shows the open cash's pending pre-sales in the browse window,
// one row per pre-sale and seller, and ends when the window closes.
TEST_F(KorvexProcessTest, RunComparaShowsThePendingPresalesAndEnds) {
    // Same root as the --root that start() passes, so the tables written here are the ones the
    // program reads.
    const korvex::os::PathMapper mapper(site.root());
    korvex::presale::FixtureOptions options;
    // The same day as the pre-sale's date below; the browse rows print it as 26/12/2026.
    options.cashDate = "20261226";
    korvex::presale::createFixtureSite(mapper, options);
    korvex::presale::PresaleSpec spec = korvex::presale::walkIn(40, 1);  // sellers 01, 02
    spec.date = "20261226";
    spec.time = "11:00:00";
    korvex::presale::writePresale(korvex::presale::Site{mapper}, spec);
    auto p = start(records / "run", {QStringLiteral("--run"), QStringLiteral("compara")});
    ASSERT_TRUE(p->waitForFinished(60000));
    EXPECT_EQ(p->exitCode(), 0);
    const std::string run = korvex::testing::readFile(records / "run");
    ASSERT_EQ(run.rfind("browse\nPreventas Pendientes\n", 0), 0u) << run;
    // 11 is the length of "Pendientes" plus its line end, so reading starts at the first row. The
    // title checked just above guarantees that the text is found.
    std::istringstream lines(run.substr(run.find("Pendientes\n") + 11));
    std::vector<std::string> sellers;
    // The lone dot that closes the record ends the rows.
    for (std::string line; std::getline(lines, line) && line != ".";) {
        EXPECT_EQ(line.rfind("26/12/2026\t11:00:00\t0X\t0001\t40\t", 0), 0u) << line;
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string f; std::getline(in, f, '\t');)
            fields.push_back(f);
        // Stops the test before fields[6] could be read past the end of a short row. Splitting
        // this way would not count an empty last column.
        ASSERT_EQ(fields.size(), 21u) << line;
        // The prefix checked above covers fields 0 to 4; the seller is the seventh, index 6.
        sellers.push_back(fields[6]);
    }
    // Compares the order too: one row for 01, then one for 02.
    EXPECT_EQ(sellers, (std::vector<std::string>{"01", "02"}));
}

}  // namespace
