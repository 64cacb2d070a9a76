// The real quillon program: a second instance (the lock "korvex" held by
// another program of the system) shows the lock message and ends; with the
// lock free it runs the engine on a MATRIZ site and closes a dropped
// pre-sale, and on an Epson site prints it on the simulated printer.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <cstdlib>

#include "engine/core/tests/engine_site.h"
#include "platform/os/instance_lock.h"
#include "tests/support/temp_dir.h"
#include "tools/fiscalsim/simulator.h"

namespace {

using korvex::table::Table;
using korvex::testing::TempDir;
using namespace korvex::engine::testing;

class Quillon : public ::testing::Test {
  protected:
    explicit Quillon(std::string sigla = "MATRIZ") : site(std::move(sigla)) {}
    void SetUp() override {
        std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
    }
    std::unique_ptr<QProcess> start(const std::string& com1 = {}, QStringList extra = {}) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path().string()));
        env.insert("KORVEX_INTERACTION_RECORD", QString::fromStdString(record().string()));
        env.remove("KORVEX_ROOT");
        if (!com1.empty())
            env.insert("KORVEX_COM1", QString::fromStdString(com1));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(
            QStringLiteral(QUILLON_BINARY),
            QStringList{QStringLiteral("--root"), QString::fromStdString(site.root().string())} +
                extra);
        EXPECT_TRUE(p->waitForStarted());
        return p;
    }
    std::filesystem::path record() const { return scratch.path() / "shown.txt"; }
    // Until the trigger is taken and the first pre-sale is no longer
    // pending. Generous time-outs against a hang only; the engine ticks
    // every 800 ms.
    void waitUntilTaken(QProcess& p) {
        for (int i = 0; i < 600 && std::filesystem::exists(site.triggerFile()); ++i)
            p.waitForFinished(100);
        for (int i = 0; i < 600 && p.state() == QProcess::Running; ++i) {
            if (site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO")[0].type != "0X")
                break;
            p.waitForFinished(100);
        }
    }

    TempDir runtime;
    TempDir scratch;
    EngineSite site;
};

class QuillonOnEpson : public Quillon {
  protected:
    QuillonOnEpson() : Quillon("EPU220") {}
};

TEST_F(Quillon, ASecondInstanceShowsTheLockMessageAndEnds) {
    // Another program of the system holds the lock for this user.
    std::string before = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    auto held = korvex::os::InstanceLock::acquire("korvex");
    if (before.empty())
        unsetenv("XDG_RUNTIME_DIR");
    else
        setenv("XDG_RUNTIME_DIR", before.c_str(), 1);
    ASSERT_TRUE(held);

    auto p = start();
    ASSERT_TRUE(p->waitForFinished(60000));
    EXPECT_EQ(p->exitCode(), 1);
    std::string shown = korvex::testing::readFile(record());
    EXPECT_NE(shown.find("Ha iniciado el programa mas de una vez"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Ya hay una instancia de KORVEX.EXE en ejecución."), std::string::npos);
}

// The manual invoice takes no lock: it opens while another program holds it,
// and says at once why it cannot print on a site without document kinds.
TEST_F(Quillon, TheManualInvoiceOpensBesideAnotherProgramAndSaysWhatIsMissing) {
    std::string before = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    auto held = korvex::os::InstanceLock::acquire("korvex");
    if (before.empty())
        unsetenv("XDG_RUNTIME_DIR");
    else
        setenv("XDG_RUNTIME_DIR", before.c_str(), 1);
    ASSERT_TRUE(held);
    std::filesystem::remove(site.engineFile(korvex::engine::tables::kComprobPath));

    auto p = start({}, {QStringLiteral("--facta")});
    std::string shown;
    for (int i = 0; i < 600 && shown.find("comprob") == std::string::npos; ++i) {
        p->waitForFinished(100);
        if (std::filesystem::exists(record()))
            shown = korvex::testing::readFile(record());
    }
    EXPECT_NE(shown.find("NO HAY TIPOS DE COMPROBANTE EN comprob: NO SE PUEDE FACTURAR"),
              std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("Ha iniciado el programa mas de una vez"), std::string::npos);
    EXPECT_EQ(p->state(), QProcess::Running);
    p->terminate();
    p->waitForFinished(60000);
}

TEST_F(Quillon, TheEngineClosesADroppedPresale) {
    korvex::presale::PresaleSpec s = korvex::presale::walkIn(57, site.pprevta());
    s.date = korvex::os::SystemClock().now().yyyymmdd();  // the program's own today
    site.write(s);
    site.trigger(57);
    auto p = start();
    waitUntilTaken(*p);
    EXPECT_FALSE(std::filesystem::exists(site.triggerFile()));
    EXPECT_EQ(site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO")[0],
              (Identity{"04", "B003", 57}));
    EXPECT_EQ(p->state(), QProcess::Running);
    p->terminate();
    p->waitForFinished(60000);
}

// The program wires the Epson procedures and hands them the engine's site
// lines, evaluated over the pre-sale being printed.
TEST_F(QuillonOnEpson, PrintsADroppedPresaleOnTheTmU220AndReKeysIt) {
    std::string install =
        "'" INSTALL_DRIVERS "' '" + site.root().string() + "' '" BUILD_DIR "' > /dev/null";
    ASSERT_EQ(std::system(install.c_str()), 0);
    {
        Table t = Table::open(site.engineFile(korvex::engine::kSiteLines));
        korvex::table::Record r = t.blankRecord();
        r.setString("LINE2", "'PTO '+wdiaptem");
        t.append(r);
    }
    korvex::fiscalsim::Simulator printer(korvex::fiscalsim::Family::Epson);
    const std::string device = printer.start();
    korvex::presale::PresaleSpec s = korvex::presale::walkIn(57, site.pprevta());
    s.date = korvex::os::SystemClock().now().yyyymmdd();  // the program's own today
    site.write(s);
    site.trigger(57);

    auto p = start(device);
    waitUntilTaken(*p);
    EXPECT_EQ(p->state(), QProcess::Running);
    p->terminate();
    p->waitForFinished(60000);

    const long number = printer.lastNumber("invoice_B");
    ASSERT_GT(number, 0) << korvex::testing::readFile(record());
    const Identity fiscal{"04", "B003", number};
    EXPECT_EQ(site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO"),
              std::vector<Identity>{fiscal});
    for (const Identity& line : site.identities("MOVIM", "MOVTIP", "MOVPTEM", "MOVNRO"))
        EXPECT_EQ(line, fiscal);
    std::string document;
    for (const std::string& l : printer.journal())
        if (l.find("\"kind\":\"invoice\"") != std::string::npos)
            document = l;
    EXPECT_NE(document.find("\"status\":\"closed\""), std::string::npos) << document;
    // Site line 2 is the walk-in buyer's address on this model.
    EXPECT_NE(document.find("PTO 0001"), std::string::npos) << document;
}

}  // namespace
