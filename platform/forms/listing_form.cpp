/*
 * Builds a listing window from its declaration and, on the run button, carries the boxes' contents
 * into the public variables and hands over to runListing(). The constructor declares each box's
 * variable with the box's start value and keeps the box in a map under that variable's name; run()
 * goes through the same maps to copy the values back. Either the shared bar or a row of the
 * listing's own buttons is created, and both end in runAction_, which is run() until a form
 * replaces it.
 */
#include "platform/forms/listing_form.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/forms/date_controls.h"
#include "platform/forms/degrades.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/korvex_bar.h"

namespace korvex::forms {

namespace {

// A numeric box's value: blank, or anything but a number, is 0.
report::Value numberOf(const QString& text) {
    // Trimmed first, so a box holding only spaces counts as blank.
    auto d = report::Decimal::parse(text.trimmed().toStdString());
    return report::Value::number(d ? *d : report::Decimal::of(0, 0));
}

}  // namespace

ListingForm::ListingForm(ListingDeclaration listing, ListingServices services, QWidget* parent)
    : QWidget(parent, Qt::Window), listing_(std::move(listing)), services_(std::move(services)) {
    setObjectName(QString::fromStdString(listing_.form));
    setWindowTitle(listing_.caption);
    if (!listing_.windowCloseBox) {
        // CustomizeWindowHint turns off the default title bar buttons; with only the title hint
        // added back, no close box is left.
        setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    }
    if (listing_.gradient) {
        degrades(this);
    }
    auto* layout = new QVBoxLayout(this);
    fields_ = new QFormLayout;
    layout->addLayout(fields_);
    for (const auto& [name, value] : listing_.declares) {
        vars().declare(name, value);
    }
    if (listing_.dateRange) {
        dates_ = new fed_feh(this);
        fields_->addRow(dates_);
    }
    for (const ListingDate& d : listing_.dates) {
        auto* box = new DateBox(this);
        box->setObjectName(QString::fromStdString(d.variable));
        if (d.today) {
            box->setToday();
        }
        // Read back from the box after setToday(), so the variable and the box start with the same
        // date.
        vars().declare(d.variable, report::Value::date(box->date()));
        fields_->addRow(d.label, box);
        // The variable name is the key here and in the maps below, so two boxes of one kind need
        // different names.
        dateBoxes_[d.variable] = box;
    }
    for (const ListingInput& in : listing_.inputs) {
        vars().declare(in.variable, in.number ? numberOf(in.preset)
                                              : report::Value::text(in.preset.toStdString()));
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
    bool waitsForChoice = false;
    for (const ListingChoice& c : listing_.choices) {
        auto* box = new QComboBox(this);
        box->setObjectName(QString::fromStdString(c.variable));
        for (const ListingChoice::Entry& e : c.entries) {
            box->addItem(e.shown, QString::fromStdString(e.value));
        }
        // A combo box selects its first entry by itself once items are added, so -1 has to be set
        // explicitly, and after the items, to show no choice.
        box->setCurrentIndex(c.preset ? *c.preset : -1);
        waitsForChoice = waitsForChoice || !c.preset;
        // The variable takes the entry's hidden value, not the shown text: with the entry "FISCAL"
        // / "F" at preset 0 it starts as "F". at() throws std::out_of_range for a preset beyond
        // the entries.
        vars().declare(c.variable,
                       report::Value::text(c.preset ? c.entries.at(*c.preset).value : ""));
        fields_->addRow(c.label, box);
        choices_[c.variable] = box;
    }
    layout->addStretch();
    // Set before the buttons are wired. Their handlers read runAction_ at click time, so
    // setRunAction() works later without connecting again.
    runAction_ = [this] { run(); };
    if (listing_.buttons) {
        const ListingButtons& b = *listing_.buttons;
        auto* row = new QHBoxLayout;
        row->addStretch();
        const std::string form = listing_.form;
        run_ = new QPushButton(b.run, this);
        run_->setObjectName(QStringLiteral("Proceso"));
        row->addWidget(run_);
        connect(run_, &QPushButton::clicked, this,
                [this, form] { guarded(form + ".Proceso", runAction_); });
        if (!b.printer.isEmpty()) {
            printer_ = new QPushButton(b.printer, this);
            printer_->setObjectName(QStringLiteral("ConfImpresora"));
            row->addWidget(printer_);
            connect(printer_, &QPushButton::clicked, this, [this, form] {
                guarded(form + ".ConfImpresora",
                        [this] { (services_.ui ? *services_.ui : interaction()).choosePrinter(); });
            });
        }
        close_ = new QPushButton(b.close, this);
        close_->setObjectName(QStringLiteral("Cerrar"));
        row->addWidget(close_);
        connect(close_, &QPushButton::clicked, this, [this] { close(); });
        // printer_ is still null when its label is empty, hence the check in the loop.
        for (QPushButton* p : {run_, printer_, close_}) {
            if (p) {
                p->setAutoDefault(false);
                p->setMinimumWidth(96);
            }
        }
        layout->addLayout(row);
    } else {
        bar_ = new KorvexBar(this);
        layout->addWidget(bar_);
        // No guarded() here: the bar's run2() already wraps the action, under this window's object
        // name.
        bar_->setCommand2Action([this] { runAction_(); });
    }
    if (waitsForChoice) {
        // Enabled by the first choice made in a list without a preset, and
        // enabled from then on.
        runButton()->setEnabled(false);
        // activated fires on the user's choice, not on setCurrentIndex(), so filling a list from
        // code does not enable the button. With two lists lacking a preset, a choice in either one
        // enables it.
        for (const ListingChoice& c : listing_.choices) {
            if (!c.preset) {
                connect(choices_[c.variable], &QComboBox::activated, runButton(),
                        [this] { runButton()->setEnabled(true); });
            }
        }
    }
}

QPushButton* ListingForm::runButton() const {
    // The constructor creates either the bar or the own buttons, never both, so bar_ alone tells
    // which set is in use.
    return bar_ ? bar_->Command2() : run_;
}

QPushButton* ListingForm::closeButton() const {
    return bar_ ? bar_->Command1() : close_;
}

void ListingForm::setRunAction(std::function<void()> action) {
    // Replaces the default entirely: run() is then called only if the new action calls it.
    runAction_ = std::move(action);
}

DateBox* ListingForm::date(const std::string& variable) const {
    auto it = dateBoxes_.find(variable);
    // A name the listing did not declare gives nullptr, as in input() and choice() below.
    return it == dateBoxes_.end() ? nullptr : it->second;
}

PublicVariables& ListingForm::vars() const {
    return services_.vars ? *services_.vars : publicVariables();
}

TextBox* ListingForm::input(const std::string& variable) const {
    auto it = inputs_.find(variable);
    return it == inputs_.end() ? nullptr : it->second;
}

QComboBox* ListingForm::choice(const std::string& variable) const {
    auto it = choices_.find(variable);
    return it == choices_.end() ? nullptr : it->second;
}

void ListingForm::run() {
    if (dates_) {
        // A date typed but not yet taken (the run button pressed with the
        // mouse) counts as typed; a refused one keeps the box's last date.
        dates_->Text1()->commit();
        dates_->Text2()->commit();
        vars().setPeriod(dates_->Text1()->date(), dates_->Text2()->date());
    }
    // commit() first, for the same reason as with the period above: a date still being typed has
    // to reach date() before it is copied.
    for (const auto& [variable, box] : dateBoxes_) {
        box->commit();
        vars().setDate(variable, box->date());
    }
    for (const ListingInput& in : listing_.inputs) {
        // at() finds a box for each declared input, since the constructor made one for each.
        const QString text = inputs_.at(in.variable)->text();
        if (in.number) {
            vars().set(in.variable, numberOf(text));
        } else {
            vars().setText(in.variable, text.toStdString());
        }
    }
    // A list with nothing chosen has index -1 and stores an empty string, the same value its
    // variable was declared with.
    for (const auto& [variable, box] : choices_) {
        vars().setText(variable, box->currentIndex() < 0
                                     ? std::string()
                                     : box->currentData().toString().toStdString());
    }
    // Cleared first, so that a run that throws leaves no result instead of the previous one.
    lastRun_.reset();
    lastRun_ = runListing(listing_, services_);
    // Not reached when runListing() throws, so the form then stays open for another try. With
    // closesAfterEmptyRun alone, a count of 0 closes the form and a count of 1 does not.
    if (listing_.closesAfterRun || (listing_.closesAfterEmptyRun && lastRun_->count == 0)) {
        close();
    }
}

}  // namespace korvex::forms
