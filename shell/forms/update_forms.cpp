/*
 * Fills a form registry with factories, each under its own name. A form's factory is handed a
 * QWidget pointer; a program's factory gets the argument list, checks its length where it needs
 * arguments, and then either runs its work to the end and returns nullptr or returns a newly made
 * widget.
 */
#include "shell/forms/update_forms.h"

#include <stdexcept>

#include "shell/forms/calendar_widgets.h"
#include "shell/forms/frm_actprecios.h"
#include "shell/forms/frm_agrmut.h"
#include "shell/forms/interface.h"
#include "shell/forms/price_imports.h"

namespace korvex::shell::forms {

namespace {

// Extra arguments are accepted and too few throw std::invalid_argument. It has to run before any
// arguments[i] is read, since a QStringList must not be indexed past its end.
void requireArguments(const QStringList& arguments, int count, const char* usage) {
    if (arguments.size() < count)
        throw std::invalid_argument(std::string("usage: ") + usage);
}

}  // namespace

void registerUpdateForms(FormRegistry& registry) {
    registry.add("frm_actprecios", [](QWidget* main) { return new frm_actprecios(main); });
    // Nothing in the system opens the calendar: `korvex --run MultiCalTest`.
    registry.add("MultiCalTest", [](QWidget*) { return new MultiCalTest; });
    registry.addProgram("sto2000", [](const QStringList&) -> QWidget* {
        runDrugImport("sto2000");
        return nullptr;
    });
    registry.addProgram("sto20dds", [](const QStringList&) -> QWidget* {
        runPerfumeryImport("sto20dds");
        return nullptr;
    });
    registry.addProgram("agr_mut", [](const QStringList& arguments) -> QWidget* {
        requireArguments(arguments, 1, "agr_mut FOLDER");
        agr_mut(arguments[0]);
        return nullptr;
    });
    registry.addProgram("frm_agrmut", [](const QStringList& arguments) -> QWidget* {
        requireArguments(arguments, 1, "frm_agrmut FOLDER");
        return new frm_agrmut(arguments[0]);
    });
    registry.addProgram("zipxinterface", [](const QStringList& arguments) -> QWidget* {
        requireArguments(arguments, 2, "zipxinterface FILE FOLDER");
        auto* dialog = new interface;
        dialog->origen()->setText(QStringLiteral("\\BASE\\") + arguments[0]);
        dialog->destino()->setText(arguments[1].trimmed());
        return dialog;
    });
}

}  // namespace korvex::shell::forms
