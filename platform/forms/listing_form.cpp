#include "platform/forms/listing_form.h"

#include <QFormLayout>
#include <QVBoxLayout>

#include "platform/forms/date_controls.h"
#include "platform/forms/degrades.h"
#include "platform/forms/korvex_bar.h"

namespace korvex::forms {

ListingForm::ListingForm(ListingDeclaration listing, ListingServices services, QWidget* parent)
    : QWidget(parent, Qt::Window), listing_(std::move(listing)), services_(std::move(services)) {
    setObjectName(QString::fromStdString(listing_.form));
    setWindowTitle(listing_.caption);
    degrades(this);
    auto* layout = new QVBoxLayout(this);
    fields_ = new QFormLayout;
    layout->addLayout(fields_);
    if (listing_.dateRange) {
        dates_ = new fed_feh(this);
        fields_->addRow(dates_);
    }
    for (const ListingInput& in : listing_.inputs) {
        vars().declare(in.variable, report::Value::text(in.preset.toStdString()));
        auto* box = new TextBox(this);
        box->setObjectName(QString::fromStdString(in.variable));
        if (in.maxLength > 0) {
            box->setMaxLength(in.maxLength);
        }
        box->setUpperCase(in.upperCase);
        box->setText(in.preset);
        box->setToolTip(in.toolTip);
        fields_->addRow(in.label, box);
        inputs_[in.variable] = box;
    }
    layout->addStretch();
    bar_ = new KorvexBar(this);
    layout->addWidget(bar_);
    bar_->setCommand2Action([this] { run(); });
}

PublicVariables& ListingForm::vars() const {
    return services_.vars ? *services_.vars : publicVariables();
}

TextBox* ListingForm::input(const std::string& variable) const {
    auto it = inputs_.find(variable);
    return it == inputs_.end() ? nullptr : it->second;
}

void ListingForm::run() {
    if (dates_) {
        // A date typed but not yet taken (the run button pressed with the
        // mouse) counts as typed; a refused one keeps the box's last date.
        dates_->Text1()->commit();
        dates_->Text2()->commit();
        vars().setPeriod(dates_->Text1()->date(), dates_->Text2()->date());
    }
    for (const auto& [variable, box] : inputs_) {
        vars().setText(variable, box->text().toStdString());
    }
    lastRun_.reset();
    lastRun_ = runListing(listing_, services_);
    if (listing_.closesAfterRun) {
        close();
    }
}

}  // namespace korvex::forms
