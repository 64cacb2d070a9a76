#pragma once
// The generic listing form: caption, gradient background, the date-range box
// when the listing takes a period, its own date boxes, one text box per
// declared input, one drop-down list per declared choice, room for the
// widgets of its own, and the button bar `korvex` or the listing's own
// buttons ("Proceso", "Conf.Impreso", "Cerrar").
#include <QWidget>
#include <functional>
#include <map>
#include <optional>

#include "platform/forms/listing.h"

class QComboBox;
class QFormLayout;
class QPushButton;

namespace korvex::forms {

class DateBox;
class KorvexBar;
class TextBox;
class fed_feh;

class ListingForm : public QWidget {
    Q_OBJECT
  public:
    // Declares the inputs' variables with their presets (and fed / feh).
    ListingForm(ListingDeclaration listing, ListingServices services = listingServices(),
                QWidget* parent = nullptr);

    const ListingDeclaration& listing() const { return listing_; }
    KorvexBar* bar() const { return bar_; }            // nullptr with buttons of its own
    fed_feh* dates() const { return dates_; }          // nullptr without a period
    DateBox* date(const std::string& variable) const;  // a box of `dates`
    TextBox* input(const std::string& variable) const;
    // The bar's Command2 and Command1, or the buttons of its own; the
    // printer button is nullptr without one.
    QPushButton* runButton() const;
    QPushButton* closeButton() const;
    QPushButton* printerButton() const { return printer_; }
    // What the run button does (by default run()), inside the error boundary.
    void setRunAction(std::function<void()> action);
    QComboBox* choice(const std::string& variable) const;
    // Where a form adds widgets of its own.
    QFormLayout* fields() const { return fields_; }
    // The last run (Command2), for tests.
    const std::optional<ListingRun>& lastRun() const { return lastRun_; }

    // Command2: copies the inputs into the public variables and runs.
    void run();

  private:
    PublicVariables& vars() const;
    ListingDeclaration listing_;
    ListingServices services_;
    KorvexBar* bar_ = nullptr;
    QPushButton* run_ = nullptr;
    QPushButton* printer_ = nullptr;
    QPushButton* close_ = nullptr;
    std::function<void()> runAction_;
    fed_feh* dates_ = nullptr;
    std::map<std::string, DateBox*> dateBoxes_;
    QFormLayout* fields_;
    std::map<std::string, TextBox*> inputs_;
    std::map<std::string, QComboBox*> choices_;
    std::optional<ListingRun> lastRun_;
};

}  // namespace korvex::forms
