#include "shell/forms/korvex_program.h"

#include <cstdio>

#include "platform/forms/frm_acercade.h"
#include "platform/forms/interaction.h"
#include "platform/os/paths.h"
#include "shell/core/menu_model.h"
#include "shell/core/startup.h"
#include "shell/forms/error_log_handler.h"
#include "shell/forms/frm_asignobases.h"
#include "shell/forms/frm_syserror.h"
#include "shell/forms/main_window.h"
#include "shell/forms/shell_site.h"

namespace korvex::shell::forms {

namespace {

QString q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

void registerShellForms(FormRegistry& registry) {
    registry.add("frm_syserror", openSysErrorViewer);
    registry.add("frm_asignobases", [](QWidget* main) { return new frm_asignobases(main); });
    registry.add("frm_acercade", [](QWidget* main) {
        auto* about = new korvex::forms::frm_acercade(korvex::forms::AboutSettings::load());
        about->setParent(main, about->windowFlags() | Qt::Window);
        about->showCentered(main);
        return about;
    });
}

int runKorvex(QApplication& app, const FormRegistry& registry) {
    using korvex::forms::interaction;
    InstanceCheck instance = checkSingleInstance();
    if (instance.alreadyRunning) {
        interaction().tell(q(kInstanceText), q(kInstanceTitle));
        return kAlreadyRunning;
    }
    if (!instance.lockProblem.empty())
        std::fprintf(stderr, "korvex: going on without the single-instance lock: %s\n",
                     instance.lockProblem.c_str());

    Site site = loadSite(os::paths());
    // The error log is not in place before the data folder is known: what
    // could not be read is told to the operator.
    for (const std::string& problem : site.problems)
        interaction().tell(QStringLiteral("No se pudo leer %1").arg(q(problem)),
                           korvex::forms::kMensajeDelSistema, korvex::forms::Icon::Warning);
    publishSite(site);
    setStartupSite(site);
    installErrorLog([] { return startupSite().tableFolders(); });

    MainWindow window(q(site.caption()), mainMenu(), registry);
    window.showMaximized();
    int code = app.exec();
    // Forms go with the main window, before the lock is let go.
    return code;
}

}  // namespace korvex::shell::forms
