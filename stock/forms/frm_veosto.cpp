/*
 * Shows products in a picker grid and builds the rows for it from the stock selection. The two
 * halves meet in the column layout made by tstockDataset: the grid headings depend on column
 * order, while the values copied on a choice depend on column names. Reordering or renaming a
 * column therefore has to be matched in both.
 */
#include "stock/forms/frm_veosto.h"

#include "platform/forms/public_variables.h"
#include "platform/os/codepage.h"
#include "stock/core/selections.h"

namespace korvex::stock::forms {

using report::ColumnType;
using report::Value;

namespace {

// Pairs headings with columns by position and stops at the shorter list. The eight columns of
// tstockDataset give six grid columns; codigo and troquel stay out of the grid, though a choice
// still copies codigo.
std::vector<korvex::forms::GridColumn> firstSix(const report::Dataset& rows) {
    static const char* headings[] = {"Nombre",     "Presentacion",  "Laboratorio",
                                     "Pr.Publico", "Stock Cerrado", "Stock Fraccionado"};
    std::vector<korvex::forms::GridColumn> cols;
    for (std::size_t i = 0; i < rows.columns().size() && i < std::size(headings); ++i) {
        cols.push_back({rows.columns()[i].name, QString::fromLatin1(headings[i]), true});
    }
    return cols;
}

// Called inside the base class arguments, so nada is declared before the DatasetPicker constructor
// runs with it.
korvex::forms::PublicVariables& withNada(korvex::forms::PublicVariables& vars) {
    vars.declare("nada", Value::text(" "));
    return vars;
}

}  // namespace

frm_veosto::frm_veosto(korvex::forms::PublicVariables& vars, const report::Dataset& tstock,
                       QWidget* parent)
    : korvex::forms::DatasetPicker(QStringLiteral("Seleccion de Productos"), tstock,
                                   firstSix(tstock),
                                   {{"codigo", "codigo"},
                                    {"nombre", "nombre"},
                                    {"presenta", "presenta"},
                                    {"precio", "precio"},
                                    {"laborator", "laborator"}},
                                   withNada(vars), {"nada", " ", "*"}, parent) {
    setObjectName(QStringLiteral("frm_veosto"));
    // An empty dataset has no row 0 to select.
    if (tstock.rowCount() > 0)
        list()->setCurrentRow(0);
}

// The caller owns the returned rows. An entry that matches nothing gives a dataset with its
// columns and no rows.
std::unique_ptr<report::MemoryDataset> tstockDataset(table::Table& stock, std::string_view entry) {
    auto rows = std::make_unique<report::MemoryDataset>(
        std::vector<report::Column>{{"nombre", ColumnType::Text, 30, 0},
                                    {"presenta", ColumnType::Text, 24, 0},
                                    {"laborator", ColumnType::Text, 12, 0},
                                    {"precio", ColumnType::Number, 9, 2},
                                    {"stoact", ColumnType::Number, 5, 0},
                                    {"stofra", ColumnType::Number, 5, 0},
                                    {"codigo", ColumnType::Text, 7, 0},
                                    {"troquel", ColumnType::Text, 7, 0}});
    auto text = [](const std::string& s) { return Value::text(os::cp1252ToUtf8(s)); };
    for (const TstockRow& r : selectTstock(stock, entry)) {
        // Values must follow the column order above. The price passes as whole units with their
        // scale, so 1250 units at scale 2 stay exactly 12.50 with no floating point step.
        rows->addRow(
            {text(r.nombre), text(r.presenta), text(r.laborator),
             Value::number({static_cast<std::int64_t>(r.precio.units()), r.precio.scale()}),
             Value::number({r.stoact, 0}), Value::number({r.stofra, 0}), text(r.codigo),
             text(r.troquel)});
    }
    return rows;
}

}  // namespace korvex::stock::forms
