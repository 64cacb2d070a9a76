/*
 * Turns a pending pre-sale into a cancelled voucher across the sale tables, then returns its goods
 * to stock and appends an audit row. cancelPresale finds the rows while they still carry the
 * pending identity, voids the header first as a claim, and goes on to lines, account, insurer and
 * card rows once that claim has succeeded. Row changes share one RowLedger, and the final status
 * is drawn from what it lists as left and from the stock messages. Two separate helpers list
 * pending pre-sales and rebuild the work table.
 */
#include "invoicing/core/cancel.h"
#include "invoicing/core/unknown_documents.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "invoicing/core/returns_rows.h"
#include "invoicing/core/tables.h"
#include "platform/os/clock.h"
#include "platform/table/errors.h"
#include "purchasing/core/tables.h"
#include "shell/core/tables.h"
#include "stock/core/product_finder.h"
#include "stock/core/tables.h"

namespace korvex::invoicing {

using detail::RowLedger;
using table::Decimal;
using table::ErrorCode;
using table::Record;
using table::Table;
using table::TableError;

std::vector<SaleRow> searchPending(Table& diario, Table& movim, const std::string& cashDate,
                                   const std::string& point, std::optional<std::int64_t> number) {
    SaleQuery q;
    q.type = std::string(kTypePending);
    q.cashDate = cashDate;
    // Number 0 counts as no number given: the search then covers the whole cash date, and the
    // point is ignored as well.
    if (number && *number != 0) {
        q.point = point;
        q.number = *number;
    }
    return searchSales(diario, movim, q);
}

void writeCancelWorkTable(const std::filesystem::path& file, const VoucherId& id,
                          const std::vector<SaleLine>& lines) {
    // The parent folder has to exist before the table is created in it. An earlier table at this
    // path is replaced, so a second call does not add to the first call's rows.
    std::filesystem::create_directories(file.parent_path());
    Table::create(file, tables::mimovim(), table::CreateMode::Replace);
    Table t = Table::open(file, tables::mimovim(), table::OpenMode::Exclusive);
    for (const SaleLine& l : lines) {
        Record r = t.blankRecord();
        // putWorkLine runs first, so the identity, product, percent and units set below stand even
        // where it fills the same fields.
        putWorkLine(r, l);
        r.setInt("MOVNRO", id.number);
        r.setString("MOVPTEM", id.point);
        r.setString("MOVART", l.product);
        r.setDecimal("MOVDRFCIA", l.pharmacyPercent);
        r.setInt("UNIDADES", l.unitsPerPack);
        t.append(r);
    }
}

namespace {

const Decimal kZero(0, 2);

// What a cancelled line returns, read under the line's lock before it was
// zeroed.
struct Returned {
    // Filled inside the change callback and kept only if the change went through, so a refused
    // line never reaches the stock step.
    int line = 0;
    std::string product;
    std::int64_t quantity = 0;
    bool loose = false;
};

// Where a table keeps what the cancel voids: the identity that must still be
// the pre-sale's, the amounts that go to zero and the state that becomes "A".
struct Voided {
    const char* table;
    const char* type;
    const char* point;
    const char* number;
    // Fields set to zero in one go; each must accept a two-decimal number, since kZero is written
    // to it.
    std::vector<const char*> amounts;
    const char* state;
};

// Record `recno` turned into the cancelled voucher's row (type "04", amounts
// zero, state "A") while it still is the pre-sale's and `also` holds.
bool voidRow(Table& t, const Voided& v, std::uint32_t recno, const VoucherId& id,
             const table::LockWait& wait, RowLedger& ledger,
             const std::function<bool(const Record&)>& also = {}) {
    // The identity compared is the pending one, and the change rewrites the type to "04". A row
    // already voided therefore fails the check if it is tried again. The line number is 0 because
    // these rows are not sale lines.
    return detail::changeRow(
        t, v.table, recno, 0, wait,
        [&](const Record& rec) {
            // An empty `also` counts as satisfied; it is tested before the call because calling an
            // empty std::function throws.
            return detail::recordIs(rec, v.type, v.point, v.number, id) && (!also || also(rec));
        },
        [&](Record& rec) {
            rec.setString(v.type, kTypeFiscal);
            for (const char* f : v.amounts)
                rec.setDecimal(f, kZero);
            rec.setString(v.state, "A");
        },
        ledger);
}

// The cash date is not among these identity fields, so cancelPresale passes it as the extra
// condition when it voids the header.
const Voided kDiario{"DIARIO",
                     "DIATIP",
                     "DIAPTEM",
                     "DIANRO",
                     {"DIATEXE", "DIATGRA", "DIATIVA1", "DIATIVA2", "DIATDTO", "DIAREC", "DIACAJ01",
                      "DIACAJ02", "DIACAJ03", "DIACAJ04", "DIACAJ05", "DIACAJ06", "DIACAJ07"},
                     "DIATEST"};
// An account row has no state of its own: its part, "D" for the sale's
// debit, is what becomes "A".
const Voided kCtacli{"CTACLI", "CTATIP", "CTAPTEM", "CTANRO", {"CTADEBE", "CTASAL", "CTAHABE"},
                     "CTAPART"};
const Voided kVtamut{"VTAMUT", "VMTIPO", "VMPTEM", "VMNRO", {"VMTOT", "VMTOS", "VMAFI"}, "VMEST"};
const Voided kVentar{"VENTAR", "VTCTIP", "VTCPTEM", "VTCNRO", {"VTCTOT"}, "VTCEST"};

}  // namespace

CancelResult cancelPresale(const CancelContext& ctx, const Presale& p) {
    // Both argument checks throw before a table is opened, so a caller's mistake leaves no trace
    // in the data or the log.
    if (ctx.reporter == nullptr || ctx.folder.mapper == nullptr)
        throw std::invalid_argument("a cancel needs a data folder and an error reporter");
    if (!isWellFormed(p.id) || p.id.type != kTypePending)
        throw std::invalid_argument("not a pending pre-sale: " + describe(p.id));

    CancelResult r;
    RowLedger ledger;
    const VoucherId& id = p.id;
    // Same point and number, with only the type changed; used in the operator's text to name the
    // voucher the pre-sale became.
    const VoucherId cancelled{std::string(kTypeFiscal), id.point, id.number};
    auto log = [&](ErrorCode code, const std::string& text) {
        detail::logTo(*ctx.reporter, ctx.where, static_cast<long>(code), text, r.message);
    };

    // Opening every table before the first write: a table that is missing
    // stops the cancel with nothing written.
    Table diario = Table::open(ctx.folder.file("DIARIO"), tables::diario());
    Table movim = Table::open(ctx.folder.file("MOVIM"), tables::movim());
    Table ctacli = Table::open(ctx.folder.file("CTACLI"), tables::ctacli());
    Table vtamut = Table::open(ctx.folder.file("VTAMUT"), tables::vtamut());
    Table ventar = Table::open(ctx.folder.file("VENTAR"), tables::ventar());
    Table stockT = Table::open(ctx.folder.file("STOCK"), stock::tables::stock());
    Table critico = Table::open(ctx.folder.file("CRITICO"), stock::tables::critico());
    Table faltas = Table::open(ctx.folder.file("FALTAS"), purchasing::tables::faltas());
    Table audi = Table::open(ctx.audi, shell::tables::audi());

    // Not finding the header is an ordinary outcome, for instance when another station has already
    // closed the pre-sale. It is logged and returned as NotPending instead of thrown.
    std::optional<std::uint32_t> header = findHeader(diario, p.date, id);
    if (!header) {
        r.status = CancelStatus::NotPending;
        r.message = std::string(kHeaderNotFound);
        log(ErrorCode::NotFound,
            r.message + ": " + describe(id) + " " + p.date + " ya no esta pendiente; no se anulo");
        return r;
    }
    // This has to come before the claim: once the header is voided, returning Unsettled would no
    // longer mean that nothing was written.
    if (findUnknown(ctx.folder, p.date, id)) {
        r.status = CancelStatus::Unsettled;
        r.message = kCancelUnknownState;
        log(ErrorCode::InvalidArgument,
            describe(id) + " " + p.date + " recorded as of unknown state; not cancelled");
        return r;
    }
    // Every row is found before any changes: a change moves it out of the key.
    const std::vector<LineRow> lines = findLines(movim, id);
    // Account rows are looked up per customer, because one pre-sale can involve several; the
    // record numbers are gathered into one list for the voiding loop.
    std::vector<std::uint32_t> accounts;
    for (const std::string& c : accountCustomers(p, lines))
        for (std::uint32_t n : findAccountRows(ctacli, c, p.date, id))
            accounts.push_back(n);
    const std::vector<std::uint32_t> insurers = findInsurerRows(vtamut, id);
    const std::vector<std::uint32_t> cards = findCardRows(ventar, p.date, id);

    // The header is the claim: once it is "04" no other program takes the
    // pre-sale; while it cannot be had nothing else is touched.
    const bool claimed =
        voidRow(diario, kDiario, *header, id, ctx.wait, ledger,
                [&](const Record& rec) { return rec.getDate("DIAFEC") == p.date; });
    if (!claimed) {
        // The ledger was empty before the header was tried, so its first left entry is the reason
        // the header was refused.
        const LeftRow why = ledger.left.front();
        r.left = ledger.left;
        // A lock means the pre-sale may still be pending and the operator can try again. Other
        // refusals are reported as no longer pending.
        if (why.code == ErrorCode::Locked) {
            r.status = CancelStatus::HeaderLeft;
            r.message =
                "PREVENTA " + describe(id) + " EN USO POR OTRO USUARIO (DIARIO.DBF): NO SE ANULO";
        } else {
            r.status = CancelStatus::NotPending;
            r.message = std::string(kHeaderNotFound);
        }
        log(why.code, r.message + ": " + describe(id) + " " + p.date + " (" + why.reason + ")");
        return r;
    }

    std::vector<Returned> returned;
    for (const LineRow& l : lines) {
        // A fresh object for each line; the callback fills it by reference while changeRow runs.
        Returned back;
        const bool done = detail::changeRow(
            movim, "MOVIM", l.recno, l.line, ctx.wait,
            [&](const Record& rec) {
                return detail::recordIs(rec, "MOVTIP", "MOVPTEM", "MOVNRO", id);
            },
            [&](Record& rec) {
                back.line = l.line;
                back.product = rec.getString("MOVART");
                back.loose = rec.getString("MOVEST") == "F";
                // Quantity and loose flag must be taken before the writes below, which zero MOVFRA
                // and overwrite MOVEST. With MOVEST "F" and MOVFRA 3 the line returns 3 loose
                // units; with another mark and MOVCAN 2 it returns 2, not loose.
                back.quantity = back.loose ? rec.getDecimal("MOVFRA").toInt64()
                                           : rec.getDecimal("MOVCAN").toInt64();
                rec.setString("MOVTIP", kTypeFiscal);
                rec.setDecimal("MOVPUN", kZero);
                rec.setDecimal("MOVFRA", kZero);
                rec.setDecimal("MOVIVA", kZero);
                rec.setString("MOVEST", "A");
            },
            ledger);
        if (done)
            returned.push_back(back);
    }
    // From here on a refused row does not stop the cancel: the header is already claimed, so the
    // remaining rows are still tried. The "D" condition keeps account rows of another part
    // untouched.
    for (std::uint32_t n : accounts)
        voidRow(ctacli, kCtacli, n, id, ctx.wait, ledger,
                [](const Record& rec) { return rec.getString("CTAPART") == "D"; });
    for (std::uint32_t n : insurers)
        voidRow(vtamut, kVtamut, n, id, ctx.wait, ledger);
    // A card row left live would be counted by the card summaries.
    for (std::uint32_t n : cards)
        voidRow(ventar, kVentar, n, id, ctx.wait, ledger);

    // The rule works on the handles opened before the first write, and receives the shortage table
    // by pointer.
    stock::MovementRule rule({stockT, critico, &faltas}, *ctx.reporter);
    std::string stockText;
    for (const Returned& b : returned) {
        stock::ReturnLine line;
        line.codigo = b.product;
        line.quantity = b.quantity;
        line.looseUnits = b.loose;
        // If the product is not in STOCK, unitsPerPack keeps its default and the line is still
        // passed to the rule, whose result then reports it.
        if (std::optional<std::uint32_t> s = stock::findByCode(stockT, b.product)) {
            stockT.goTo(*s);
            line.unitsPerPack = stockT.getDecimal("UNIDADES").toInt64();
        }
        line.point = id.point;
        line.number = id.number;
        line.operatorCode = kCancelOperator;
        stock::MovementResult m = rule.returnLine(line, stock::ReturnPath::Cancellation, ctx.wait);
        // Incomplete returns are joined with line breaks; one such text is enough to make the
        // whole cancel Incomplete.
        if (!m.complete())
            stockText += (stockText.empty() ? "" : "\n") + m.message;
        r.stock.push_back(std::move(m));
    }

    Record a = audi.blankRecord();
    const os::DateTime now = os::clock().now();
    a.setString("AUDCOD", kCancelOperator);
    a.setString("AUDPRO", kCancelAuditProc);
    a.setString("AUDHOR", now.hhmmss());
    a.setDate("AUDFEC", now.yyyymmdd());
    a.setString("AUDIES", " ");
    a.setInt("AUDNRO", id.number);
    // The audit append uses the same ledger, so the ledger is copied into the result only after
    // it. The row is tried even when earlier rows were left.
    r.audited = detail::appendRow(audi, "AUDI", a, ctx.audiWait, ledger);

    r.changed = ledger.changed;
    r.left = ledger.left;
    // Done needs both sources empty: the ledger covers table rows, while trouble in the stock step
    // shows up only in stockText.
    if (r.left.empty() && stockText.empty()) {
        r.status = CancelStatus::Done;
        return r;
    }
    r.status = CancelStatus::Incomplete;
    std::string told = "PREVENTA " + describe(id) + " DEL " + p.date + " ANULADA (" +
                       describe(cancelled) + ") CON FALTANTES.";
    if (!r.left.empty())
        told += " NO SE GRABO: " + ledger.leftText() + ".";
    if (!r.left.empty())
        log(r.left.front().code, told);
    if (!stockText.empty())
        told += "\n" + stockText;  // the stock rule has logged its own
    // On this path r.message holds nothing but what logging may have put there, so the summary is
    // placed in front of it instead of replacing it.
    r.message = told + r.message;
    return r;
}

}  // namespace korvex::invoicing
