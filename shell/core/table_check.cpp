#include "shell/core/table_check.h"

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

std::optional<TableProblem> checkTable(std::string_view file,
                                       const std::vector<std::string>& folders,
                                       const os::PathMapper& mapper, const TableDefLookup& defs) {
    try {
        std::optional<std::filesystem::path> path = findTable(file, folders, mapper);
        if (!path)
            throw table::TableError(table::ErrorCode::NotFound,
                                    std::string(file) + " is in none of the check's folders");
        std::string_view name = file.substr(0, file.find('.'));
        const table::TableDef* def = defs ? defs(name) : nullptr;
        table::Table t = def ? table::Table::open(*path, *def) : table::Table::open(*path);
        t.reindex();
        t.close();
        return std::nullopt;
    } catch (const std::exception& e) {
        ErrorRecord r = errorRecord("frm_tablas", e);
        return TableProblem{r.number, r.message};
    }
}

}  // namespace korvex::shell
