#pragma once
// The credit note `frm_ncreditofisepson` up to the printer: the searches for
// the ticket to credit, the line work table MIMOVCRE (lines of the ticket or
// typed by hand), the credit total, the letter and buyer of the document,
// and every command text with the print attempt over the driver.
//
// The whole command sequence is built before the driver is loaded. From the
// opening on, the first command the printer refuses fails the document:
// status report, "@FACTCANCELA", nothing more sent. A port that does not
// open, a refused close and a close without a number above 0 leave the
// document's state unknown.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "invoicing/core/printing/invoice.h"
#include "invoicing/core/printing/operator.h"
#include "invoicing/core/sale_search.h"
#include "platform/extlib/fiscal_printer.h"
#include "platform/table/table_def.h"

namespace korvex::invoicing {

inline constexpr const char* kCreditCaption = "Nota de Credito - Fiscal Epson";
inline constexpr const char* kConfirmaNotaCredito = "Confirma Nota de Credito ?";
inline constexpr const char* kNotaCreditoNoGenerada = "NOTA DE CREDITO NO GENERADA";
inline constexpr const char* kNoCreditLetter =
    "EL COMPROBANTE NO TIENE LETRA DE NOTA DE CREDITO: NO SE IMPRIME";
inline constexpr const char* kTicketNotCreditable =
    "EL COMPROBANTE YA FUE ACREDITADO O ANULADO: NO SE IMPRIME";
inline constexpr const char* kTicketInUse =
    "EL COMPROBANTE ESTA EN USO EN OTRO PUESTO: NO SE IMPRIME";
inline constexpr const char* kCreditTraceLog = "debug.log";
inline constexpr const char* kCreditOperator = "99";
inline constexpr const char* kComprobanteNoEncontradoCredit = "Comprobante NO Encontrado";
// The name a line shows when STOCK has not its product.
inline constexpr const char* kProductoNoEncontrado = "Producto No Encontrado";

// The work table of the lines offered for crediting.
const table::TableDef& mimovcre();

// The point the searches by number look in: the letter followed by
// characters 2 to 4 of the point box, blanks trimmed ("B", "0001": "B001").
std::string creditSearchPoint(char letter, const std::string& pointBox);

// "Buscar" with a number: fiscal tickets of that point and number, not
// credited, with lines of their own; one row per seller.
std::vector<SaleRow> ticketsByNumber(table::Table& diario, table::Table& movim,
                                     const std::string& point, std::int64_t number);
// "Buscar" with number 0: the tickets of the cash date on every point.
std::vector<SaleRow> ticketsOfCashDate(table::Table& diario, table::Table& movim,
                                       const std::string& cashDate);
// The header-only search, lines or not (no seller).
std::vector<SaleRow> ticketHeaders(table::Table& diario, const std::string& point,
                                   std::int64_t number);

// MIMOVCRE rebuilt with `lines` (none: emptied), and read back.
void writeCreditLines(const std::filesystem::path& file, const std::vector<SaleLine>& lines);
std::vector<SaleLine> readCreditLines(const std::filesystem::path& file);

// A line typed by hand for the product at STOCK record `recno`: its name,
// presentation, price, code, units per pack and VAT mark; line number 1.
SaleLine typedLine(table::Table& stock, std::uint32_t recno, std::int64_t quantity);

// The codes of the marked lines whose product STOCK does not hold now, in
// line order (lines without a product are not looked up). Such a line cannot
// be credited: its goods have nowhere to go back to.
std::vector<std::string> markedProductsNotInStock(table::Table& stock,
                                                  const std::vector<SaleLine>& lines);
// "PRODUCTO <codigos> NO ENCONTRADO EN STOCK: NOTA DE CREDITO NO GENERADA".
std::string missingProductsRefusal(const std::vector<std::string>& codes);

// Sum over the marked lines of movpun x movcant - movdto.
Decimal creditTotal(const std::vector<SaleLine>& lines);

// The letter of the credit note from the first character of the ticket's
// point: "A", "B" or "C"; nullopt for any other.
std::optional<char> creditLetter(const std::string& point);

// The buyer of a class-A credit note, from the ticket's customer.
struct CreditBuyer {
    std::string address;   // clidom, as stored; empty: none
    std::string locality;  // cliloc
};
// The customer of the ticket: `movcli` of its lines, else its account
// debit row's; blank when it has none. Its address from CLIENTE.
CreditBuyer buyerOfTicket(table::Table& cliente, const std::string& customer);

// Every command text, in the order sent when every command passes.
// A number wider than its field grows; TableError(ValueDoesNotFit) only for
// a sum beyond what a Decimal holds.
std::vector<printing::PlannedCommand> creditNoteCommands(char letter, const SaleRow& ticket,
                                                         const CreditBuyer& buyer,
                                                         const std::vector<SaleLine>& lines);

// One print attempt: load, open, trace, the commands, close, release. The
// operator is told the status report and the failure.
fiscal::PrintOutcome printCreditNote(char letter, const SaleRow& ticket, const CreditBuyer& buyer,
                                     const std::vector<SaleLine>& lines, const std::string& port,
                                     const extlib::PrinterLoader& loader, printing::Operator& op);

}  // namespace korvex::invoicing
