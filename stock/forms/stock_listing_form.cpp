/*
 * Builds the section, percentage and comment inputs and turns them into one stock listing. Buscar
 * writes the section to the public variables, and a run reads it back from there, not from the
 * line edits; the percentage comes straight from the spin box. The run opens the table the form
 * supplies, repairs it when asked, selects the rows, closes the table, and hands the rows to the
 * preview or, when there are none, shows a message. Both actions execute inside `guarded`, so what
 * they throw arrives there.
 */
#include "stock/forms/stock_listing_form.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "platform/forms/degrades.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/interaction.h"
#include "platform/forms/korvex_bar.h"
#include "platform/forms/listing.h"
#include "platform/forms/public_variables.h"
#include "platform/os/codepage.h"
#include "platform/os/paths.h"
#include "shell/core/code_table.h"
#include "stock/core/movement.h"
#include "stock/core/tables.h"
#include "stock/forms/stock_services.h"

namespace korvex::stock::forms {

using korvex::forms::guarded;
using korvex::forms::Icon;
using korvex::forms::interaction;
using korvex::forms::publicVariables;
using report::Value;

namespace {

constexpr const char* kWorkTable = "\\korvex\\data\\tsto04";
const QString kNoStock = QStringLiteral("No se encuentra Ningun Producto con Stock");
const QString kNoStockTitle = korvex::forms::kMensajesDelSistemaMixedCase;

// Carries units and scale over as integers, so 12.50 passes as 1250 with scale 2 and never goes
// through a double.
report::Decimal reportDecimal(const table::Decimal& d) {
    return report::Decimal::of(static_cast<std::int64_t>(d.units()), d.scale());
}

table::Decimal tableDecimal(double v) {
    return table::Decimal::fromDouble(v, 2);
}

// The first `n` characters of a stored text, as UTF-8.
std::string firstChars(std::string_view cp1252, std::size_t n) {
    // Cuts before converting: in cp1252 a character is one byte, so `n` counts characters. Cutting
    // the UTF-8 text instead could split an accented letter, which takes two bytes there.
    return os::cp1252ToUtf8(cp1252.substr(0, std::min(n, cp1252.size())));
}

}  // namespace

void tellNotListable(const std::string& procedure, const std::string& file,
                     const std::string& detail, int errorNumber) {
    // The row is logged before the message is shown, and both carry the same file and detail.
    sysErrReporter().log(procedure, errorNumber, file + ": " + detail);
    interaction().tell(QStringLiteral("NO SE PUEDE LISTAR EL ARCHIVO ") +
                           QString::fromStdString(file) + QStringLiteral(": ") +
                           QString::fromStdString(detail),
                       korvex::forms::kMensajesDelSistema, Icon::Warning);
}

StockListingForm::StockListingForm(const char* name, const QString& caption, StockListing listing,
                                   const char* layout, QWidget* parent)
    : QWidget(parent), name_(name), listing_(listing), layout_(layout) {
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(caption);
    // CustomizeWindowHint turns off Qt's default title-bar hints, and only the title is asked for
    // again, so the window gets no close button of its own.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    korvex::forms::degrades(this);
    korvex::forms::PublicVariables& vars = publicVariables();
    vars.declare("spro", Value::text(" "));
    vars.declare("nsec", Value::text(" "));
    vars.declare("fri", Value::number(report::Decimal::of(0, 2)));
    vars.declare("sumastock", Value::number(report::Decimal::of(0, 0)));

    fields_ = new QFormLayout(this);
    seccion_ = new QLineEdit(QStringLiteral(" "), this);
    seccion_->setObjectName(QStringLiteral("seccion"));
    // Read-only, as is the name beside it: both fields change only through chooseSection(), which
    // keeps them equal to `spro` and `nsec`.
    seccion_->setReadOnly(true);
    seccion_->setMaxLength(1);
    nombreSeccion_ = new QLineEdit(QStringLiteral(" "), this);
    nombreSeccion_->setObjectName(QStringLiteral("nsec"));
    nombreSeccion_->setReadOnly(true);
    buscar_ = new QPushButton(QStringLiteral("Buscar"), this);
    auto* section = new QHBoxLayout;
    section->addWidget(seccion_);
    section->addWidget(nombreSeccion_);
    section->addWidget(buscar_);
    fields_->addRow(QStringLiteral("Seccion"), section);
    porcentaje_ = new QDoubleSpinBox(this);
    porcentaje_->setObjectName(QStringLiteral("fri"));
    porcentaje_->setDecimals(2);
    porcentaje_->setRange(-999.99, 999.99);
    porcentaje_->setValue(0);
    porcentaje_->setSuffix(QStringLiteral(" %"));
    fields_->addRow(QStringLiteral("Dif.Público/Farmacia"), porcentaje_);
    comentario_ = new QLineEdit(this);
    comentario_->setObjectName(QStringLiteral("comentario"));
    comentario_->setMaxLength(50);
    fields_->addRow(QStringLiteral("Comentario"), comentario_);
    bar_ = new korvex::forms::KorvexBar(this);
    fields_->addRow(bar_);
    bar_->setCommand2Action([this] { run(); });
    connect(buscar_, &QPushButton::clicked, this, [this] { chooseSection(); });
}

void StockListingForm::chooseSection() {
    guarded(name_ + ".Buscar", [&] {
        korvex::forms::PublicVariables& vars = publicVariables();
        // A section once chosen stays for the life of the form.
        if (sectionChosen_)
            return;
        shell::CodeTable tabla = shell::CodeTable::open(dataTable("TABLA"));
        std::vector<shell::CodeRow> rows = tabla.rowsOfClass("SEC");
        QStringList entries;
        for (const shell::CodeRow& r : rows)
            entries << QString::fromStdString(firstChars(r.tabdat, 12)).trimmed();
        // The entries are built in the order of `rows`, so the index picked is also the index of
        // the row. A cancelled list or an index out of range leaves the section unchosen, and
        // Buscar can be used again.
        std::optional<int> chosen = interaction().pickList(QStringLiteral("Secciones"), entries);
        if (!chosen || *chosen < 0 || *chosen >= static_cast<int>(rows.size()))
            return;
        const shell::CodeRow& row = rows[static_cast<std::size_t>(*chosen)];
        const std::string_view code = table::trimRight(row.tabren);
        // The section is the last character of the code without its trailing blanks: "03  " gives
        // "3". A blank code gives a single space, because back() on an empty view is undefined.
        const std::string letter = code.empty() ? std::string(" ") : std::string(1, code.back());
        const std::string name = firstChars(row.tabdat, 25);
        // Stored as UTF-8, like the name; run() turns the letter back into cp1252 for the
        // selection.
        vars.setText("spro", os::cp1252ToUtf8(letter));
        vars.setText("nsec", name);
        seccion_->setText(QString::fromStdString(os::cp1252ToUtf8(letter)));
        nombreSeccion_->setText(QString::fromStdString(name));
        sectionChosen_ = true;
    });
}

StockListingForm::Listed StockListingForm::liveStock() {
    return {table::Table::open(dataTable(tables::stock().name), tables::stock()), true};
}

std::optional<StockListingForm::Listed> StockListingForm::openListed() {
    return liveStock();
}

void StockListingForm::run() {
    guarded(name_ + ".korvex.Command2", [&] {
        korvex::forms::PublicVariables& vars = publicVariables();
        // Rounded to two decimals once, here, so the layout's `fri` and the selection work with
        // the same percentage: 12.5 becomes 12.50 in both.
        const table::Decimal fri = tableDecimal(porcentaje_->value());
        vars.set("fri", Value::number(reportDecimal(fri)));
        std::optional<Listed> listed = openListed();
        if (!listed)
            return;
        if (listed->repair) {
            // The repair comes before the selection so that the rows are read from the repaired
            // table. It uses the bounded retry, so a locked row raises no prompt, and a message it
            // returns is shown without stopping the listing.
            RepairResult repaired =
                repairUnitsPerPack(listed->table, shortRetry(), sysErrReporter());
            if (!repaired.message.empty())
                interaction().tell(QString::fromStdString(repaired.message),
                                   korvex::forms::kMensajesDelSistema, Icon::Warning);
        }
        std::optional<table::Result> rows;
        try {
            rows = selectValuedStock(listed->table,
                                     {listing_, os::utf8ToCp1252(vars.text("spro")), fri});
        } catch (const MissingStockFields& e) {
            // Returning here leaves TSTO04 and the count of the previous run as they were.
            tellNotListable(name_, listed->table.path().filename().string(), e.what(),
                            static_cast<int>(table::ErrorCode::NotFound));
            return;
        }
        // The selected rows no longer need the table, so it is closed before any message or
        // preview can keep the operator waiting.
        listed->table.close();
        // Taken now because the selection callback below moves the rows away.
        lastCount_ = rows->rowCount();
        if (rows->empty()) {
            // TSTO04 is replaced also when nothing is listed, as every run does.
            table::writeWorkTable(*rows, os::paths().mapFile(kWorkTable, ".dbf"));
            interaction().tell(kNoStock, kNoStockTitle, Icon::Information);
            return;
        }
        korvex::forms::ListingDeclaration listing;
        listing.form = name_;
        listing.caption = windowTitle();
        listing.workTable = kWorkTable;
        listing.layout = std::string("\\korvex\\reports\\") + layout_;
        listing.variables = {"spro", "nsec", "fri", "sumastock"};
        listing.emptyText = kNoStock;
        listing.emptyTitle = kNoStockTitle;
        // Captures `rows` by reference and moves out of it, so it must be called while run() is
        // still active, and a second call would find the rows already gone.
        listing.select = [&rows](korvex::forms::PublicVariables&) {
            return korvex::forms::ListingSelection(std::move(*rows));
        };
        korvex::forms::runListing(listing, korvex::forms::listingServices());
    });
}

}  // namespace korvex::stock::forms
