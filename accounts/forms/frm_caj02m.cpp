/*
 * Declares two cash listings over DIARIO that differ in caption, layout, type choices and
 * selection. cashListing holds what they share; each function adds its choices and a select
 * callback, which turns the chosen code and the period into inputs, runs the selection and passes
 * the outcome through handOver. The second listing also has an opener, which builds the form,
 * renames the date labels and sets the starting period.
 */
#include "accounts/forms/frm_caj02m.h"

#include <QLabel>

#include "accounts/core/caj02_selection.h"
#include "accounts/forms/listing_tables.h"
#include "invoicing/core/tables.h"
#include "platform/forms/boxes.h"
#include "platform/forms/date_controls.h"
#include "platform/forms/listing_form.h"
#include "platform/os/clock.h"
#include "shell/core/folders.h"

namespace korvex::accounts::forms {

using korvex::forms::ListingChoice;
using korvex::forms::ListingDeclaration;
using korvex::forms::ListingSelection;
using korvex::forms::PublicVariables;

namespace {

ListingDeclaration cashListing(const char* form, const QString& caption, const char* layout) {
    ListingDeclaration d;
    d.form = form;
    d.caption = caption;
    d.dateRange = true;
    d.layout = layout;
    d.variables = {"XX", "fed", "feh"};
    d.emptyText = QStringLiteral("Sin Resultado Alguno");
    d.emptyTitle = QStringLiteral("Mensajes del ZEP");
    d.windowCloseBox = false;
    return d;
}

// Splits the outcome of a selection: the XX text goes into the public variables, where the
// declaration's variables list names it, and the rows become the result of the run. The listing is
// taken by value so that its rows can be moved out.
ListingSelection handOver(PublicVariables& v, CashListing listing) {
    v.setText("XX", listing.XX);
    return ListingSelection(std::move(listing.tdiario));
}

}  // namespace

ListingDeclaration frm_caj02m(const os::PathMapper* paths) {
    ListingDeclaration d = cashListing("frm_caj02m", QStringLiteral("Listado Mensual de Caja"),
                                       "\\korvex\\reports\\inf_caj02m");
    // The operator sees the first text of each pair; the second is the code that select reads
    // back, so "ESTADO X0" reaches caj02mType as "0".
    d.choices = {ListingChoice{"tipocpbt",
                               QStringLiteral("Tipo Cpbt"),
                               {{QStringLiteral("FISCAL"), "F"},
                                {QStringLiteral("TODO"), "T"},
                                {QStringLiteral("ESTADO X0"), "0"},
                                {QStringLiteral("ESTADO XI"), "I"}},
                               1}};
    d.select = [paths](PublicVariables& v) {
        Caj02mInputs in{periodOf(v), caj02mType(v.text("tipocpbt"))};
        table::Table diario = openListingTable(invoicing::tables::diario(),
                                               shell::kLegacyDataFolder, mapperOr(paths));
        return handOver(v, selectCaj02m(diario, in));
    };
    return d;
}

ListingDeclaration frm_caj02(const os::PathMapper* paths) {
    ListingDeclaration d =
        cashListing("frm_caj02", QStringLiteral("Listado de Caja"), "\\korvex\\reports\\inf_caj02");
    // The variable is tipodecpbt here and tipocpbt in the monthly listing; the name must match the
    // one read in select.
    d.choices = {ListingChoice{"tipodecpbt",
                               QStringLiteral("Tipo de Cpbt"),
                               {{QStringLiteral("Todos"), "T"},
                                {QStringLiteral("Anulados"), "A"},
                                {QStringLiteral("Tickets"), "K"}},
                               0}};
    d.select = [paths](PublicVariables& v) {
        Caj02Inputs in{periodOf(v), caj02Type(v.text("tipodecpbt"))};
        table::Table diario = openListingTable(invoicing::tables::diario(),
                                               shell::kLegacyDataFolder, mapperOr(paths));
        return handOver(v, selectCaj02(diario, in));
    };
    return d;
}

QWidget* open_frm_caj02(korvex::forms::ListingServices services, const os::PathMapper* paths) {
    // Taken before services is moved into the form, since its members should not be read after the
    // move.
    PublicVariables& v = services.vars ? *services.vars : korvex::forms::publicVariables();
    auto* form = new korvex::forms::ListingForm(frm_caj02(paths), std::move(services));
    // Two date boxes of their own names, both today, and fed / feh with them.
    korvex::forms::fed_feh* dates = form->dates();
    // A label is recognised by its buddy, the box it belongs to; one that belongs to neither date
    // box keeps its text.
    for (QLabel* label : dates->findChildren<QLabel*>()) {
        if (label->buddy() == dates->Text1()) {
            label->setText(QStringLiteral("Fecha Desde"));
        } else if (label->buddy() == dates->Text2()) {
            label->setText(QStringLiteral("Fecha Hasta"));
        }
    }
    // The clock is read once, so both boxes and the stored period agree even when midnight passes
    // meanwhile.
    const report::Date today{os::clock().now().yyyymmdd()};
    dates->Text1()->setDate(today);
    dates->Text2()->setDate(today);
    v.setPeriod(today, today);
    return form;
}

}  // namespace korvex::accounts::forms
