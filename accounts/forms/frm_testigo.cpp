/*
 * Builds the audit tape listing and its form. The declaration's selection turns the public
 * variables into typed inputs, opens nine tables, writes the full tape to ttestigo and returns the
 * filtered rows for the preview. The opener adds a date box and a point of sale list to the
 * generic form and copies their values into the same public variables, which are the sole link
 * between these controls and the selection.
 */
#include "accounts/forms/frm_testigo.h"

#include <QComboBox>
#include <QFormLayout>
#include <QPushButton>

#include "accounts/core/tables.h"
#include "accounts/core/testigo_selection.h"
#include "accounts/forms/listing_tables.h"
#include "invoicing/core/tables.h"
#include "platform/forms/boxes.h"
#include "platform/forms/korvex_bar.h"
#include "platform/forms/listing_form.h"
#include "platform/os/clock.h"
#include "platform/os/codepage.h"
#include "shell/core/folders.h"
#include "shell/core/tables.h"
#include "stock/core/tables.h"

namespace korvex::accounts::forms {

using korvex::forms::ListingChoice;
using korvex::forms::ListingDeclaration;
using korvex::forms::ListingInput;
using korvex::forms::ListingSelection;
using korvex::forms::PublicVariables;

namespace {

constexpr const char* kPoint = "ptovta";  // the digit of "Pto Venta", "" for none

}  // namespace

ListingDeclaration frm_testigo(const os::PathMapper* paths) {
    ListingDeclaration d;
    d.form = "frm_testigo";
    d.caption = QStringLiteral("Testigo de Ticket/Facturas");
    d.inputs = {
        ListingInput{"tur", QStringLiteral("Nro Caja"), 2, QStringLiteral("01"), false, {}}};
    d.choices = {ListingChoice{"tipocpbt",
                               QStringLiteral("Tipo Comprobante"),
                               {{QStringLiteral("FISCAL"), "F"},
                                {QStringLiteral("TODO"), "T"},
                                {QStringLiteral("ESTADO X0"), "0"},
                                {QStringLiteral("ESTADO XI"), "I"}},
                               0}};
    // Declared as empty text so that a run without a chosen point reads an empty string, which the
    // selection turns into 0.
    d.declares = {{kPoint, report::Value::text("")}};
    d.select = [paths](PublicVariables& v) {
        const os::PathMapper& mapper = mapperOr(paths);
        TestigoInputs in;
        in.cashDate = v.fed().yyyymmdd;
        // The public variables hold UTF-8 while the tables hold code page 1252, so the number is
        // converted before it is compared with table data.
        in.cashNro = os::utf8ToCp1252(v.text("tur"));
        in.type = caj02mType(v.text("tipocpbt"));
        const std::string point = v.text(kPoint);
        // Takes the first character as the digit: "7" gives '7' - '0' = 7, and no choice gives 0.
        // This relies on the list below storing single digits, 1 to 9, and not the four-character
        // labels.
        in.point = point.empty() ? 0 : point[0] - '0';
        const std::string_view legacy = shell::kLegacyDataFolder;
        table::Table diario = openListingTable(invoicing::tables::diario(), legacy, mapper);
        table::Table movim = openListingTable(invoicing::tables::movim(), legacy, mapper);
        table::Table vtamut = openListingTable(invoicing::tables::vtamut(), legacy, mapper);
        table::Table ventar = openListingTable(invoicing::tables::ventar(), legacy, mapper);
        table::Table mutual = openListingTable(tables::mutual(), legacy, mapper);
        table::Table tarjetas = openListingTable(tables::tarjetas(), legacy, mapper);
        table::Table stock = openListingTable(stock::tables::stock(), legacy, mapper);
        table::Table vende = openListingTable(shell::tables::vende(), legacy, mapper);
        table::Table cliente = openListingTable(tables::cliente(), legacy, mapper);
        // The tables are passed by position, so their order here must match the members of the
        // structure selectTestigo takes.
        AuditTape tape = selectTestigo(
            {diario, movim, vtamut, ventar, mutual, tarjetas, stock, vende, cliente}, in);
        // Replaced at every run, also by an empty tape: nothing of an
        // earlier run is left to be shown.
        table::writeWorkTable(tape.ttestigo, mapper.mapFile("c:\\korvex\\data\\ttestigo", ".dbf"));
        return ListingSelection(std::move(tape.testigo));
    };
    d.workTable = "c:\\korvex\\data\\testigo";
    d.layout = "\\korvex\\reports\\testigo";
    d.variables = {"fed", "tur"};
    d.empty = korvex::forms::EmptyPolicy::PreviewEmpty;
    d.windowCloseBox = false;
    return d;
}

QWidget* open_frm_testigo(korvex::forms::ListingServices services, const os::PathMapper* paths) {
    // Taken before services is moved. The handlers below keep a reference to these variables, so
    // they must live as long as the form does.
    PublicVariables& v = services.vars ? *services.vars : korvex::forms::publicVariables();
    auto* form = new korvex::forms::ListingForm(frm_testigo(paths), std::move(services));

    auto* date = new korvex::forms::DateBox(form);
    date->setObjectName(QStringLiteral("fechacaja"));
    // Row 0 puts the date above the fields the generic form made from the declaration; the point
    // of sale goes below them.
    form->fields()->insertRow(0, QStringLiteral("Fecha Caja"), date);
    auto* point = new QComboBox(form);
    point->setObjectName(QStringLiteral("ptovta"));
    // The label and the stored value differ: for p = 3 the list shows "0003" and keeps "3", the
    // one digit the selection expects.
    for (int p = 1; p <= 9; ++p)
        point->addItem(QStringLiteral("000%1").arg(p), QString::number(p));
    // A combo box selects its first item when items are added to an empty one, so the choice is
    // cleared. This comes before the change handler is connected and so leaves the variable alone.
    point->setCurrentIndex(-1);
    form->fields()->addRow(QStringLiteral("Pto Venta"), point);

    // The run copies the date box into fed: a date typed but not yet taken
    // (the button pressed with the mouse) counts as typed.
    QObject::connect(form->bar()->Command2(), &QPushButton::pressed, date, [date, &v] {
        // Pressed is emitted before clicked, so the date is stored before a run started by the
        // click. The commit must precede date(), or the old value would be copied.
        date->commit();
        v.setPeriod(date->date(), v.feh());
    });
    QObject::connect(point, &QComboBox::currentIndexChanged, point, [point, &v] {
        // Index -1 has no item data, so it is stored as empty text, the same value the declaration
        // starts with.
        v.setText(kPoint, point->currentIndex() < 0
                              ? std::string()
                              : point->currentData().toString().toStdString());
    });
    // Puts today into both the box and fed, so that the two agree even if the user never touches
    // the date. The other end of the period, feh, is passed back unchanged.
    date->setDate(report::Date{os::clock().now().yyyymmdd()});
    v.setPeriod(date->date(), v.feh());
    return form;
}

}  // namespace korvex::accounts::forms
