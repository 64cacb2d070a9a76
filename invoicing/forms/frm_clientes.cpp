/*
 * Builds a modal customer picker in two steps: the rows are read from CLIENTE first, then the
 * picker base is constructed over them with its grid columns and the publics a choice sets. The
 * constructor adds a block of read-only boxes to the base's layout and ties them to the grid's
 * cursor. From then on each cursor move runs `follow`, which refills the boxes from the same rows
 * without reading the table again. Moving the cursor writes no public.
 */
#include "invoicing/forms/frm_clientes.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "accounts/core/tables.h"
#include "invoicing/core/counter_sale.h"
#include "invoicing/forms/counter_sale_tables.h"
#include "platform/forms/public_variables.h"
#include "platform/os/codepage.h"

namespace korvex::invoicing::forms {

namespace {

// Runs in step with `kMonthFields`: one index gives both the caption and the column, so index 7 is
// "AGO" and "CLIAGO". A change in the order of one needs the same change in the other.
constexpr const char* kMonthCaptions[] = {"ENE", "FEB", "MAR", "ABR", "MAY", "JUN",
                                          "JUL", "AGO", "SEP", "OCT", "NOV", "DIC"};
constexpr const char* kMonthFields[] = {"CLIENE", "CLIFEB", "CLIMAR", "CLIABR", "CLIMAY", "CLIJUN",
                                        "CLIJUL", "CLIAGO", "CLISEP", "CLIOCT", "CLINOV", "CLIDIC"};

detail::CustomerRows rowsFor(korvex::forms::PublicVariables& vars) {
    table::Table cliente = openSaleTable(accounts::tables::cliente(), {"CLI1", "CLI2"});
    detail::CustomerRows rows;
    // The prefix is turned into Windows-1252 because the stored names it is compared with are in
    // that code page.
    rows.customers = std::make_unique<report::ResultDataset>(
        counter_sale::customerRows(cliente, os::utf8ToCp1252(vars.text("cdcl"), ' ')));
    return rows;
}

}  // namespace

frm_clientes::frm_clientes(korvex::forms::PublicVariables& vars, QWidget* parent)
    : detail::CustomerRows(rowsFor(vars)),
      korvex::forms::DatasetPicker(QStringLiteral("Selecciono Clientes"), *customers,
                                   {{"CLICOD", QStringLiteral("Codigo"), true},
                                    {"CLINOM", QStringLiteral("Nombre"), true},
                                    {"CLIDOM", QStringLiteral("Domicilio"), true}},
                                   {{"CLICOD", "wclicod"},
                                    {"CLINOM", "wclinom"},
                                    {"CLIDOM", "wclidom"},
                                    {"CLILIM", "wclilim"},
                                    {"CLIEST", "wcliest"},
                                    {"CLIEST2", "wcliest2"}},
                                   vars, {}, parent) {
    setObjectName(QStringLiteral("frm_clientes"));
    auto* details = new QGridLayout;
    // Each call takes two grid columns, the caption in `column` and the box in `column + 1`. The
    // boxes refuse focus, so the keyboard stays with the list.
    auto box = [&](const QString& caption, int row, int column) {
        auto* e = new QLineEdit(this);
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        details->addWidget(new QLabel(caption, this), row, column);
        details->addWidget(e, row, column + 1);
        return e;
    };
    codigo_ = box(QStringLiteral("CODIGO"), 0, 0);
    nombre_ = box(QStringLiteral("R.SOCIAL"), 1, 0);
    domicilio_ = box(QStringLiteral("DOMICILIO"), 2, 0);
    // Two blocks of six rows starting at grid row 3. For m = 7, row is 3 + 1 = 4 and column is 2 *
    // 1 = 2, so "AGO" stands beside "FEB".
    for (int m = 0; m < 12; ++m)
        months_[static_cast<std::size_t>(m)] =
            box(QString::fromLatin1(kMonthCaptions[m]), 3 + m % 6, 2 * (m / 6));
    total_ = box(QStringLiteral("TOTAL"), 9, 0);
    details->addWidget(new QLabel(QStringLiteral("PERSONAS AUTORIZADAS"), this), 10, 0, 1, 2);
    for (int n = 0; n < 3; ++n)
        autorizadas_[static_cast<std::size_t>(n)] = box(QString(), 11 + n, 0);
    limite_ = box(QStringLiteral("LIMITE"), 14, 0);
    estado_ = box(QStringLiteral("ESTADO"), 14, 2);
    // The cast relies on the picker base having a vertical box layout; position 1 puts the details
    // right after its first item.
    static_cast<QVBoxLayout*>(layout())->insertLayout(1, details);
    connect(list()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { follow(); });
    if (customers->rowCount() > 0)
        list()->setCurrentRow(0);
    // Called outright as well as through the signal, so the boxes are also set when there is no
    // row and the cursor never moves.
    follow();
}

void frm_clientes::follow() {
    const int row = list()->currentRow();
    // With no current row the box is emptied. The column index is dereferenced unchecked, so each
    // name passed below must be a column of `customers`, "TOTAL" included.
    auto show = [&](QLineEdit* box, const char* field) {
        box->setText(row < 0 ? QString()
                             : QString::fromStdString(customers
                                                          ->value(static_cast<std::size_t>(row),
                                                                  *customers->columnIndex(field))
                                                          .display()));
    };
    show(codigo_, "CLICOD");
    show(nombre_, "CLINOM");
    show(domicilio_, "CLIDOM");
    for (std::size_t m = 0; m < 12; ++m)
        show(months_[m], kMonthFields[m]);
    show(total_, "TOTAL");
    show(autorizadas_[0], "CLIAUT1");
    show(autorizadas_[1], "CLIAUT2");
    show(autorizadas_[2], "CLIAUT3");
    show(limite_, "CLILIM");
    show(estado_, "CLIEST");
}

}  // namespace korvex::invoicing::forms
