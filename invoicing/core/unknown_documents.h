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
// A pre-sale is also recorded when its document was printed but the
// identity it would take ("04", the point and number printed) is held by
// another voucher: nothing was re-keyed, so the pre-sale looks pending while
// the printer holds its document. Such a record keeps the point and number
// printed; it is settled only once the operator has sorted out the two
// documents (the identity is free again), and is never printed again.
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
    // The document printed whose identity another voucher holds ("B003",
    // 42); blank and 0 when the document's state is unknown. A table written
    // before these fields existed reads them blank and stores none.
    std::string printedPoint;
    std::int64_t printedNumber = 0;

    bool printedButHeld() const { return printedNumber > 0; }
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

// "COMPROBANTE IMPRESO (<letra> <nro>) Y NO REGISTRADO: YA EXISTE <tipo>
// <punto> <nro>. NO LO VUELVA A IMPRIMIR": a printed document whose identity
// `holder` another voucher holds (both programs say it).
std::string identityHeldNotice(char letter, std::int64_t printed, const VoucherId& holder);

// The identity a printed-but-held record would take: "04", its point and number.
VoucherId printedIdentity(const UnknownDocument& doc);

// What the engine says of a recorded pre-sale at its trigger: the unknown
// state notice, or the held identity's.
std::string recordedNotice(const UnknownDocument& doc);

// The mark of the pending list: "ESTADO DESCONOCIDO", or "IMPRESO SIN
// GRABAR" (the letter and number are told when it is invoiced).
std::string recordedMark(const UnknownDocument& doc);

}  // namespace korvex::invoicing
