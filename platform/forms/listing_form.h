#pragma once
// The generic listing form: caption, gradient background, the date-range box
// when the listing takes a period, one text box per declared input, one
// drop-down list per declared choice, room for the widgets of its own, and
// the button bar `korvex`.
#include <QWidget>
#include <map>
#include <optional>

#include "platform/forms/listing.h"

class QComboBox;
class QFormLayout;

namespace korvex::forms {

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
    KorvexBar* bar() const { return bar_; }
    fed_feh* dates() const { return dates_; }  // nullptr without a period
    TextBox* input(const std::string& variable) const;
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
    KorvexBar* bar_;
    fed_feh* dates_ = nullptr;
    QFormLayout* fields_;
    std::map<std::string, TextBox*> inputs_;
    std::map<std::string, QComboBox*> choices_;
    std::optional<ListingRun> lastRun_;
};

}  // namespace korvex::forms
