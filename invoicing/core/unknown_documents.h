#pragma once
// The table of fiscal documents of unknown state (CPBTDESC, in the data
// folder beside the voucher tables), shared by korvex and the engine.
//
// A pre-sale is recorded when the close of its fiscal document was sent and
// its answer was lost, garbled or refused after every earlier command had
// passed: the printer may hold a document that no voucher row shows. Until
// the operator settles it in korvex's pending pre-sale form (printed: closed
// with the number on the paper; not printed: the record cleared), neither
// program prints it again on its own, and it is not cancelled.
//
// Rules:
//  1. Nothing is recorded for a port that did not open or a failure before
//     the close: nothing, or a cancelled document, reached the printer.
//  2. One row per pre-sale (its date and whole identity); a second attempt
//     recorded for it updates that row.
//  3. Every reader opens the table afresh, so a row written by the other
//     program is seen at once; a missing table holds no row (it is created
//     by the first record).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fiscal/attempt.h"
#include "fiscal/status_words.h"
#include "invoicing/core/voucher_rows.h"
#include "platform/table/lock_wait.h"

namespace korvex::invoicing {

// The programs that print, as DESPROG holds them.
inline constexpr std::string_view kProgramKorvex = "korvex";
inline constexpr std::string_view kProgramEngine = "quillon";

struct UnknownDocument {
    Presale presale;  // date and identity (the customer is not stored)
    // Texts come back without their padding.
    std::string printer;        // conffis sigla of the printer it was sent to
    char letter = ' ';          // 'A', 'B', 'T': the letter of the document's point
    std::string kind;           // the print procedure ("factura_a", "ticket", ...)
    std::string sentDate;       // yyyymmdd, when the close was sent
    std::string sentTime;       // hh:mm:ss
    std::string program;        // kProgramKorvex or kProgramEngine
    fiscal::StatusWords words;  // the status words of the close's answer
};

// Records the attempt (rule 2). TableError when the table cannot be written
// (Locked when `wait` gives up on the row of an earlier record).
void recordUnknown(const VoucherFolder& folder, const UnknownDocument& doc,
                   const table::LockWait& wait);

// The record of the pre-sale `date` + `id`, if any. TableError when the
// table cannot be read.
std::optional<UnknownDocument> findUnknown(const VoucherFolder& folder, std::string_view date,
                                           const VoucherId& id);

// Every record, in key order (the pending list marks them).
std::vector<UnknownDocument> allUnknown(const VoucherFolder& folder);

// Removes the record of the pre-sale; true when there was one. Locked when
// `wait` gives up on its row.
bool clearUnknown(const VoucherFolder& folder, std::string_view date, const VoucherId& id,
                  const table::LockWait& wait);

// "COMPROBANTE <nro> EN ESTADO DESCONOCIDO: VERIFIQUE EN LA IMPRESORA Y
// RESUELVA EN KORVEX": what the engine says of a recorded pre-sale.
std::string unknownStateNotice(std::int64_t number);

}  // namespace korvex::invoicing
