#pragma once
// The manual class-A invoice: one buyer, two description lines and one
// amount split into exempt, taxed and VAT, typed by hand. The checks run
// before anything is sent; the command texts are built from what passed.
//
// The printer is sent one item per part that is not zero: the exempt part
// at 0 % and the taxed net at 21 % (a class-A document takes prices without
// VAT and the printer adds it), so the VAT the printer charges is the VAT
// the voucher books.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/core/shift.h"
#include "engine/print/profile.h"
#include "engine/print/runner.h"
#include "engine/print/sale.h"
#include "invoicing/core/unknown_documents.h"
#include "platform/os/paths.h"
#include "platform/table/decimal.h"
#include "platform/table/lock_wait.h"
#include "platform/table/table.h"

namespace korvex::engine::print {

using table::Decimal;

// The boxes of the form, in tab order.
enum class FactaBox {
    Name,
    Address,
    Locality,
    Cuit,
    Detail1,
    Detail2,
    Exempt,
    Taxed,
    Rate,
    Vat,
    Total
};

struct FactaEntry {
    std::string name, address, locality, cuit, detail1, detail2;  // as typed
    Decimal exempt, taxed, rate, vat, total;
    std::string kindId;  // comprob.id: "F" invoice, anything else credit note
};

inline bool factaIsInvoice(const FactaEntry& e) {
    return e.kindId == "F";
}

// 21 % of the taxed amount to the cent, halves away from zero.
Decimal factaVat(const Decimal& taxed);

// The amount entry: leaving the taxed box sets the rate to 21; leaving the
// rate box works the VAT out again (when the rate is not zero) and the
// total always.
void factaAfterTaxed(FactaEntry& e);
void factaAfterRate(FactaEntry& e);

struct FactaRefusal {
    FactaBox box;         // where the cursor goes
    std::string message;  // what the operator is told
};

// The first check that fails, nullopt when the document may be printed.
std::optional<FactaRefusal> checkFacta(const FactaEntry& e);

// The form's document as the engine's runner prints it: the buyer in the
// customer fields, one line per amount part that is not zero (detail 1 and
// detail 2 as the line's texts).
struct FactaDocument {
    LoadedPresale presale;
    std::vector<SaleLine> lines;
    std::string comn, puntov;
    Sale sale() const { return Sale{presale, lines, comn, puntov, {}}; }
};
FactaDocument factaDocument(const FactaEntry& e, std::string comn, std::string puntov);

// The printer profile: invoice A or credit note A.
const Profile& factaProfile(bool invoice);

// Prints a document that passed checkFacta. Printed only when the close was
// accepted with a number above 0; the point is "A00" + puntov.
PrintOutcome printFacta(const FactaEntry& e, const std::string& comn, const std::string& puntov,
                        const extlib::PrinterLoader& loader, EngineUi& ui, shell::ErrorLog& log);

inline constexpr const char* kFactaSubtotal = "@FACTSUBTOTAL|N|SUB TOTAL";
inline constexpr const char* kFactaCancel = "@FACTCANCELA";
inline constexpr const char* kFactaNotGenerated = "FACTURA NO GENERADA";
inline constexpr const char* kFactaNotGeneratedTitle = "MENSAJE DEL SISTEMA";
inline constexpr const char* kFactaIssued = "Factura Emitida..!!";
inline constexpr const char* kFactaIssuedTitle = "MENSAJES DEL SISTEMA";

}  // namespace korvex::engine::print

// ---- Recording a printed document: the DIARIO header, then the MOVIM line.
namespace korvex::engine::print {

// When the document was recorded.
struct FactaClock {
    std::string date;  // yyyymmdd
    std::string time;  // hh:mm:ss
};

enum class FactaRecorded { Both, NoHeader, HeaderOnly };

// Appends the header and the line of a printed document (`o` Printed, with
// its point and number), each append waiting for its table's lock by
// `wait`. A credit note books its figures negated. `why`, when given, gets
// the table engine's reason for a row not appended.
FactaRecorded recordFacta(const FactaEntry& e, const PrintOutcome& o, const accounts::Shift& shift,
                          const FactaClock& clock, table::Table& diario, table::Table& movim,
                          const table::LockWait& wait, std::string* why = nullptr);

}  // namespace korvex::engine::print

// ---- The form's set-up and one document from its print to its record.
namespace korvex::engine::print {

// A row of comprob: what the kind list shows and the kind it stands for.
struct FactaKind {
    std::string detalle;  // as stored (Windows-1252), trailing blanks removed
    std::string id;       // as stored: "F" invoice, anything else credit note
};

// What the form reads once when it opens: the first "X" row of the engine
// copy of conffis (puerto, puntov, rutadbf; sigla for the record of a
// document of unknown state), the kinds of comprob and the cash shift of
// TURNOS in the rutadbf folder.
struct FactaSetup {
    std::string comn, puntov, rutadbf, sigla;
    std::vector<FactaKind> kinds;
    accounts::Shift shift;
    // Why nothing can be printed, for the operator; empty when the form is
    // ready. Said when the form opens and at every "Facturar".
    std::string problem;
    bool ready() const { return problem.empty(); }
};

// Never throws: a table that cannot be read is a problem of the set-up.
FactaSetup readFactaSetup(const os::PathMapper& mapper);

// How one document ended.
enum class FactaEnd {
    NotPrinted,   // refused, cancelled or never sent: nothing recorded
    Unknown,      // the close in doubt: recorded in the documents to settle
    Recorded,     // printed, its header and its line recorded
    NotRecorded,  // printed, and its header could not be appended
    HeaderOnly,   // printed, the header appended and the line not
};

struct FactaIssued {
    FactaEnd end = FactaEnd::NotPrinted;
    PrintOutcome outcome = PrintOutcome::of(PrintOutcome::State::NotPrinted);
};

// Prints a document that passed checkFacta with a ready set-up and records
// it: the header and the line when printed (each append waiting by `wait`),
// the documents to settle (CPBTDESC) when its state is unknown. What went
// wrong after the print is told through `ui` with the fiscal point and
// number, and logged; "Factura Emitida..!!" is the caller's, on Recorded.
// Throws extlib::LoadError when the driver library is missing.
FactaIssued issueFacta(const FactaEntry& e, const FactaSetup& setup, const os::PathMapper& mapper,
                       const extlib::PrinterLoader& loader, EngineUi& ui, shell::ErrorLog& log,
                       const table::LockWait& wait);

}  // namespace korvex::engine::print

// ---- A document whose close was in doubt, settled by the operator.

namespace korvex::engine::print {

// The manual documents of unknown state of the set-up's point (this form's,
// recorded by issueFacta), in key order. TableError when CPBTDESC cannot be
// read.
std::vector<invoicing::UnknownDocument> unsettledFacta(const FactaSetup& setup,
                                                       const os::PathMapper& mapper);

struct FactaSettled {
    bool badNumber = false;  // `typed` is not all digits above 0: nothing written
    FactaEnd end = FactaEnd::NotPrinted;
    std::int64_t number = 0;
    bool cleared = false;  // the row of `held` is gone
};

// The operator says the printer printed `held` and typed the number on the
// paper: the boxes' document `e` is recorded as a printed close records it
// (as `held`'s type, at its point), then `held` is cleared once the header is
// in DIARIO. A header of that identity already in today's DIARIO (an earlier
// answer whose clearing failed) is not written again. What was left half
// done is told and logged.
FactaSettled settleFactaPrinted(FactaEntry e, const FactaSetup& setup,
                                const invoicing::UnknownDocument& held, std::string_view typed,
                                const os::PathMapper& mapper, EngineUi& ui, shell::ErrorLog& log,
                                const table::LockWait& wait);

// The operator says the printer did not print `held`: its row is cleared so
// that "Facturar" prints the boxes once more. False (told and logged) when it
// could not be cleared.
bool clearFactaForReprint(const FactaSetup& setup, const invoicing::UnknownDocument& held,
                          const os::PathMapper& mapper, EngineUi& ui, shell::ErrorLog& log,
                          const table::LockWait& wait);

}  // namespace korvex::engine::print
