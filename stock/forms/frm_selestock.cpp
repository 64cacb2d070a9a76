#include "stock/forms/frm_selestock.h"

#include "platform/forms/public_variables.h"

namespace korvex::stock::forms {

namespace {

// The table's fields in their order under the picker's headings: the
// traceability forms fill a WORKF0 of six fields with names of their own,
// and the last column then stays away.
std::vector<korvex::forms::GridColumn> columnsOf(const report::Dataset& rows) {
    static const char* headings[] = {"Cod.Prod.",  "Nom.Producto", "Presentacion", "Laboratorio",
                                     "Pr.Publico", "Caja Cerr.",   "Cant.Frac."};
    std::vector<korvex::forms::GridColumn> cols;
    for (std::size_t i = 0; i < rows.columns().size() && i < std::size(headings); ++i) {
        cols.push_back({rows.columns()[i].name, QString::fromLatin1(headings[i]), true});
    }
    return cols;
}

}  // namespace

frm_selestock::frm_selestock(korvex::forms::PublicVariables& vars, table::Table& workf0,
                             QWidget* parent)
    : detail::OwnedTableRows(workf0),
      korvex::forms::DatasetPicker(QStringLiteral("Seleccion de Productos"), rows, columnsOf(rows),
                                   {{"worcod", "vecpro"}}, vars, {}, parent),
      workf0_(workf0) {
    setObjectName(QStringLiteral("frm_selestock"));
    if (rows.rowCount() > 0)
        list()->setCurrentRow(0);
}

void frm_selestock::takeChoice(int row) {
    korvex::forms::DatasetPicker::takeChoice(row);
    workf0_.goTo(rows.recno(static_cast<std::size_t>(row)));
}

}  // namespace korvex::stock::forms
