#pragma once
// The one re-keying rule of the voucher tables: a pending pre-sale takes the
// identity of the document that closes it, in every one of its rows.
//
// Four closes use it: a printed invoice A or B ("04", the letter point and the
// fiscal number), a site without a fiscal printer ("04", point "0000", the
// pre-sale's number), and the "Estado" close ("0I", point and number kept).
// The fiscal engine uses the printed form with its own points.
//
// Every row is found by the pre-sale's whole identity (every MOVIM line by
// the key prefix, every VTAMUT row, the co-insurer's too), and each change is
// one row under its own record lock, taken with the caller's LockWait and
// let go at once; there is no transaction over the rows. What could not be
// changed is told in the result and logged through the shell's ErrorLog.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fiscal/attempt.h"
#include "invoicing/core/voucher.h"
#include "invoicing/core/voucher_rows.h"
#include "platform/table/errors.h"
#include "platform/table/lock_wait.h"
#include "shell/core/error_log.h"

namespace korvex::invoicing {

// The message of a header that is not there (any more) as a pending pre-sale.
inline constexpr std::string_view kHeaderNotFound = "NO SE ENCONTRO COMPROBANTE (DIARIO.DBF)";
inline constexpr std::string_view kNoRight22 = "Usuario sin Autorización";
// The log's number of a printed document whose identity another voucher
// holds (the engine logs the same fault with the same number).
inline constexpr long kIdentityHeldError = 1712;

struct CloseContext {
    VoucherFolder folder;
    table::LockWait wait = table::LockWait::tryOnce();
    shell::ErrorLog* reporter = nullptr;  // required
    std::string where;                    // the log's procedure ("frm_preventa.Facturar")
};

// What the print sequence of one attempt says about the closing command.
using fiscal::PrintOutcome;

// The login dialog's result as the "Estado" close needs it.
struct EstadoLogin {
    bool granted = false;  // `voy` one blank
    bool right22 = false;  // `wprog22`
};

// Whether the pending-ticket list rows of the pre-sale are removed.
enum class ListCleanup { Remove, Keep };
// `sino` of PREVENTA: the source of the pending list.
enum class ListMode { FromVouchers /* "S" */, FromPendingList /* "N" */ };

enum class CloseStatus {
    Done,          // every row found took the target identity
    Incomplete,    // some rows could not be changed (see `left`); logged
    NotPrinted,    // the printer did not accept the close with a number: nothing written
    NotPending,    // no-document close: the header is not pending any more; nothing written
    LoginRefused,  // nothing written; the login dialog has told the user
    NoRight,       // granted without right 22: nothing written, kNoRight22
    // Printed, but another voucher holds the target identity: nothing
    // written (the lines would merge), told and logged.
    IdentityHeld,
};

struct ChangedRow {
    std::string table;  // "DIARIO", "MOVIM", ..., "TMPDIA" (removed)
    std::uint32_t recno = 0;
    int line = 0;  // MOVIM only
};

struct LeftRow {
    std::string table;
    std::uint32_t recno = 0;  // 0: the whole table (it could not be opened)
    int line = 0;
    std::string reason;
    table::ErrorCode code = table::ErrorCode::Locked;
};

struct CloseResult {
    CloseStatus status = CloseStatus::NotPrinted;
    Presale presale;
    VoucherId target;
    bool headerMissing = false;  // printed document without its header row
    std::vector<ChangedRow> changed;
    std::vector<LeftRow> left;
    // For the operator (UTF-8); empty when there is nothing to tell.
    std::string message;

    bool wroteNothing() const { return changed.empty(); }
    // The header took the target identity (else the pre-sale still looks
    // pending while the printer holds its document).
    bool headerChanged() const;
};

// A printed document: runs only when the printer accepted this attempt's
// closing command and returned a number above 0 (else NotPrinted, nothing
// written). `fiscalPoint` is the document's point ("A001", "B001", "T001").
// The fiscal document exists, so a vanished header does not stop the rest:
// the other rows are re-keyed and the gap is told and logged. Before the
// first row changes the target identity is looked up in DIARIO: held by
// another voucher (IdentityHeld) or not readable (Incomplete), nothing is
// re-keyed, and the operator is told and the log gets a row; the caller
// records the pre-sale among the documents to settle.
CloseResult rekeyPrinted(const CloseContext& ctx, const Presale& presale,
                         std::string_view fiscalPoint, const PrintOutcome& printed,
                         ListCleanup cleanup);

// A close without a fiscal document to `target` (only the type changes when
// `typeOnly`). The header is read again first: a pre-sale that is no longer
// pending is left alone (NotPending, kHeaderNotFound, logged).
CloseResult closeWithoutDocument(const CloseContext& ctx, const Presale& presale,
                                 const VoucherId& target, bool typeOnly, ListCleanup cleanup);

// The main program's site without a fiscal printer: "04", point "0000", the
// pre-sale's number; the pending-ticket rows go in list mode "N".
CloseResult closeNoPrinter(const CloseContext& ctx, const Presale& presale, ListMode mode);

// The "Estado" close: "0I", point and number kept, after a login granted
// with right 22; the pending-ticket rows go in list mode "N".
CloseResult closeEstado(const CloseContext& ctx, const Presale& presale, ListMode mode,
                        const EstadoLogin& login);

}  // namespace korvex::invoicing
