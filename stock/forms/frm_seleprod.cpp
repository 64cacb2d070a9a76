/*
 * Lets the user pick a product from rows joined out of three tables. fill finds and opens the
 * tables, runs selectSeleprod with the public variable "prip" and loads the result into a memory
 * dataset, all before the base picker is constructed on it. The base gets the visible columns and
 * the pairs of field and public variable; this class adds four read-only boxes, and follow refills
 * them whenever the current row changes.
 */
#include "stock/forms/frm_seleprod.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "platform/forms/public_variables.h"
#include "platform/os/case_fold.h"
#include "platform/os/codepage.h"
#include "platform/os/paths.h"
#include "stock/core/selections.h"
#include "stock/core/tables.h"

namespace korvex::stock::forms {

using report::Column;
using report::ColumnType;
using report::Value;

namespace {

// The order has to match the values fill passes to addRow. The names matter too: the constructor's
// two lists and follow refer to columns by them.
std::vector<Column> seleprodColumns() {
    return {{"nombre", ColumnType::Text, 30, 0},    {"presenta", ColumnType::Text, 24, 0},
            {"laborator", ColumnType::Text, 12, 0}, {"precio", ColumnType::Number, 9, 2},
            {"stoact", ColumnType::Number, 5, 0},   {"stofra", ColumnType::Number, 5, 0},
            {"codigo", ColumnType::Text, 7, 0},     {"troquel", ColumnType::Text, 7, 0},
            {"codbarra", ColumnType::Text, 13, 0},  {"codigo_mon", ColumnType::Text, 6, 0},
            {"desc_mono", ColumnType::Text, 40, 0}, {"codaccfa", ColumnType::Text, 6, 0},
            {"coddesfa", ColumnType::Text, 40, 0},  {"seccion", ColumnType::Text, 1, 0}};
}

Value text(const std::string& cp1252) {
    return Value::text(os::cp1252ToUtf8(cp1252));
}
// Keeps the exact value by passing units and scale: 12.50 goes over as 1250 with scale 2.
Value number(const table::Decimal& d) {
    return Value::number({static_cast<std::int64_t>(d.units()), d.scale()});
}

// Each table from the first folder that holds it.
table::Table openFirst(const std::vector<std::filesystem::path>& folders, const std::string& name) {
    // Folder order is priority: a table present in both folders is taken from the first.
    for (const auto& folder : folders) {
        // With an error code the iterator does not throw on a folder that cannot be opened; it
        // yields no entries and the search moves on.
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            std::string file = entry.path().filename().string();
            std::string want = name + ".dbf";
            // Compared without regard to case, so "STOCK.DBF" is found for "stock" even on a file
            // system that tells the two apart.
            if (os::equalNoCaseAscii(file, want)) {
                return table::Table::open(entry.path());
            }
        }
    }
    throw table::TableError(table::ErrorCode::NotFound, "no se encuentra la tabla " + name);
}

// Returns the dataset it was given, so the call can stand in the constructor's argument list and
// the rows are there before the picker uses them.
report::MemoryDataset& fill(report::MemoryDataset& rows,
                            const std::vector<std::filesystem::path>& folders,
                            const std::string& prip) {
    // Starts from a new dataset, so rows of an earlier fill do not remain.
    rows = report::MemoryDataset(seleprodColumns());
    // The three are opened before any row is added; if one is in none of the folders, openFirst
    // throws and no picker is made.
    table::Table stock = openFirst(folders, tables::stock().name);
    table::Table mono = openFirst(folders, tables::monoDro().name);
    table::Table accion = openFirst(folders, tables::accionf().name);
    for (const SeleprodRow& r : selectSeleprod(stock, mono, accion, prip)) {
        rows.addRow({text(r.nombre), text(r.presenta), text(r.laborator), number(r.precio),
                     Value::number({r.stoact, 0}), Value::number({r.stofra, 0}), text(r.codigo),
                     text(r.troquel), text(r.codbarra), text(r.codMon), text(r.descMono),
                     text(r.codaccfa), text(r.coddesfa), text(r.seccion)});
    }
    return rows;
}

}  // namespace

// Searched in this order by openFirst.
std::vector<std::filesystem::path> frm_seleprod::defaultFolders() {
    return {os::paths().map("\\oldsys\\prg\\dbf"), os::paths().map("c:\\oldsys\\prg\\wventas")};
}

// "prip" has to be set by the caller beforehand, as it is read while the base is being built. Six
// of the columns are shown; the rest stay in the dataset for the variables and the boxes.
frm_seleprod::frm_seleprod(korvex::forms::PublicVariables& vars,
                           const std::vector<std::filesystem::path>& folders, QWidget* parent)
    : korvex::forms::DatasetPicker(QStringLiteral("Seleccion del Producto"),
                                   fill(rows, folders, os::utf8ToCp1252(vars.text("prip"))),
                                   {{"nombre", QStringLiteral("Producto"), true},
                                    {"presenta", QStringLiteral("Presentacion"), true},
                                    {"laborator", QStringLiteral("Laboratorio"), true},
                                    {"precio", QStringLiteral("Precio"), true},
                                    {"stoact", QStringLiteral("Unitario"), true},
                                    {"stofra", QStringLiteral("Fraccionado"), true}},
                                   {{"codigo", "wcod"},
                                    {"nombre", "wnom"},
                                    {"presenta", "wpres"},
                                    {"laborator", "wlab"},
                                    {"precio", "wprec"},
                                    {"codbarra", "wcodbar"},
                                    {"seccion", "wsecc"}},
                                   vars, {}, parent) {
    setObjectName(QStringLiteral("frm_seleprod"));
    auto* boxes = new QFormLayout;
    // Without focus the boxes are skipped by Tab and clicks, so the keyboard stays with the list.
    auto box = [&](const QString& caption) {
        auto* e = new QLineEdit(this);
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        boxes->addRow(caption, e);
        return e;
    };
    troquel_ = box(QStringLiteral("Troquel"));
    codBarras_ = box(QStringLiteral("Cod.Barras"));
    monodroga_ = box(QStringLiteral("Monodroga"));
    accion_ = box(QStringLiteral("Accion Farm."));
    // Relies on the base having set a QVBoxLayout; index 1 places the boxes right after its first
    // item.
    static_cast<QVBoxLayout*>(layout())->insertLayout(1, boxes);
    connect(list()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &frm_seleprod::follow);
    // An empty result has no row 0 to select.
    if (rows.rowCount() > 0)
        list()->setCurrentRow(0);
    // Called directly as well, because with an empty list, or with row 0 already current, no
    // change signal arrives to fill the boxes.
    follow();
}

// Without a current row all four boxes are blanked, so they never show a product that is no longer
// selected.
void frm_seleprod::follow() {
    const int row = list()->currentRow();
    // The column lookup is dereferenced unchecked, so `field` must be one of the names in
    // seleprodColumns.
    auto show = [&](QLineEdit* box, const char* field) {
        box->setText(row < 0 ? QString()
                             : QString::fromStdString(rows.value(static_cast<std::size_t>(row),
                                                                 *rows.columnIndex(field))
                                                          .asText()));
    };
    show(troquel_, "troquel");
    show(codBarras_, "codbarra");
    show(monodroga_, "desc_mono");
    show(accion_, "coddesfa");
}

}  // namespace korvex::stock::forms
