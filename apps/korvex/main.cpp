// korvex: the pharmacy's back-office program. Start-up and wiring only.
//
//   korvex [--root <folder>] [--run NAME [ARGS]]
//   korvex [--root <folder>] --zeroing-setup
// --root sets the folder holding one sub-folder per drive letter (as
// KORVEX_ROOT does). --run starts without the main window and runs one named
// program (`sto2000`, `agr_mut FOLDER`, ...) or registered form, ending with
// it. --zeroing-setup reads the code, name and password of the operator
// allowed to zero the stock as three lines of standard input, stores them
// (the password only as a salted hash) and exits, without a display.
// KORVEX_INTERACTION_RECORD=<file>, for tests that start
// the program, makes it show nothing: messages and dialogs are written to
// the file and answered with their default button.
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string_view>

#include "accounts/forms/register_forms.h"
#include "apps/korvex/engine_forms.h"
#include "invoicing/forms/register_forms.h"
#include "platform/forms/interaction.h"
#include "platform/forms/listing.h"
#include "platform/os/paths.h"
#include "platform/table/notices.h"
#include "purchasing/forms/register_forms.h"
#include "shell/forms/admin_forms.h"
#include "shell/forms/error_log_handler.h"
#include "shell/forms/form_registry.h"
#include "shell/forms/korvex_program.h"
#include "shell/forms/listing_titles.h"
#include "shell/forms/recording_interaction.h"
#include "stock/core/zeroing_operator.h"
#include "stock/forms/register_forms.h"

namespace {

// Run before any window system is asked for: the setting is written from a
// terminal. -1 when the option is not given.
int zeroingSetup(int argc, char** argv) {
    bool asked = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--run")
            break;  // what follows belongs to the program it runs
        if (a == "--zeroing-setup")
            asked = true;
        if (a == "--root" && i + 1 < argc)
            korvex::os::setPaths(korvex::os::PathMapper(argv[++i]));
        else if (a.rfind("--root=", 0) == 0)
            korvex::os::setPaths(korvex::os::PathMapper(std::string(a.substr(7))));
    }
    if (!asked)
        return -1;
    return korvex::stock::runZeroingSetup(
        std::cin, std::cerr, korvex::os::paths().map(korvex::stock::kZeroingSettingsPath));
}

}  // namespace

int main(int argc, char** argv) {
    if (int status = zeroingSetup(argc, argv); status >= 0)
        return status;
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
    QApplication::setApplicationName(QStringLiteral("korvex"));
    QApplication::setOrganizationName(QStringLiteral("korvex"));

    QCommandLineParser args;
    QCommandLineOption root(QStringLiteral("root"),
                            QStringLiteral("Carpeta con una subcarpeta por letra de unidad."),
                            QStringLiteral("carpeta"));
    args.addOption(root);
    QCommandLineOption run(
        QStringLiteral("run"),
        QStringLiteral("Ejecuta un programa o formulario, sin la ventana principal."),
        QStringLiteral("nombre"));
    args.addOption(run);
    args.addPositionalArgument(QStringLiteral("args"),
                               QStringLiteral("Argumentos del programa que nombra --run."),
                               QStringLiteral("[args...]"));
    args.addHelpOption();
    args.process(app);
    if (args.isSet(root))
        korvex::os::setPaths(korvex::os::PathMapper(args.value(root).toStdString()));

    std::unique_ptr<korvex::shell::forms::RecordingInteraction> recording;
    if (const char* file = std::getenv(korvex::shell::forms::kRecordInteractionVariable);
        file && *file) {
        recording = std::make_unique<korvex::shell::forms::RecordingInteraction>(
            QString::fromLocal8Bit(file));
        korvex::forms::setInteraction(recording.get());
    }

    // Listings read their title lines from the code table at each run.
    korvex::forms::setTitleLineSource(&korvex::shell::forms::legacyTitles());

    // What the table engine mends or refuses on its own goes to SYS_ERR,
    // without a box: the operator's action went on.
    korvex::table::setNoticeSink([](const korvex::table::TableNotice& n) {
        korvex::shell::forms::logSkippedWrite(n.table, static_cast<long>(n.code), n.message);
    });

    korvex::shell::forms::FormRegistry& forms = korvex::shell::forms::formRegistry();
    korvex::shell::forms::registerShellForms(forms);
    korvex::shell::forms::registerAdminForms(forms);
    korvex::invoicing::forms::registerInvoicingForms(forms);
    korvex::purchasing::forms::registerPurchasingForms(forms);
    korvex::apps::registerEngineForms(forms);
    korvex::stock::forms::registerStockForms(forms);
    korvex::accounts::forms::registerAccountsForms(forms);
    // Each subsystem's forms join the menu here as they are built.

    if (args.isSet(run))
        return korvex::shell::forms::runKorvexProgram(static_cast<QApplication&>(app), forms,
                                                      args.value(run), args.positionalArguments());
    return korvex::shell::forms::runKorvex(static_cast<QApplication&>(app), forms);
}
