#pragma once
// "Generar" of the credit note and what it writes once the printer accepted
// its closing: the credited ticket marked first (so that no crash leaves it
// creditable twice), the "11" voucher, the stock return of the marked lines,
// the ticket's lines and insurer shares cancelled, and the credit on the
// customer's account and month column.
//
// The ticket is read again under its record lock before anything is sent,
// and that lock is held until the ticket is marked: another station that
// credits the same ticket meanwhile finds it in use or already credited.
//
// A credit note of only some lines books those lines only: the "11" header
// carries their amounts as printed, each line's in the buckets of its own
// department (medicines or perfumery, by its product's section; the
// insurer's share in the insurers' bucket), only their ticket lines are
// cancelled, and the account row and the month column get the header's
// buckets but the insurer's, so that the tables agree with the printed
// document and with each other. A credit of every line of the ticket carries
// the ticket's own amounts negated, and the account its buckets but the
// insurer's.
//
// A marked line whose product STOCK does not hold is refused before anything
// is sent: its goods could not go back.
#include <functional>
#include <string>
#include <vector>

#include "invoicing/core/credit_note.h"
#include "invoicing/core/rekey.h"
#include "invoicing/core/voucher_rows.h"
#include "stock/core/movement.h"

namespace korvex::invoicing {

// The lock messages of the customer's month columns, by month 1..12.
std::string monthLockMessage(int month);
// The CLIENTE month column of month 1..12 ("CLIENE" ... "CLIDIC").
std::string monthColumn(int month);

struct Shift {
    std::string turnro, turfec, turope;
};

struct CreditNoteInput {
    SaleRow ticket;               // the row "Todo" fixed (leodiario)
    std::vector<SaleLine> lines;  // MIMOVCRE with its marks
    bool linesFromTicket = true;  // false: typed by hand
    Shift shift;
};

struct CreditContext {
    VoucherFolder folder;  // voucher tables, STOCK, CRITICO, FALTAS, CLIENTE
    table::LockWait wait = table::LockWait::tryOnce();
    // The CLIENTE row's lock, waited for while another user holds it; given
    // the month's message. Empty: `wait`.
    std::function<table::LockWait(const std::string& message)> customerWait;
    shell::ErrorLog* reporter = nullptr;  // required
    std::string where = "frm_ncreditofisepson.Generar";
    // Printing.
    extlib::PrinterLoader loader;
    printing::Operator* op = nullptr;
    std::string port;
};

enum class CreditStatus {
    Written,         // printed, and every row written
    Incomplete,      // printed; some rows could not be written (see `left`); logged
    NotCreditable,   // the ticket is gone, credited or cancelled: nothing sent
    TicketInUse,     // its row is locked elsewhere: nothing sent
    NoLetter,        // its point has no credit-note letter: nothing sent
    NothingMarked,   // no marked line: nothing sent
    ProductMissing,  // a marked line's product is not in STOCK: nothing sent; logged
    NotGenerated,    // refused and cancelled: nothing written; logged
    StateUnknown,    // port, close or number: nothing written; logged
};

struct CreditResult {
    CreditStatus status = CreditStatus::NotCreditable;
    char letter = ' ';
    std::int64_t number = 0;  // the printer's credit-note number
    Decimal total;            // credited to the customer (account row, month column)
    bool partial = false;
    std::vector<ChangedRow> changed;
    std::vector<LeftRow> left;
    std::vector<stock::MovementResult> stock;
    std::string message;  // for the operator; empty when all went well
};

// "Generar" after the operator confirmed it: read again, print, write back.
CreditResult issueCreditNote(const CreditContext& ctx, const CreditNoteInput& in);

// The write-back alone, for a credit note printed with number `number`.
CreditResult writeBackCreditNote(const CreditContext& ctx, const CreditNoteInput& in,
                                 std::int64_t number);

}  // namespace korvex::invoicing
