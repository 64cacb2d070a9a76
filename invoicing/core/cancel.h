#pragma once
// The cancel of a pending pre-sale (`frm_anulapreventa`): its rows take type
// "04" with every amount zero and the cancelled mark, the sold goods go back
// to stock through the stock-movement rule (which lowers the shortage list),
// and one AUDI row names the cancelled number.
//
// The pre-sale is read again first: one that was printed, closed or
// cancelled elsewhere since it was listed is left alone, and so is one whose
// header cannot be had under its lock, and one recorded as of unknown state
// (the printer may hold its fiscal document: the pending pre-sale form
// settles it first). Once the header is cancelled the rest
// follows row by row, each by the pre-sale's whole identity and each in one
// write; stock goes back for exactly the lines that were cancelled, with the
// quantities read under their locks, so no line is returned twice or
// returned without being cancelled. What could not be done is told and
// logged; nothing is rolled back.
#include <filesystem>
#include <string>
#include <vector>

#include "invoicing/core/rekey.h"
#include "invoicing/core/sale_search.h"
#include "invoicing/core/voucher_rows.h"
#include "platform/table/lock_wait.h"
#include "stock/core/movement.h"

namespace korvex::invoicing {

inline constexpr const char* kCancelOperator = "99";
inline constexpr const char* kCancelAuditProc = "ANULPREV";
inline constexpr const char* kProcesoConcluido = "Proceso Concluido";
inline constexpr const char* kSinPreventas = "Sin preventas Generadas";
inline constexpr const char* kComprobanteNoEncontrado = "Comprobante NO Encontrado";
inline constexpr const char* kConfirmaCambioEstado = "Confirma Cambio de Estado ?";
// The name a line shows when STOCK has not its product; its stock return is
// skipped, told and logged.
inline constexpr const char* kNoEncontrado = "no encontrado";
inline constexpr const char* kCancelUnknownState =
    "EL COMPROBANTE ESTA EN ESTADO DESCONOCIDO: RESUELVALO EN \"Visualizo Pre-Venta\" ANTES DE "
    "ANULARLO";

// The pending pre-sales of the cash date; with a number, only that number
// under `point`, the pre-sale point the pending list uses ("000" + pprevta,
// shown in the point box). One row per seller of the lines.
std::vector<SaleRow> searchPending(table::Table& diario, table::Table& movim,
                                   const std::string& cashDate, const std::string& point,
                                   std::optional<std::int64_t> number);

// The lines shown and the work table MIMOVIM rebuilt from them.
void writeCancelWorkTable(const std::filesystem::path& mimovim, const VoucherId& id,
                          const std::vector<SaleLine>& lines);

struct CancelContext {
    VoucherFolder folder;                               // DIARIO ... VENTAR, STOCK, CRITICO, FALTAS
    std::filesystem::path audi;                         // the audit table
    table::LockWait wait = table::LockWait::tryOnce();  // every row and the stock rule
    table::LockWait audiWait = table::LockWait::tryOnce();  // the AUDI append
    shell::ErrorLog* reporter = nullptr;                    // required
    std::string where = "frm_anulapreventa.Procesar";
};

enum class CancelStatus {
    Done,        // every row cancelled, stock returned, audited
    Incomplete,  // cancelled, but something was left (see `left`, `stock`); logged
    NotPending,  // no longer a pending pre-sale: nothing written; logged
    HeaderLeft,  // the header could not be had under its lock: nothing written
    Unsettled,   // recorded as of unknown state: nothing written until settled
};

struct CancelResult {
    CancelStatus status = CancelStatus::NotPending;
    std::vector<ChangedRow> changed;
    std::vector<LeftRow> left;
    std::vector<stock::MovementResult> stock;  // one per cancelled line with a product
    bool audited = false;
    std::string message;  // for the operator (UTF-8); empty when all went well

    bool wroteNothing() const { return changed.empty(); }
};

// "Procesar" after the operator confirmed it.
CancelResult cancelPresale(const CancelContext& ctx, const Presale& presale);

}  // namespace korvex::invoicing
