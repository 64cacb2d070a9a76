#pragma once
// Printing a shown pre-sale as an Epson invoice A (VAT class 1) or B (every
// other class with an opening), and the hand-over to the re-keying.
//
// The whole command sequence is built before the driver is loaded, so that a
// value that does not fit its field stops the document before anything
// reaches the printer. From the opening on, the first command the printer
// refuses fails the document where it is tested: status report,
// "@FACTCANCELA", "FACTURA NO GENERADA", nothing more sent, nothing written.
// A port that does not open sent nothing: not printed, the operator is told
// the port. A refused close and a close without a number above 0 leave the
// document's state unknown: the operator is told to check the printer, the
// log says what happened, nothing is re-keyed, and the attempt is recorded
// among the documents of unknown state (unknown_documents.h) until the
// operator settles it (settlePrinted, clearForReprint).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fiscal/attempt.h"
#include "fiscal/command_text.h"
#include "invoicing/core/printing/operator.h"
#include "invoicing/core/rekey.h"
#include "invoicing/core/unknown_documents.h"
#include "invoicing/core/voucher_rows.h"
#include "platform/extlib/fiscal_printer.h"

namespace korvex::invoicing::printing {

using fiscal::kStateUnknown;
using table::Decimal;

inline constexpr const char* kFacturaNoGenerada = "FACTURA NO GENERADA";
inline constexpr const char* kNoOpeningForClass =
    "CONDICION DE IVA DEL CLIENTE SIN FACTURA: NO SE IMPRIME";
// "PRODUCTO <codigo> NO ENCONTRADO EN STOCK" (the codes joined by ", ").
std::string missingProductsText(const std::vector<std::string>& codes);

inline constexpr const char* kNoInsurer = "999";
inline constexpr const char* kInsurerWco = "WCO";

// Trace files of the two documents, as the driver is given them.
inline constexpr const char* kTraceLogA = "\\korvex\\include\\DEBUG.LOG";
inline constexpr const char* kTraceLogB = "c:\\korvex\\include\\DEBUG.LOG";

// One row of the work table MIMOVIM.
struct ShownLine {
    int item = 0;              // movren
    Decimal quantity;          // movcant
    std::string name;          // nombre, as stored
    std::string presentation;  // presenta
    Decimal price;             // movpun, VAT included
    Decimal insurerDiscount;   // movdto
    Decimal coverage;          // movequ
    Decimal pharmacyPercent;   // movdrfcia
    bool taxed = false;        // moviva non-zero
};

// The pre-sale on show (frm_preventa's state), as stored: texts padded.
struct ShownPresale {
    Presale presale;  // date, identity, customer code
    // Customer (blank when the code finds none).
    std::string customerName, address, locality, clieme, workplace, taxNumber;
    int vatClass = 0;  // cliiva; 4 for a buyer without customer
    std::string sellerCode, sellerName;
    Decimal cash, account, insurerBucket, card, discount, surcharge;
    std::string insurer = kNoInsurer;  // insurer code, "999" for none
    std::string insurerName, insurerForm;
    Decimal coveragePercent, insurerAmount /* vmtos */, affiliateAmount /* vmafi */;
    int copies = 0;  // tabncopia of the plan
    std::string cardCode, cardName;
    std::vector<ShownLine> lines;
    // Product codes (trimmed) of lines whose product is not in STOCK: such a
    // line is not in `lines`, so the pre-sale cannot be invoiced.
    std::vector<std::string> missingProducts;

    // The customer code's first character is not blank.
    bool hasCustomer() const;
    // The insurer-document flag: "G" when the plan asks for copies, else "C".
    char insurerDocumentFlag() const { return copies >= 1 ? 'G' : 'C'; }
};

struct InvoiceSetup {
    std::string port;          // conffis puerto, as stored
    int puntov = 0;            // fiscal point digit
    std::string siteLocality;  // the pharmacy's town (walk-in buyer line 4)
    std::string sigla;         // conffis sigla: the printer code a record names
};

// The print procedure of each letter, as the record of an unknown state
// names it.
inline constexpr const char* kKindInvoiceA = "factura_a";
inline constexpr const char* kKindInvoiceB = "factura_b";

// The questions and the refusal of settling a document of unknown state.
inline constexpr const char* kAskPrinted =
    "EL COMPROBANTE QUEDO EN ESTADO DESCONOCIDO. ¿LA IMPRESORA LO IMPRIMIO?";
inline constexpr const char* kAskFiscalNumber = "NUMERO DEL COMPROBANTE FISCAL IMPRESO:";
inline constexpr const char* kBadFiscalNumber =
    "NUMERO DE COMPROBANTE FISCAL NO VALIDO: DEBEN SER DIGITOS Y MAYOR QUE CERO";

// The letter a shown pre-sale is printed with: 'A' for class 1, 'B' for a
// buyer without customer and for classes 3 to 6; nullopt for a class that
// has no invoice opening (2, or any other).
std::optional<char> invoiceLetter(const ShownPresale& shown);

// One command of the sequence and how its result is taken.
struct PlannedCommand {
    enum class Role { Sync, Checked, Close, Drawer };
    Role role;
    std::string text;
};

// Every command text of the document, in the order sent when every command
// passes. A number wider than its field grows, in a text it rounds to fit;
// TableError(ValueDoesNotFit) only for a sum beyond what a Decimal holds.
std::vector<PlannedCommand> invoiceCommands(char letter, const ShownPresale& shown,
                                            const InvoiceSetup& setup);

// One attempt: Printed (the close was accepted with a number above 0),
// NotPrinted (port not open, or a command was refused and the document
// cancelled) or Unknown (close refused, or no number above 0; `words` are
// the close's).
using fiscal::PrintOutcome;

// Runs one print attempt: load, open, trace, the commands, close, release.
// Tells the operator the status report and "FACTURA NO GENERADA" on a
// refusal, and the state-unknown message. Logging is the caller's.
PrintOutcome printInvoice(char letter, const ShownPresale& shown, const InvoiceSetup& setup,
                          const extlib::PrinterLoader& loader, Operator& op);

enum class FacturarStatus {
    Printed,       // printed and re-keyed (see rekey for what was left)
    NotPending,    // another station or the engine took it: nothing sent
    NoDocument,    // no opening for the VAT class, a value that does not fit, or a
                   // line whose product is not in STOCK
    NotGenerated,  // port not open, or refused and cancelled; nothing written
    StateUnknown,  // nothing written; logged and recorded as of unknown state
    Unsettled,     // recorded as of unknown state: not printed until settled
    BadNumber,     // settlePrinted: the typed number is not one; nothing written
    // Printed, but the identity it takes is another voucher's: nothing
    // re-keyed, told and logged, recorded with the number printed.
    IdentityHeld,
};

struct FacturarResult {
    FacturarStatus status = FacturarStatus::NoDocument;
    char letter = ' ';
    std::int64_t fiscalNumber = 0;
    std::optional<CloseResult> rekey;
};

struct FacturarContext {
    CloseContext close;  // folder, lock wait, reporter, where
    extlib::PrinterLoader loader;
    Operator* op = nullptr;
};

// "Facturar" on a site with a printer: the pre-sale is read again and must
// still be pending, must not be recorded as of unknown state (Unsettled:
// nothing sent), and must have every line's product in STOCK (a missing one
// is named, logged and nothing is sent: the re-key would otherwise carry a
// line the invoice left out); then printed; then re-keyed to "04", the letter
// point and the fiscal number (the pending-ticket rows go). Every outcome but
// Printed writes nothing in the voucher tables; StateUnknown records the
// attempt.
FacturarResult facturar(const FacturarContext& ctx, const ShownPresale& shown,
                        const InvoiceSetup& setup);

// The operator says the printer did print the recorded document: it is
// closed with the number typed from the paper exactly as a printed close
// (read again and still pending, then rekeyPrinted to the letter the record
// says and `puntov`, or to the point printed of a record whose identity was
// held). The record goes once the header took the fiscal identity; while it
// did not (the identity is still another voucher's), the record keeps the
// number typed as the one printed. BadNumber when `typed` is not all digits
// above 0.
FacturarResult settlePrinted(const FacturarContext& ctx, const ShownPresale& shown,
                             const UnknownDocument& held, std::string_view typed, int puntov);

// The operator says the printer did not print it: the record is cleared,
// so that "Facturar" prints it as usual. False when there was none.
bool clearForReprint(const FacturarContext& ctx, const ShownPresale& shown);

}  // namespace korvex::invoicing::printing
