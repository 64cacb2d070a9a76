/*
 * Checks one table file at a time against its own indexes. checkTable finds and opens the file,
 * walks its index orders and hands each one that opening did not already rebuild to
 * indexMatchesTable, reindexing only on a mismatch. The comparison moves the table's order and
 * record pointer, so a caller cannot count on its position afterwards. Any exception on the way
 * ends up as the result's problem.
 */
#include "shell/core/table_check.h"

#include <algorithm>
#include <utility>

#include "platform/table/errors.h"
#include "platform/table/table.h"
#include "shell/core/error_log.h"
#include "shell/core/folders.h"

namespace korvex::shell {

const std::vector<CheckedTable>& checkedTables() {
    static const std::vector<CheckedTable> tables{
        {"ACCIONF.DBF", "AccionF"},   {"BANCOS.DBF", "Bancos"},     {"CCTARJET.DBF", "CCTarjet"},
        {"CHEQUES.DBF", "Cheques"},   {"CLIENTE.DBF", "Cliente"},   {"CONCLI.DBF", "ConCli"},
        {"CONVE.DBF", "Conve"},       {"CRITICO.DBF", "Critico"},   {"CTACLI.DBF", "CtaCli"},
        {"CTACTE.DBF", "Cta.Cte."},   {"CTAMUT.DBF", "CtaMut"},     {"CTAPRO.DBF", "ctaPro"},
        {"CUENTAS.DBF", "Cuentas"},   {"DIARIO.DBF", "Diario"},     {"DIARIORE.DBF", "DiarioRe"},
        {"FALTAS.DBF", "Faltas"},     {"FALTASVN.DBF", "FaltasVN"}, {"FALTAS_N.DBF", "Faltas_N"},
        {"GASTOS.DBF", "Gastos"},     {"JUEVES.DBF", "Jueves"},     {"LABOR.DBF", "Labor"},
        {"LMONOD.DBF", "Lmonod"},     {"MONOD.DBF", "Monod"},       {"MONO_DRO.DBF", "Mono_dro"},
        {"MOVBCOS.DBF", "MovBcos"},   {"MOVIM.DBF", "Movim"},       {"MOVIMIEN.DBF", "Movimien"},
        {"MOVIMRE.DBF", "MovimRe"},   {"MUTUAL.DBF", "Mutual"},     {"PEDIDOS.DBF", "Pedidos"},
        {"PEDREC.DBF", "Pedrec"},     {"PROGRA.DBF", "Progra"},     {"PROVE.DBF", "Prove"},
        {"RECHAZA.DBF", "Rechaza"},   {"STOCK.DBF", "Stock"},       {"TABLA.DBF", "Tabla"},
        {"TABLAM.DBF", "Tablam"},     {"TABLAMES.DBF", "TablaMes"}, {"TARJETAS.DBF", "Tarjetas"},
        {"TIPOCTAS.DBF", "TipoCtas"}, {"TIPOMOV.DBF", "TipoMov"},   {"TURNOS.DBF", "Turnos"},
        {"VADEM.DBF", "Vadem"},       {"VALES.DBF", "Vales"},       {"VENDE.DBF", "Vende"},
        {"VENTAR.DBF", "Ventar"},     {"VTACONV.DBF", "Vtaconv"},   {"VTAMUT.DBF", "Vtamut"},
    };
    return tables;
}

// Builds the list the index should hold by reading records in number order, sorts it, then walks
// the index beside it. With keys B, A, A in records 1 to 3, the walk must give records 2, 3, 1.
bool indexMatchesTable(table::Table& t, int position) {
    t.setOrder(position);
    const bool showing = t.showDeleted();
    // Deleted records must be visible in both passes, or the walk would skip entries that the
    // expected list holds.
    t.setShowDeleted(true);
    const std::uint32_t count = t.recCount();
    std::vector<std::pair<std::string, std::uint32_t>> expected;
    expected.reserve(count);
    for (std::uint32_t r = 1; r <= count; ++r) {
        t.goTo(r);
        expected.emplace_back(t.currentKey(), r);
    }
    // Equal keys stand in record order; keys compare as bytes.
    std::sort(expected.begin(), expected.end());
    std::size_t i = 0;
    bool same = true;
    // Stops at the first difference; the size test comes first because an index with surplus
    // entries would run past the list.
    for (bool on = t.first(); on && same; on = t.next(), ++i)
        same = i < expected.size() && expected[i].second == t.recno() &&
               expected[i].first == t.currentKey();
    t.setShowDeleted(showing);
    // An index that ends early matches all the way, so only the count shows the missing entries.
    // An empty table with an empty index passes with 0 on both sides.
    return same && i == expected.size();
}

TableCheckResult checkTable(std::string_view file, const std::vector<std::string>& folders,
                            const os::PathMapper& mapper, const TableDefLookup& defs) {
    TableCheckResult result;
    try {
        std::optional<std::filesystem::path> path = findTable(file, folders, mapper);
        if (!path)
            throw table::TableError(table::ErrorCode::NotFound,
                                    std::string(file) + " is in none of the check's folders");
        // "STOCK.DBF" is looked up as "STOCK"; a name without a dot is used whole.
        std::string_view name = file.substr(0, file.find('.'));
        const table::TableDef* def = defs ? defs(name) : nullptr;
        table::Table t = def ? table::Table::open(*path, *def) : table::Table::open(*path);
        // Held, no writer changes the table between the two readings; a table
        // another station is writing is compared all the same, and a
        // difference that was only their change costs one rebuild.
        const bool held = t.lockFile();
        for (int p = 1; p <= t.orderCount(); ++p) {
            t.setOrder(p);
            // An index that opening has just rebuilt is reported without a second comparison.
            if (t.indexRebuiltByOpening(p)) {
                result.rebuilt.push_back(t.orderName());
            } else if (!indexMatchesTable(t, p)) {
                t.reindex(p);
                result.rebuilt.push_back(t.orderName());
            }
        }
        if (held)
            t.unlockFile();
        t.close();
    } catch (const std::exception& e) {
        // Names already added to `rebuilt` stay there, so a result can carry both rebuilt indexes
        // and a problem.
        ErrorRecord r = errorRecord("frm_tablas", e);
        result.problem = TableProblem{r.number, r.message};
    }
    return result;
}

}  // namespace korvex::shell
