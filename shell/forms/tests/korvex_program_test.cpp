// The program's start-up over a fixture site, in-process: caption and
// public variables from the site, the error log in place, the instance lock
// held while it runs and let go when "Salir del Sistema" ends it; a second
// start while the lock is held shows the message and ends.
#include "shell/forms/korvex_program.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAction>
#include <QTimer>

#include "platform/forms/error_boundary.h"
#include "platform/forms/public_variables.h"
#include "shell/core/startup.h"
#include "shell/forms/main_window.h"
#include "shell/forms/shell_site.h"
#include "shell/forms/tests/forms_fixture.h"

namespace korvex::shell::forms {
namespace {

class KorvexProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        if (const char* v = getenv("XDG_RUNTIME_DIR"))
            saved = v;
        setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);

        table::Table map = fx.site.create("c:\\korvex\\data\\mappath", tables::mappath());
        testing::addMap(map, 1, "c:", " c:\\datos ");
        table::Table tabla = fx.site.create("\\oldsys\\prg\\dbf\\tabla", tables::tabla());
        testing::addCode(tabla, "TTT", "000001", "Farmacia Central");
        testing::addCode(tabla, "TTT", "000002", "Av. Siempreviva 742");
        fx.site.create("c:\\datos\\sys_err", tables::sysErr());
    }
    void TearDown() override {
        if (saved.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    }
    static MainWindow* mainWindow() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* m = qobject_cast<MainWindow*>(w))
                return m;
        }
        return nullptr;
    }
    korvex::testing::TempDir runtime;
    std::string saved;
    testing::FormsFixture fx;
};

TEST_F(KorvexProgramTest, StartsOverTheSiteAndEndsAtSalirDelSistema) {
    FormRegistry registry;
    registerShellForms(registry);
    QString caption;
    bool lockHeldWhileRunning = false;
    std::uint32_t logRows = 0;
    QTimer::singleShot(0, [&] {
        MainWindow* w = mainWindow();
        ASSERT_TRUE(w);
        caption = w->windowTitle();
        lockHeldWhileRunning = checkSingleInstance().alreadyRunning;
        // An action that fails is logged where the start-up found the data.
        korvex::forms::guarded("prueba", [] { throw std::runtime_error("falla"); });
        logRows = table::Table::open(fx.site.file("c:\\datos\\sys_err")).recCount();
        w->barAction({7, 9})->trigger();  // a form stays open
        w->barAction({12, 1})->trigger();
    });
    EXPECT_EQ(runKorvex(*qApp, registry), 0);
    EXPECT_EQ(caption, QStringLiteral(" Z.E.P. Farmacia Central"));
    EXPECT_TRUE(lockHeldWhileRunning);
    EXPECT_EQ(logRows, 1u);
    auto& v = korvex::forms::publicVariables();
    EXPECT_EQ(v.rn1(), "Farmacia Central");
    EXPECT_EQ(v.rn2(), "Av. Siempreviva 742");
    EXPECT_EQ(v.rn3(), "");
    EXPECT_EQ(v.camino(), "c:\\datos");
    EXPECT_EQ(startupSite().defaultFolder(), "c:\\datos");
    // The lock went with the program.
    EXPECT_TRUE(checkSingleInstance().lock);
}

TEST_F(KorvexProgramTest, SecondStartShowsTheMessageAndEnds) {
    InstanceCheck first = checkSingleInstance();
    ASSERT_TRUE(first.lock);
    FormRegistry registry;
    EXPECT_EQ(runKorvex(*qApp, registry), kAlreadyRunning);
    auto told = testing::messages(fx.ui);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].title, QStringLiteral("Ha iniciado el programa mas de una vez"));
    EXPECT_EQ(told[0].text.split(QLatin1Char('\n')),
              (QStringList{"Ya hay una instancia de KORVEX.EXE en ejecución.",
                           "Solo puede tener una copia a la vez por lo que ",
                           "ésta se va a cancelar automáticamente"}));
    EXPECT_EQ(told[0].buttons, korvex::forms::Buttons::Ok);
    EXPECT_FALSE(mainWindow());
}

}  // namespace
}  // namespace korvex::shell::forms
