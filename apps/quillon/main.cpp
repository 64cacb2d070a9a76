// quillon: the unattended fiscal engine beside one fiscal printer, and the
// stand-alone printer configuration. Start-up and wiring only.
//
//   quillon [--root <folder>]            the engine (`rudizada`)
//   quillon --config [--root <folder>]   the configuration editor (`vudurevozor`)
//   quillon --facta [--root <folder>]    the manual class-A invoice (`frm_facta`)
// --root sets the folder holding one sub-folder per drive letter (as
// KORVEX_ROOT does). KORVEX_INTERACTION_RECORD=<file>, for tests that start
// the program, makes it show nothing: messages are written to the file and
// answered with their default button.
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/data_tables.h"
#include "engine/core/sys_err_log.h"
#include "engine/forms/fis_conepson.h"
#include "engine/forms/frm_facta.h"
#include "engine/forms/rudizadacalT.h"
#include "engine/print/epson_procedure.h"
#include "engine/print/hasar_procedure.h"
#include "invoicing/core/printing/site_locality.h"
#include "platform/extlib/fiscal_printer.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/os/paths.h"
#include "platform/table/notices.h"
#include "platform/table/operator_text.h"
#include "shell/core/startup.h"
#include "shell/forms/recording_interaction.h"

namespace {

constexpr int kAlreadyRunning = 1;

QString q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

int main(int argc, char** argv) {
    // The options are printed without a display: a help request never asks
    // the window system for one.
    std::unique_ptr<QCoreApplication> app_;
    for (int i = 1; i < argc && !app_; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help" || a == "-h" || a == "-?" || a == "--help-all")
            app_ = std::make_unique<QCoreApplication>(argc, argv);
    }
    if (!app_)
        app_ = std::make_unique<QApplication>(argc, argv);
    QCoreApplication& app = *app_;
    QApplication::setApplicationName(QStringLiteral("quillon"));
    QApplication::setOrganizationName(QStringLiteral("korvex"));

    QCommandLineParser args;
    QCommandLineOption root(QStringLiteral("root"),
                            QStringLiteral("Carpeta con una subcarpeta por letra de unidad."),
                            QStringLiteral("carpeta"));
    QCommandLineOption config(QStringLiteral("config"),
                              QStringLiteral("Configuracion de la impresora fiscal."));
    QCommandLineOption facta(QStringLiteral("facta"),
                             QStringLiteral("Factura \"A\" manual (frm_facta)."));
    args.addOption(root);
    args.addOption(config);
    args.addOption(facta);
    args.addHelpOption();
    args.process(app);
    if (args.isSet(root))
        korvex::os::setPaths(korvex::os::PathMapper(args.value(root).toStdString()));
    const korvex::os::PathMapper& paths = korvex::os::paths();

    std::unique_ptr<korvex::shell::forms::RecordingInteraction> recording;
    if (const char* file = std::getenv(korvex::shell::forms::kRecordInteractionVariable);
        file && *file) {
        recording = std::make_unique<korvex::shell::forms::RecordingInteraction>(
            QString::fromLocal8Bit(file));
        korvex::forms::setInteraction(recording.get());
    }

    // The unattended engine logs an action's error and goes on; nobody is
    // there to answer a box about it.
    korvex::engine::SysErrLog log(paths);
    korvex::forms::setErrorHandler([&log](const std::string& where, const std::exception& e) {
        korvex::engine::logFault(log, where, e);
    });
    // What the table engine mends or refuses on its own goes to the same log.
    korvex::table::setNoticeSink([&log](const korvex::table::TableNotice& n) {
        log.log(n.table, static_cast<long>(n.code), n.message);
    });

    if (args.isSet(config)) {
        korvex::engine::forms::fis_conepson form(paths,
                                                 korvex::engine::forms::ConfigVariant::StandAlone);
        QObject::connect(&form, &korvex::engine::forms::fis_conepson::ended, &app,
                         &QApplication::quit, Qt::QueuedConnection);
        form.show();
        return app.exec();
    }

    // Someone types at this form: an error of an action is told as well as
    // logged. Like the configuration, it takes no single-instance lock.
    if (args.isSet(facta)) {
        korvex::forms::setErrorHandler([&log](const std::string& where, const std::exception& e) {
            korvex::engine::logFault(log, where, e);
            const korvex::shell::ErrorRecord r = korvex::shell::errorRecord(where, e);
            korvex::forms::interaction().tell(
                QStringLiteral("Error %1 en %2:\n%3")
                    .arg(r.number)
                    .arg(q(r.proced), q(korvex::table::operatorText(e))),
                korvex::forms::kMensajeDelSistema, korvex::forms::Icon::Critical);
        });
        korvex::engine::forms::frm_facta form(paths, log, {});
        QObject::connect(&form, &korvex::engine::forms::frm_facta::ended, &app, &QApplication::quit,
                         Qt::QueuedConnection);
        form.show();
        form.load();
        return app.exec();
    }

    korvex::shell::InstanceCheck instance = korvex::shell::checkSingleInstance();
    if (instance.alreadyRunning) {
        korvex::forms::interaction().tell(q(korvex::shell::kInstanceText),
                                          q(korvex::shell::kInstanceTitle));
        return kAlreadyRunning;
    }
    if (!instance.lockProblem.empty())
        std::fprintf(stderr, "quillon: going on without the single-instance lock: %s\n",
                     instance.lockProblem.c_str());

    // The site buyer lines are the engine's, evaluated over the pre-sale being
    // printed; the engine comes with the window, after its dispatcher.
    korvex::engine::Engine* engine = nullptr;
    auto siteLines = [&engine](int n) -> std::optional<std::string> {
        return engine ? engine->siteLine(n) : std::nullopt;
    };
    korvex::engine::forms::rudizadacalT::Options options;
    korvex::engine::print::addEpsonProcedures(options.dispatcher, paths,
                                              korvex::extlib::libraryLoader(), siteLines);
    korvex::engine::print::addHasarProcedures(options.dispatcher, paths,
                                              korvex::extlib::libraryLoader(),
                                              korvex::invoicing::printing::siteLocality());
    korvex::engine::forms::rudizadacalT window(paths, log, std::move(options));
    engine = &window.engine();
    QObject::connect(&window, &korvex::engine::forms::rudizadacalT::ended, &app,
                     &QApplication::quit, Qt::QueuedConnection);
    // An error log that cannot be written is said where someone may see it.
    log.setNotice([&window](const std::string& text) { window.note(text); });
    window.show();
    window.start();
    int rc = app.exec();
    log.setNotice({});
    return rc;
}
