#pragma once
// The "Selecciona Reparticion" choice the customer listings share: "Si" opens
// cli_reparticion over the legacy data folder and shows the workplace picked,
// "No" clears it; the run then selects that workplace, or every one.
#include <QString>
#include <optional>
#include <string>

#include "platform/forms/public_variables.h"
#include "platform/os/paths.h"

class QComboBox;

namespace korvex::forms {
class ListingForm;
class TextBox;
}  // namespace korvex::forms

namespace korvex::accounts::forms {

struct WorkplaceChoice {
    QComboBox* choice = nullptr;
    korvex::forms::TextBox* box = nullptr;
    // The workplace a run selects: the box's text with "Si", none with "No".
    std::optional<std::string> workplace() const;
};

// Adds the choice and its box to `form`'s fields (the box under `boxLabel`,
// or unlabelled when it is empty). `vars` and `paths` as the form's services
// give them (null: the program's own).
WorkplaceChoice addWorkplaceChoice(korvex::forms::ListingForm* form, const std::string& formName,
                                   korvex::forms::PublicVariables* vars,
                                   const os::PathMapper* paths, const QString& boxLabel,
                                   bool boxReadOnly);

}  // namespace korvex::accounts::forms
