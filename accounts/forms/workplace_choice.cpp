/*
 * Puts a No/Si combo and a text box on a listing form, and later turns them into the workplace a
 * run selects. Picking "Si" passes through the public variable selrepa: it is blanked, the picker
 * runs over it, and its text lands in the box, which workplace() reads together with the combo.
 */
#include "accounts/forms/workplace_choice.h"

#include <QComboBox>
#include <QFormLayout>

#include "accounts/forms/cli_reparticion.h"
#include "accounts/forms/listing_tables.h"
#include "platform/forms/boxes.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/listing_form.h"
#include "platform/os/codepage.h"
#include "shell/core/folders.h"

namespace korvex::accounts::forms {

std::optional<std::string> WorkplaceChoice::workplace() const {
    // Index 1 is "Si"; "No" (0) and an empty selection (-1) both select no workplace.
    if (choice->currentIndex() != 1)
        return std::nullopt;
    // With "Si" a blank box still gives a value, not nullopt.
    return os::utf8ToCp1252(box->text().toStdString());
}

WorkplaceChoice addWorkplaceChoice(korvex::forms::ListingForm* form, const std::string& formName,
                                   korvex::forms::PublicVariables* vars,
                                   const os::PathMapper* paths, const QString& boxLabel,
                                   bool boxReadOnly) {
    WorkplaceChoice w;
    w.choice = new QComboBox(form);
    w.choice->setObjectName(QStringLiteral("Selecciona Reparticion"));
    w.choice->addItems({QStringLiteral("No"), QStringLiteral("Si")});
    form->fields()->addRow(QStringLiteral("Selecciona Reparticion"), w.choice);
    w.box = new korvex::forms::TextBox(form);
    w.box->setObjectName(QStringLiteral("reparticion"));
    w.box->setReadOnly(boxReadOnly);
    if (boxLabel.isEmpty()) {
        form->fields()->addRow(w.box);
    } else {
        form->fields()->addRow(boxLabel, w.box);
    }
    korvex::forms::TextBox* box = w.box;
    // The signal also fires when "Si" is chosen again, so the picker can be reopened. `vars` and
    // `paths` are captured as pointers and must outlive the form.
    QObject::connect(w.choice, &QComboBox::activated, form, [=](int index) {
        korvex::forms::guarded(formName + ".Combo1", [&] {
            if (index == 1) {
                korvex::forms::PublicVariables& v = vars ? *vars : korvex::forms::publicVariables();
                v.setText("selrepa", " ");
                cli_reparticion picker(v, shell::kLegacyDataFolder, mapperOr(paths), form);
                picker.run();
                box->setText(QString::fromStdString(v.text("selrepa")));
            } else {
                box->clear();
            }
        });
    });
    return w;
}

}  // namespace korvex::accounts::forms
