// The real quillon program: a second instance (the lock "korvex" held by
// another program of the system) shows the lock message and ends; with the
// lock free it runs the engine on a MATRIZ site and closes a dropped
// pre-sale.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <cstdlib>

#include "engine/core/tests/engine_site.h"
#include "platform/os/instance_lock.h"
#include "tests/support/temp_dir.h"

namespace {

using korvex::testing::TempDir;
using namespace korvex::engine::testing;

class Quillon : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
    }
    std::unique_ptr<QProcess> start() {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path().string()));
        env.insert("KORVEX_INTERACTION_RECORD", QString::fromStdString(record().string()));
        env.remove("KORVEX_ROOT");
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(QStringLiteral(QUILLON_BINARY),
                 {QStringLiteral("--root"), QString::fromStdString(site.root().string())});
        EXPECT_TRUE(p->waitForStarted());
        return p;
    }
    std::filesystem::path record() const { return scratch.path() / "shown.txt"; }

    TempDir runtime;
    TempDir scratch;
    EngineSite site;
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

TEST_F(Quillon, TheEngineClosesADroppedPresale) {
    korvex::presale::PresaleSpec s = korvex::presale::walkIn(57, site.pprevta());
    s.date = korvex::os::SystemClock().now().yyyymmdd();  // the program's own today
    site.write(s);
    site.trigger(57);
    auto p = start();
    // Generous time-out against a hang only; the engine ticks every 800 ms.
    for (int i = 0; i < 600 && std::filesystem::exists(site.triggerFile()); ++i)
        p->waitForFinished(100);
    EXPECT_FALSE(std::filesystem::exists(site.triggerFile()));
    for (int i = 0; i < 600; ++i) {
        if (site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO")[0].type == "04")
            break;
        p->waitForFinished(100);
    }
    EXPECT_EQ(site.identities("DIARIO", "DIATIP", "DIAPTEM", "DIANRO")[0],
              (Identity{"04", "B003", 57}));
    EXPECT_EQ(p->state(), QProcess::Running);
    p->terminate();
    p->waitForFinished(60000);
}

}  // namespace
