#pragma once
// The rows the pickers show, selected without widgets. Texts are the stored
// bytes (Windows-1252) without their padding; deleted rows are left out.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/decimal.h"
#include "platform/table/table.h"

namespace korvex::stock {

// frm_seleprod's `miprodu`: products whose name begins with `prip` (all of
// them for an empty one) that have both an active-ingredient row and a
// pharmacological-action row, ordered by name, presentation and laboratory.
struct SeleprodRow {
    std::string nombre, presenta, laborator;
    table::Decimal precio;
    std::int64_t stoact = 0, stofra = 0;
    std::string codigo, troquel, codbarra;
    std::string codMon, descMono, codaccfa, coddesfa;
    std::string seccion;
};
std::vector<SeleprodRow> selectSeleprod(table::Table& stock, table::Table& monoDro,
                                        table::Table& accionf, std::string_view prip);

// The follow-up forms' `tstock`: active products (estado 'H') whose name
// begins with the whole entry (blanks at both ends removed), ordered by name
// and presentation.
struct TstockRow {
    std::string nombre, presenta, laborator;
    table::Decimal precio;
    std::int64_t stoact = 0, stofra = 0;
    std::string codigo, troquel;
};
std::vector<TstockRow> selectTstock(table::Table& stock, std::string_view entry);

// sel_laboratorio's pages: LABOR rows whose nomlab (`tlabora`) or codlab
// (`tlaborn`) does not start with a blank, ordered by that field.
struct LaborRow {
    std::string codlab, nomlab;
};
enum class LaborOrder { ByName, ByCode };
std::vector<LaborRow> selectLaboratorios(table::Table& labor, LaborOrder order);

// A stored text without its trailing padding.
std::string unpadded(std::string_view raw);

}  // namespace korvex::stock
