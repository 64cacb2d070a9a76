// korvex: the pharmacy's back-office program. Start-up and wiring only.
//
//   korvex [--root <folder>] [--run NAME [ARGS]]
// --root sets the folder holding one sub-folder per drive letter (as
// KORVEX_ROOT does). --run starts without the main window and runs one named
// program (`sto2000`, `agr_mut FOLDER`, ...) or registered form, ending with
// it. KORVEX_INTERACTION_RECORD=<file>, for tests that start
// the program, makes it show nothing: messages and dialogs are written to
// the file and answered with their default button.
#include <QApplication>
#include <QCommandLineParser>
#include <cstdlib>
#include <memory>

#include "apps/korvex/engine_forms.h"
#include "invoicing/forms/register_forms.h"
#include "platform/forms/interaction.h"
#include "platform/os/paths.h"
#include "purchasing/forms/register_forms.h"
#include "shell/forms/admin_forms.h"
#include "shell/forms/form_registry.h"
#include "shell/forms/korvex_program.h"
#include "shell/forms/recording_interaction.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("korvex"));
    QApplication::setOrganizationName(QStringLiteral("korvex"));

    QCommandLineParser args;
    QCommandLineOption root(QStringLiteral("root"),
                            QStringLiteral("Folder holding one sub-folder per drive letter."),
                            QStringLiteral("folder"));
    args.addOption(root);
    QCommandLineOption run(QStringLiteral("run"),
                           QStringLiteral("Runs one program or form, without the main window."),
                           QStringLiteral("name"));
    args.addOption(run);
    args.addPositionalArgument(QStringLiteral("args"),
                               QStringLiteral("Arguments of the program --run names."),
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

    korvex::shell::forms::FormRegistry& forms = korvex::shell::forms::formRegistry();
    korvex::shell::forms::registerShellForms(forms);
    korvex::shell::forms::registerAdminForms(forms);
    korvex::invoicing::forms::registerInvoicingForms(forms);
    korvex::purchasing::forms::registerPurchasingForms(forms);
    korvex::apps::registerEngineForms(forms);
    // Each subsystem's forms join the menu here as they are built.

    if (args.isSet(run))
        return korvex::shell::forms::runKorvexProgram(app, forms, args.value(run),
                                                      args.positionalArguments());
    return korvex::shell::forms::runKorvex(app, forms);
}
