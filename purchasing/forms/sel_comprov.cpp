/*
 * Lets the operator pick a supplier voucher type from an in-memory copy of COM_PROV. The public
 * constructor makes the copy and delegates to the private one, so the rows exist before the
 * DatasetPicker base, which needs them, is built.
 */
#include "purchasing/forms/sel_comprov.h"

#include "platform/forms/degrades.h"
#include "platform/forms/interaction.h"
#include "platform/os/codepage.h"
#include "purchasing/core/suppliers.h"

namespace korvex::purchasing::forms {

using report::ColumnType;
using report::Value;

namespace {

// Later changes to the table do not reach the copy. The multiplier passes from the table's decimal
// type to the report's as text, and the parse is expected to succeed.
std::unique_ptr<report::MemoryDataset> snapshot(table::Table& comProv) {
    auto rows = std::make_unique<report::MemoryDataset>(
        std::vector<report::Column>{{"tipo", ColumnType::Text, 2, 0},
                                    {"descrip", ColumnType::Text, 30, 0},
                                    {"multip", ColumnType::Number, 3, 0}});
    for (const VoucherType& t : voucherTypeList(comProv))
        rows->addRow({Value::text(os::cp1252ToUtf8(table::trimRight(t.tipo))),
                      Value::text(os::cp1252ToUtf8(table::trimRight(t.descrip))),
                      Value::number(*report::Decimal::parse(t.multip.toString()))});
    return rows;
}

}  // namespace

sel_comprov::sel_comprov(korvex::forms::PublicVariables& vars, table::Table& comProv,
                         QWidget* parent)
    : sel_comprov(vars, snapshot(comProv), parent) {}

// The base is initialised before tcomprov_, so it gets *rows first; moving the pointer afterwards
// leaves the dataset at the same address. `multip` is handed back though it has no column in the
// list.
sel_comprov::sel_comprov(korvex::forms::PublicVariables& vars,
                         std::unique_ptr<report::MemoryDataset> rows, QWidget* parent)
    : DatasetPicker(QStringLiteral("Tipo Cpbt"), *rows,
                    {{"tipo", QStringLiteral("Codigo"), true},
                     {"descrip", QStringLiteral("Descripción"), true}},
                    {{"tipo", "tipo"}, {"descrip", "descrip"}, {"multip", "multip"}}, vars,
                    {"vuelta1", "1", "0"}, parent),
      tcomprov_(std::move(rows)) {
    setObjectName(QStringLiteral("sel_comprov"));
    korvex::forms::degrades(this);
    // The first type starts selected; an empty list has no row to select.
    if (tcomprov_->rowCount() > 0)
        list()->setCurrentRow(0);
}

// The base does its part first, so the message comes after the picker has dealt with its
// variables.
void sel_comprov::leftWithoutChoice() {
    DatasetPicker::leftWithoutChoice();
    korvex::forms::interaction().tell(QStringLiteral("No Selecciono Ningun Comprobante"),
                                      QStringLiteral("Mensajes del KORVEX"));
}

}  // namespace korvex::purchasing::forms
