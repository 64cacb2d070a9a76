#pragma once
// cumplealerta, "Cumple Alerta" (buttons of its own): at opening, the
// customers whose birth date has the system date's day and month, under
// "Feliz Cumpleaños!!!!!!!!!!". "Imprimir" selects them again into cumplemes,
// previews the layout cumplealerta (also over no rows) and closes the screen;
// "Conf.Impr." is the printer setup dialog; "Salir" closes.
#include <memory>

#include "platform/forms/listing_form.h"
#include "platform/report/table_dataset.h"

class QLineEdit;

namespace korvex::forms {
class DataGrid;
}

namespace korvex::accounts::forms {

class cumplealerta : public korvex::forms::ListingForm {
    Q_OBJECT
  public:
    // CLIENTE from the legacy data folder, the screen's default folder,
    // through `paths` (nullptr: the program's mapper); today from os::clock().
    explicit cumplealerta(
        korvex::forms::ListingServices services = korvex::forms::listingServices(),
        const os::PathMapper* paths = nullptr, QWidget* parent = nullptr);

    QLineEdit* fecha() const { return fecha_; }
    korvex::forms::DataGrid* list() const { return list_; }

  private:
    korvex::forms::ListingServices services_;
    QLineEdit* fecha_;
    korvex::forms::DataGrid* list_;
    std::unique_ptr<report::ResultDataset> shown_;
};

}  // namespace korvex::accounts::forms
