#pragma once
// Supplier vouchers: the rules of the voucher entry (frm_pro08) and the join
// of CTAPRO rows with their suppliers that the VAT book and the withholding
// return both select from.
//
// Entering one voucher (enterVoucher) keeps these rules:
//   1. The supplier row is found by its whole code (PRO1, exact) and locked
//      before anything is written; a refused lock (Esc at the prompt) writes
//      nothing.
//   2. Under that lock the duplicate test is made again, so that two stations
//      typing one voucher of one supplier never both append it: every voucher
//      of a supplier is appended under that supplier's lock.
//   3. Every value is placed in its record before the first write, so that a
//      value that does not fit refuses the voucher with nothing written.
//   4. The CTAPRO row is appended, then the balance (read again under the lock)
//      moves by total x multiplier and the lock is let go.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/table/decimal.h"
#include "platform/table/lock_wait.h"
#include "platform/table/result.h"
#include "platform/table/table.h"

namespace korvex::purchasing {

using table::Decimal;

// The seven parts of a voucher, in the screen's order ("Total Gravado" to
// "D.G.R.").
struct VoucherParts {
    Decimal gravado;  // ctagra
    Decimal iva21;    // ctaiva18
    Decimal iva105;   // ctaiva9
    Decimal exento;   // ctaexe
    Decimal retIva;   // ctaretiva
    Decimal retIng;   // ctareting
    Decimal dgr;      // ctadgr
};

// What the screen holds when "Aceptar" is pressed. Texts are the stored
// bytes (Windows-1252).
struct VoucherDraft {
    std::string procod;  // blank: no supplier chosen
    std::string tipo;    // blank: no type chosen
    Decimal multip;      // the multiplier of the type chosen last
    std::string fecha;   // yyyymmdd
    std::string point;   // as typed, at most 4 characters
    std::int64_t number = 0;
    std::string period;  // the box "Periodo", "yyyy/mm"
    Decimal total;
    VoucherParts parts;
};

// The sum box: the seven parts added exactly.
Decimal sumOfParts(const VoucherParts& parts);

// convertx8: characters 1-4 of the period times 100 plus characters 6-7, each
// read as the legacy VAL reads a text (leading digits; none is 0).
std::int64_t convertx8(std::string_view period);

enum class VoucherCheck {
    Ready,
    NoSupplier,      // "Aceptar" with no supplier chosen
    NoType,          // ... or no voucher type chosen
    TotalsDiffer,    // the total box is not the sum of the parts
    NothingToEnter,  // the sum is 0 or less
    DoesNotFit,      // a value is too wide for its CTAPRO field (`field` names it)
};
struct VoucherCheckResult {
    VoucherCheck check = VoucherCheck::Ready;
    std::string field;  // DoesNotFit: the CTAPRO field
};

// The checks "Aceptar" makes before it asks whether to enter the voucher,
// in that order. `ctapro` gives the field widths.
VoucherCheckResult checkVoucher(const VoucherDraft& draft, const table::Table& ctapro);

// The CTAPRO row of the voucher (multiplier rule: "D" with m = 1, else "H";
// every amount times m). Throws TableError(ValueDoesNotFit) naming the field.
table::Record ctaproRecord(const VoucherDraft& draft, const table::Table& ctapro);

// controlnro: a live CTAPRO row with the draft's type, supplier, point and
// number (CTAPRO1). `ctapro` is opened with the owner's definition.
bool controlnro(table::Table& ctapro, const VoucherDraft& draft);

enum class EntryOutcome {
    Written,
    Duplicate,          // found under the supplier's lock: nothing written
    SupplierNotFound,   // "PROVEEDOR NO ENCOTRADO..": nothing written
    SupplierLocked,     // the lock was given up: nothing written
    BalanceDoesNotFit,  // the new balance is too wide for prosal: nothing written
};
struct EntryResult {
    EntryOutcome outcome = EntryOutcome::Written;
    std::uint32_t ctaproRecno = 0;  // Written: the row appended
    Decimal balance;                // Written: prosal after the voucher
};

// Enters the voucher (rules 1-4 above). Both tables are opened with the
// owner's definitions; `wait` is how the supplier's lock is waited for.
// Throws TableError(ValueDoesNotFit) for a value too wide for CTAPRO (nothing
// written) and the table engine's errors.
EntryResult enterVoucher(table::Table& ctapro, table::Table& prove, const VoucherDraft& draft,
                         const table::LockWait& wait);

// ---- the join the VAT book and the return select from

// Every CTAPRO field followed by every PROVE field, as the work tables take
// them.
table::Schema voucherSupplierSchema(const table::Table& ctapro, const table::Table& prove);

// The live CTAPRO rows passing `where`, in stored order, each followed by the
// fields of the first PROVE row that holds its supplier code (in PRO1 order:
// a code held twice gives the voucher once). A voucher whose supplier is not
// in PROVE is left out.
table::Result vouchersWithSuppliers(table::Table& ctapro, table::Table& prove,
                                    const std::function<bool(const table::Record&)>& where);

}  // namespace korvex::purchasing
