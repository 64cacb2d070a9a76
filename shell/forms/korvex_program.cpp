#include "shell/forms/korvex_program.h"

#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "platform/forms/error_boundary.h"
#include "platform/forms/frm_acercade.h"
#include "platform/forms/interaction.h"
#include "platform/forms/public_variables.h"
#include "platform/os/codepage.h"
#include "platform/os/paths.h"
#include "shell/core/menu_model.h"
#include "shell/core/startup.h"
#include "shell/forms/error_log_handler.h"
#include "shell/forms/frm_asignobases.h"
#include "shell/forms/frm_syserror.h"
#include "shell/forms/main_window.h"
#include "shell/forms/shell_site.h"
#include "shell/forms/update_forms.h"

namespace korvex::shell::forms {

namespace {

QString q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Everything of the start-up before the main window. False when another
// instance runs (told); the site is then not loaded. `instance` holds the
// lock for as long as the caller keeps it.
bool startUp(InstanceCheck& instance) {
    using korvex::forms::interaction;
    instance = checkSingleInstance();
    if (instance.alreadyRunning) {
        interaction().tell(q(kInstanceText), q(kInstanceTitle));
        return false;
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
    installErrorLog([] { return startupSite().errorLogFolders(); });
    return true;
}

bool anyWindowOpen() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](QWidget* w) { return w->isVisible(); });
}

}  // namespace

void registerShellForms(FormRegistry& registry) {
    registry.add("frm_syserror", openSysErrorViewer);
    registerUpdateForms(registry);
    registry.add("frm_asignobases", [](QWidget* main) { return new frm_asignobases(main); });
    registry.add("frm_acercade", [](QWidget* main) {
        auto* about = new korvex::forms::frm_acercade(korvex::forms::AboutSettings::load(
            QStringLiteral("KORVEX"),
            QString::fromStdString(os::cp1252ToUtf8(korvex::forms::publicVariables().rn1()))));
        about->setParent(main, about->windowFlags() | Qt::Window);
        about->showCentered(main);
        return about;
    });
}

int runKorvexProgram(QApplication& app, const FormRegistry& registry, const QString& name,
                     const QStringList& arguments) {
    using korvex::forms::interaction;
    InstanceCheck instance;
    if (!startUp(instance))
        return kAlreadyRunning;
    const std::string program = name.toStdString();
    if (!registry.hasProgram(program) && !registry.has(program)) {
        interaction().tell(QStringLiteral("No existe el programa %1").arg(name),
                           korvex::forms::kMensajeDelSistema, korvex::forms::Icon::Warning);
        return kUnknownProgram;
    }
    QWidget* window = nullptr;
    bool failed = true;
    korvex::forms::guarded(program, [&] {
        window = registry.run(program, arguments);
        failed = false;
    });
    if (failed)
        return kProgramFailed;
    if (!window || !anyWindowOpen())
        return 0;
    // Windows that go without closing (deleted by their form) end the program
    // too once none is left.
    QObject::connect(window, &QObject::destroyed, &app, [] {
        QTimer::singleShot(0, [] {
            if (!anyWindowOpen())
                QCoreApplication::exit(0);
        });
    });
    return app.exec();
}

int runKorvex(QApplication& app, const FormRegistry& registry) {
    InstanceCheck instance;
    if (!startUp(instance))
        return kAlreadyRunning;
    const Site& site = startupSite();

    MainWindow window(q(site.caption()), mainMenu(), registry);
    window.showMaximized();
    int code = app.exec();
    // Forms go with the main window, before the lock is let go.
    return code;
}

}  // namespace korvex::shell::forms
