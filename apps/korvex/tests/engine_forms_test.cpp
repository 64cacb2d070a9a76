// The menu's "Epson Fiscal" bar opens the main program's copy of the
// printer configuration form over the site's data folder.
#include "apps/korvex/engine_forms.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>

#include "engine/forms/fis_conepson.h"
#include "platform/forms/scripted_interaction.h"
#include "platform/os/paths.h"
#include "shell/core/menu_model.h"
#include "tests/support/temp_dir.h"
#include "tools/presale/fixture.h"

namespace korvex::apps {
namespace {

QApplication& app() {
    static int argc = 1;
    static char name[] = "korvex_wiring_tests";
    static char* argv[] = {name, nullptr};
    static QApplication a(argc, argv);
    return a;
}

const shell::MenuBar& bar(std::string_view pad, std::string_view prompt) {
    for (const shell::MenuPad& p : shell::mainMenu())
        if (p.prompt == pad)
            for (const shell::MenuBar& b : p.bars)
                if (b.prompt == prompt)
                    return b;
    throw std::runtime_error("no such bar");
}

TEST(KorvexWiring, EpsonFiscalOpensTheMainProgramsConfigurationForm) {
    app();
    korvex::testing::TempDir root;
    os::PathMapper mapper(root.path());
    os::setPaths(mapper);
    presale::createFixtureSite(mapper);
    korvex::forms::ScriptedInteraction ui;
    korvex::forms::ScopedInteraction scope{ui};

    shell::forms::FormRegistry registry;
    registerEngineForms(registry);
    const shell::MenuBar& epson = bar("Modulo Fiscal", "Epson Fiscal");
    ASSERT_TRUE(registry.has(epson.form()));

    QPointer<QWidget> w = registry.open(epson.form(), nullptr);
    auto* form = qobject_cast<engine::forms::fis_conepson*>(w.data());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "Configuracion Epson");
    // The main program's variant: no pre-sale digit, the site's rows loaded.
    EXPECT_EQ(form->box("PPREVTA"), nullptr);
    ASSERT_NE(form->box("SIGLA"), nullptr);
    EXPECT_GT(form->rows().rowCount(), 0u);
    EXPECT_TRUE(ui.shown().empty());

    // "Cerrar" closes the form itself.
    form->cerrar();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

}  // namespace
}  // namespace korvex::apps
