#include "accounts/forms/cli_reparticion.h"

#include <QPushButton>

#include "accounts/forms/listing_tables.h"
#include "platform/forms/public_variables.h"
#include "platform/os/codepage.h"
#include "platform/table/result.h"
#include "shell/core/tables.h"

namespace korvex::accounts::forms {

using report::ColumnType;
using report::Value;

namespace {

constexpr std::string_view kWorkplaceClass = "REP";  // TABLA.tabcod of the workplace rows

std::unique_ptr<report::MemoryDataset> readReparti(std::string_view folder,
                                                   const os::PathMapper& paths) {
    table::Table tabla = openListingTable(shell::tables::tabla(), folder, paths);
    // Physical order, not TAB1: the operator sees the workplaces as entered.
    table::Result rows = table::selectFrom(
        tabla,
        [](const table::Record& r) { return table::trimRight(r.raw("TABCOD")) == kWorkplaceClass; },
        {"TABDAT", "TABCOD"});
    auto out = std::make_unique<report::MemoryDataset>(std::vector<report::Column>{
        {"tabdat", ColumnType::Text, 40, 0}, {"tabcod", ColumnType::Text, 3, 0}});
    for (std::size_t i = 0; i < rows.rowCount(); ++i) {
        // Untrimmed: clitrab is compared with the stored text, blanks and all.
        out->addRow({Value::text(os::cp1252ToUtf8(rows.ref(i).text("TABDAT"))),
                     Value::text(os::cp1252ToUtf8(rows.ref(i).text("TABCOD")))});
    }
    return out;
}

}  // namespace

cli_reparticion::cli_reparticion(korvex::forms::PublicVariables& vars, std::string_view folder,
                                 const os::PathMapper& paths, QWidget* parent)
    : cli_reparticion(vars, readReparti(folder, paths), parent) {}

cli_reparticion::cli_reparticion(korvex::forms::PublicVariables& vars,
                                 std::unique_ptr<report::MemoryDataset> rows, QWidget* parent)
    : PickerBase(QStringLiteral("cli_reparticion"), parent),
      reparti_(std::move(rows)),
      vars_(vars) {
    setObjectName(QStringLiteral("cli_reparticion"));
    vars_.get("selrepa");  // declared by the caller; VariableError otherwise
    list()->setDataset(reparti_.get(), {{"tabdat", QStringLiteral("Reparticion Cta.Ctes"), true}});
    seleccionar()->setText(QStringLiteral("Aceptar"));
    cerrar()->hide();
    if (reparti_->rowCount() > 0) {
        list()->setCurrentRow(0);
    }
    // PickerBase ignores a choice without a highlighted row; here "Aceptar"
    // on an empty list still closes, handing back an empty text.
    connect(seleccionar(), &QPushButton::clicked, this, &cli_reparticion::acceptEmpty);
}

void cli_reparticion::takeChoice(int row) {
    vars_.set("selrepa", reparti_->value(static_cast<std::size_t>(row), 0));
}

void cli_reparticion::acceptEmpty() {
    if (reparti_->rowCount() == 0 && isVisible()) {
        vars_.setText("selrepa", "");
        QDialog::accept();
    }
}

void cli_reparticion::reject() {}

}  // namespace korvex::accounts::forms
