#pragma once
// "Facturar" on a pre-sale recorded among the documents to settle
// (unknown_documents.h): the operator is asked first, and only the answers
// let it print again.
//
//  - State unknown: "did the printer print it?" Sí: the fiscal number on the
//    paper is asked (asked again after one that is not all digits above 0)
//    and the pre-sale is closed with it as a printed close (settlePrinted).
//    No: the answer is audited, the record cleared, and the caller prints it
//    as usual, once. Esc: nothing.
//  - Printed but its identity held by another voucher: it is never printed
//    again. While the identity is still held the operator is told what to
//    check; once it is free, the pre-sale may be closed with the number
//    printed (asked first).
#include <optional>
#include <string>

#include "invoicing/core/printing/invoice.h"

namespace korvex::invoicing::printing {

// The audit row of a "No": AUDI's code, operation and voucher number (the
// pre-sale's).
inline constexpr const char* kSettleAuditCode = "99";
inline constexpr const char* kSettleAuditProc = "NOIMPRESO";

// "EL COMPROBANTE IMPRESO (<letra> <nro>) DE LA PREVENTA <nro> NO SE REGISTRO.
// ¿REGISTRARLA AHORA CON ESE COMPROBANTE?"
std::string askRegisterPrinted(const UnknownDocument& held);
// The held identity's notice and what the operator must check.
std::string heldIdentityCheck(const UnknownDocument& held);

// The operator's side, asked in the form and scripted in tests.
class SettleQuestions {
  public:
    enum class Printed { Yes, No, Leave /* Esc */ };
    virtual ~SettleQuestions() = default;
    // kAskPrinted, with Sí, No and Esc.
    virtual Printed askPrinted(const std::string& question) = 0;
    // kAskFiscalNumber; nullopt when the operator leaves (Esc).
    virtual std::optional<std::string> askNumber(const std::string& prompt) = 0;
    // A Sí/No question; Esc is No.
    virtual bool confirm(const std::string& question) = 0;
    // The "No" of the pre-sale, audited before its record is cleared.
    virtual void auditNotPrinted(const Presale& presale) = 0;
};

enum class SettleStep {
    NotRecorded,  // nothing to settle: print as usual
    PrintAgain,   // "No": audited and cleared; print as usual
    Settled,      // closed with a number (see `result`)
    Left,         // nothing done (Esc, or an identity still held)
};

struct SettleOutcome {
    SettleStep step = SettleStep::NotRecorded;
    std::optional<FacturarResult> result;  // Settled: settlePrinted's
};

// Looks the shown pre-sale up among the records and asks as above.
// TableError when CPBTDESC or DIARIO cannot be read.
SettleOutcome settleFirst(const FacturarContext& ctx, const ShownPresale& shown, int puntov,
                          SettleQuestions& questions);

}  // namespace korvex::invoicing::printing
