/*
 * Takes a credit note from its checks through printing to the bookkeeping, or does the bookkeeping
 * alone for a note already printed. issueCreditNote refuses what cannot be credited, locks the
 * ticket's DIARIO row, prints, and hands the number to WriteBack; writeBackCreditNote goes there
 * directly. WriteBack::run goes through the tables in a fixed order and, as the paper is already
 * out, notes a table failure in the ledger and carries on. finish turns those notes into status
 * and message. The header row, account row and month column all draw on one HeaderAmounts.
 */
#include "invoicing/core/credit_note_writeback.h"

#include <algorithm>
#include <optional>
#include <set>
#include <stdexcept>

#include "accounts/core/tables.h"
#include "invoicing/core/printing/service_command.h"
#include "invoicing/core/returns_rows.h"
#include "invoicing/core/tables.h"
#include "platform/os/clock.h"
#include "platform/table/errors.h"
#include "platform/table/operator_text.h"
#include "platform/table/seek_key.h"
#include "purchasing/core/tables.h"
#include "stock/core/product_finder.h"
#include "stock/core/tables.h"

namespace korvex::invoicing {

using detail::RowLedger;
using table::ErrorCode;
using table::Record;
using table::Table;
using table::TableError;

// The text is used twice: handed to customerWait for the CLIENTE lock, and put at the head of the
// result message when that lock is not obtained. Months 3 to 12 share the last text.
std::string monthLockMessage(int month) {
    if (month == 1)
        return "TRATANDO DE GRABAR....CLIENTES.DBF...";
    if (month == 2)
        return "TRATANDO DE GRABAR....CLIENTES.DBF";
    return "INTENTANDO GRABAR...CLIENTE.DBF";
}

// Turns 1 to 12 into a CLIENTE column name: 3 gives kColumns[2], "CLIMAR". The range test has to
// come before the index, which would otherwise read outside the array.
std::string monthColumn(int month) {
    static const char* kColumns[] = {"CLIENE", "CLIFEB", "CLIMAR", "CLIABR", "CLIMAY", "CLIJUN",
                                     "CLIJUL", "CLIAGO", "CLISEP", "CLIOCT", "CLINOV", "CLIDIC"};
    if (month < 1 || month > 12)
        throw std::invalid_argument("no month " + std::to_string(month));
    return kColumns[month - 1];
}

namespace {

const Decimal kZero(0, 2);

// The tables one run works on. open() fills the members by position and they are all of type
// Table, so a swapped pair would still compile and then write to the wrong file; keep both lists
// in the same order.
struct Tables {
    Table diario, movim, ctacli, vtamut, stock, critico, faltas, cliente;
    static Tables open(const VoucherFolder& f) {
        return Tables{Table::open(f.file("DIARIO"), tables::diario()),
                      Table::open(f.file("MOVIM"), tables::movim()),
                      Table::open(f.file("CTACLI"), tables::ctacli()),
                      Table::open(f.file("VTAMUT"), tables::vtamut()),
                      Table::open(f.file("STOCK"), stock::tables::stock()),
                      Table::open(f.file("CRITICO"), stock::tables::critico()),
                      Table::open(f.file("FALTAS"), purchasing::tables::faltas()),
                      Table::open(f.file("CLIENTE"), accounts::tables::cliente())};
    }
};

// Amounts of a DIARIO header with the sign they are stored with, so a credit is negative. caj[0]
// to caj[6] go to DIACAJ01 to DIACAJ07.
struct HeaderAmounts {
    Decimal texe, tgra, tiva1, tiva2, tdto, rec;
    std::array<Decimal, 7> caj;
};

// Used when the whole ticket is credited: flipping the stored amounts cancels the ticket to the
// cent, with no recomputing and so no rounding. It also carries tiva2, tdto and rec, which
// markedLines leaves at zero.
HeaderAmounts negatedTicket(const SaleRow& t) {
    HeaderAmounts h{-t.texe, -t.tgra, -t.tiva1, -t.tiva2, -t.tdto, -t.rec, {}};
    for (std::size_t i = 0; i < 7; ++i)
        h.caj[i] = -t.caj[i];
    return h;
}

// The buckets of one department: cash, account and card.
using Department = std::array<std::size_t, 3>;
constexpr Department kMedicines{0, 2, 5};  // diacaj01, 03, 06
constexpr Department kPerfumery{1, 3, 6};  // diacaj02, 04, 07
constexpr std::size_t kInsurerBucket = 4;  // diacaj05

// Takes `amount` off the buckets of `dept` in the proportions the ticket
// paid that department with (the cent left by rounding goes to its largest
// bucket). A department the ticket shows nothing paid for (the insurer may
// have borne all of it) goes by the ticket's cash, account and card overall;
// a ticket with none of those, to cash.
void creditDepartment(HeaderAmounts& h, const SaleRow& t, const Department& dept,
                      const Decimal& amount) {
    if (amount.isZero())
        return;
    std::array<Decimal, 3> weight;
    Decimal paid = kZero;
    for (std::size_t k = 0; k < 3; ++k) {
        weight[k] = t.caj[dept[k]];
        paid += weight[k];
    }
    // A negative sum takes the fallback as well as a zero one, since neither can serve as a
    // divisor for proportions. Buckets of the same kind are added across both departments: 30.00
    // cash and 70.00 card on the whole ticket split the amount 30 to 70.
    if (!(paid > kZero)) {
        paid = kZero;
        for (std::size_t k = 0; k < 3; ++k) {
            weight[k] = t.caj[kMedicines[k]] + t.caj[kPerfumery[k]];
            paid += weight[k];
        }
    }
    if (!(paid > kZero)) {
        h.caj[dept[0]] -= amount;
        return;
    }
    // With 10.00 over three equal weights each part is 3.33, spread is 9.99, and the missing 0.01
    // goes to the first bucket, because a tie keeps the earlier index. The three buckets together
    // lose exactly the amount.
    Decimal spread = kZero;
    std::size_t largest = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        const Decimal part = Decimal::divide(weight[k] * amount, paid, 2);
        h.caj[dept[k]] -= part;
        spread += part;
        if (weight[k] > weight[largest])
            largest = k;
    }
    h.caj[dept[largest]] -= amount - spread;
}

// The marked lines as the credit note printed them (unit price less the
// pharmacy bonus), split into exempt and taxed net and VAT. Each line's
// amount goes to the buckets of its own department: the insurer's share of
// it (its movdto, when the ticket has an insurer's share) to diacaj05, the
// rest to medicines or perfumery. The buckets add up to the printed total.
HeaderAmounts markedLines(const SaleRow& t, const std::vector<SaleLine>& lines,
                          const std::function<bool(const SaleLine&)>& isPerfumery) {
    // Line amounts are subtracted from these zeros, which is what makes the result negative like
    // that of negatedTicket.
    HeaderAmounts h{kZero, kZero, kZero, kZero, kZero, kZero, {}};
    for (auto& c : h.caj)
        c = kZero;
    Decimal medicines = kZero, perfumery = kZero, insurer = kZero;
    // When the ticket has nothing in the insurer's bucket, a line's discount is not read as an
    // insurer's share and its whole amount falls on the department.
    const bool insured = !t.caj[kInsurerBucket].isZero();
    const Decimal vatFactor(121, 2);
    for (const SaleLine& l : lines) {
        if (!l.marked)
            continue;
        const Decimal q = Decimal::fromInt(l.quantity);
        // The bonus is rounded per unit and then multiplied. Price 121.00, quantity 2 and 10
        // percent: bonus 12.10, amount 242.00 - 24.20 = 217.80.
        const Decimal bonus = Decimal::divide(l.price * l.pharmacyPercent, Decimal(100, 0), 2);
        const Decimal amount = (l.price * q - bonus * q).rescaled(2);
        if (l.taxed == 1) {
            // VAT is the remainder, not a second division, so net and VAT add up to the amount:
            // 217.80 gives 180.00 and 37.80.
            const Decimal net = Decimal::divide(amount, vatFactor, 2);
            h.tgra -= net;
            h.tiva1 -= amount - net;
        } else {
            h.texe -= amount;
        }
        // Limited to the line's amount, and not below zero, so a positive line leaves no negative
        // rest for its department: a share of 250.00 on 217.80 counts as 217.80.
        Decimal share = insured ? l.insurerDiscount.rescaled(2) : kZero;
        if (share > amount)
            share = amount;
        if (share < kZero)
            share = kZero;
        insurer += share;
        (isPerfumery(l) ? perfumery : medicines) += amount - share;
    }
    // The split runs on the department sums after the loop, so its rounding happens once per
    // department and not once per line.
    h.caj[kInsurerBucket] = -insurer;
    creditDepartment(h, t, kMedicines, medicines);
    creditDepartment(h, t, kPerfumery, perfumery);
    return h;
}

// What the customer is credited: the credit note's buckets but the insurer's.
Decimal customerShare(const HeaderAmounts& h) {
    // Subtracting the negative buckets gives a positive sum: -60.00 cash, -40.00 card and -50.00
    // insurer give 100.00.
    Decimal sum = kZero;
    for (std::size_t i = 0; i < h.caj.size(); ++i)
        if (i != kInsurerBucket)
            sum -= h.caj[i];
    return sum;
}

// Good for a single run, because the ledger, result and texts build up in members. It keeps
// references to the context, input and tables, which have to outlive it.
class WriteBack {
  public:
    // The status starts as Written and finish() lowers it if something is left over. The note
    // takes the ticket's point but its own number.
    WriteBack(const CreditContext& ctx, const CreditNoteInput& in, std::int64_t number, Tables& t)
        : ctx_(ctx), in_(in), t_(t) {
        r_.number = number;
        r_.status = CreditStatus::Written;
        note_ = {std::string(kTypeCreditNote), in.ticket.id.point, number};
    }

    CreditResult run(std::optional<std::uint32_t> header) {
        const SaleRow& tk = in_.ticket;
        // The first line speaks for the whole ticket, and only when the lines were read from it. A
        // blank customer skips the CTACLI and CLIENTE steps.
        const std::string customer =
            in_.linesFromTicket && !in_.lines.empty() ? in_.lines.front().customer : std::string();
        const bool hasCustomer = !table::trim(customer).empty();
        std::vector<LineRow> ticketLines;
        guard("MOVIM", [&] { ticketLines = findLines(t_.movim, tk.id); });
        // Full means as many marked lines as MOVIM holds for the ticket now. If that search
        // failed, ticketLines is empty, the sizes differ and the note is handled as partial, with
        // the error in the ledger.
        const bool full = in_.linesFromTicket && !in_.lines.empty() &&
                          std::all_of(in_.lines.begin(), in_.lines.end(),
                                      [](const SaleLine& l) { return l.marked; }) &&
                          in_.lines.size() == ticketLines.size();
        r_.partial = !full;

        // 1. The ticket is marked before anything else.
        if (!header)
            guard("DIARIO", [&] { header = findHeader(t_.diario, tk.date, tk.id); });
        // Once DIATEST holds "A", issueCreditNote refuses the ticket, so a failure in a later step
        // does not open the way to a second credit note. The first lambda accepts the row only if
        // it is this voucher and still unmarked. A header that was not found is noted, and the run
        // goes on.
        if (header)
            detail::changeRow(
                t_.diario, "DIARIO", *header, 0, ctx_.wait,
                [&](const Record& rec) {
                    return detail::recordIs(rec, "DIATIP", "DIAPTEM", "DIANRO", tk.id) &&
                           table::trim(rec.getString("DIATEST")).empty();
                },
                [](Record& rec) { rec.setString("DIATEST", "A"); }, ledger_);
        else
            ledger_.left.push_back(
                {"DIARIO", 0, 0, "comprobante no encontrado", ErrorCode::NotFound});

        // 2. The credit note's own header. Its buckets are the one basis of
        // the account row and the month column below.
        const os::DateTime now = os::clock().now();
        // The lambda looks the product up in STOCK, so working out the amounts can itself add
        // entries to the ledger.
        const HeaderAmounts h =
            full ? negatedTicket(tk)
                 : markedLines(tk, in_.lines, [&](const SaleLine& l) { return perfumery(l); });
        // Positive, and without the insurer's part. Step 6 negates it for the account row and
        // subtracts it from the month column.
        r_.total = customerShare(h);
        guard("DIARIO", [&] {
            Record d = t_.diario.blankRecord();
            d.setDate("DIAFEC", now.yyyymmdd());
            d.setString("DIAHORA", now.hhmmss());
            d.setString("DIATIP", kTypeCreditNote);
            d.setString("DIAPTEM", tk.id.point);
            d.setInt("DIANRO", r_.number);
            d.setDate("DIAFECTUR", in_.shift.turfec);
            d.setString("DIACAJNRO", in_.shift.turnro);
            d.setString("DIACAJARO", in_.shift.turope);
            d.setDecimal("DIATEXE", h.texe);
            d.setDecimal("DIATGRA", h.tgra);
            d.setDecimal("DIATIVA1", h.tiva1);
            d.setDecimal("DIATIVA2", h.tiva2);
            d.setDecimal("DIATDTO", h.tdto);
            d.setDecimal("DIAREC", h.rec);
            static const char* kCaj[] = {"DIACAJ01", "DIACAJ02", "DIACAJ03", "DIACAJ04",
                                         "DIACAJ05", "DIACAJ06", "DIACAJ07"};
            for (std::size_t i = 0; i < 7; ++i)
                d.setDecimal(kCaj[i], h.caj[i]);
            d.setString("DIANOM", tk.name);
            d.setString("DIACUI", tk.cuit);
            detail::appendRow(t_.diario, "DIARIO", d, ctx_.wait, ledger_);
        });

        // 3. Stock for the marked lines.
        stock::MovementRule rule({t_.stock, t_.critico, &t_.faltas}, *ctx_.reporter);
        // Unmarked lines and lines without a product move no stock. A movement that is not
        // complete only adds its text; the loop goes on and finish() reports the note as
        // Incomplete.
        for (const SaleLine& l : in_.lines) {
            if (!l.marked || table::trim(l.product).empty())
                continue;
            stock::ReturnLine back;
            back.codigo = l.product;
            back.quantity = l.quantity;
            back.looseUnits = l.isLoose();
            back.unitsPerPack = l.unitsPerPack;
            back.point = tk.id.point;
            back.number = tk.id.number;
            back.operatorCode = kCreditOperator;
            stock::MovementResult m =
                rule.returnLine(back, stock::ReturnPath::CreditNote, ctx_.wait);
            if (!m.complete())
                stockText_ += (stockText_.empty() ? "" : "\n") + m.message;
            r_.stock.push_back(std::move(m));
        }

        // 4. The month of the ticket's own debit row.
        std::string month;
        if (hasCustomer)
            guard("CTACLI", [&] {
                // Only the first row found counts. With none, or after an error, month stays empty
                // and step 6 stores it that way.
                for (std::uint32_t n : findAccountRows(t_.ctacli, customer, tk.date, tk.id)) {
                    t_.ctacli.goTo(n);
                    month = t_.ctacli.getString("CTAMES");
                    break;
                }
            });

        // 5. The ticket's lines: all of them, or the credited ones.
        std::set<int> credited;
        for (const SaleLine& l : in_.lines)
            if (l.marked)
                credited.insert(l.line);
        for (const LineRow& l : ticketLines) {
            // Typed lines are kept out here because typedLine numbers them 1, which would match a
            // real line of the ticket. With typed lines no MOVIM row is changed.
            if (!full && (!in_.linesFromTicket || !credited.count(l.line)))
                continue;
            detail::changeRow(
                t_.movim, "MOVIM", l.recno, l.line, ctx_.wait,
                [&](const Record& rec) {
                    return detail::recordIs(rec, "MOVTIP", "MOVPTEM", "MOVNRO", tk.id);
                },
                [](Record& rec) {
                    rec.setDecimal("MOVPUN", kZero);
                    rec.setDecimal("MOVFRA", kZero);
                    rec.setDecimal("MOVIVA", kZero);
                    rec.setString("MOVEST", "A");
                },
                ledger_);
        }

        // 6. The customer's account and month column.
        if (hasCustomer) {
            // A failure here is noted by guard and does not keep monthColumnDown from running, so
            // one of the two can be written without the other; the ledger says which is lacking.
            guard("CTACLI", [&] {
                Record c = t_.ctacli.blankRecord();
                c.setString("CTATIP", kTypeCreditNote);
                c.setString("CTATIPREF", kTypeCreditNote);
                c.setString("CTAPTEM", tk.id.point);
                c.setString("CTAPTEMREF", tk.id.point);
                c.setInt("CTANRO", r_.number);
                c.setInt("CTANROREF", r_.number);
                c.setString("CTACLI", customer);
                c.setDate("CTAFECOP", now.yyyymmdd());
                c.setDate("CTAFECVTO", now.yyyymmdd());
                c.setDecimal("CTAIMPTOT", -r_.total);
                c.setDecimal("CTADEBE", kZero);
                c.setDecimal("CTAHABE", -r_.total);
                c.setDecimal("CTASAL", -r_.total);
                c.setString("CTAPART", "H");
                c.setString("CTAEST", " ");
                c.setString("CTAMES", month);
                detail::appendRow(t_.ctacli, "CTACLI", c, ctx_.wait, ledger_);
            });
            monthColumnDown(customer);
        }

        // 7. The insurer shares, the co-insurer's too.
        std::vector<std::uint32_t> shares;
        // The record numbers are gathered before the first change. If the search fails the list
        // stays empty, the loop does nothing and the ledger has the reason.
        guard("VTAMUT", [&] { shares = findInsurerRows(t_.vtamut, tk.id); });
        for (std::uint32_t n : shares)
            detail::changeRow(
                t_.vtamut, "VTAMUT", n, 0, ctx_.wait,
                [&](const Record& rec) {
                    return detail::recordIs(rec, "VMTIPO", "VMPTEM", "VMNRO", tk.id);
                },
                [](Record& rec) {
                    rec.setString("VMEST", "A");
                    rec.setDecimal("VMTOT", kZero);
                    rec.setDecimal("VMTOS", kZero);
                    rec.setDecimal("VMAFI", kZero);
                },
                ledger_);
        return finish();
    }

  private:
    // The department of a line is its product's section ("P" perfumery).
    bool perfumery(const SaleLine& l) {
        // A product that is not found, or a STOCK error, leaves this false, and the line counts as
        // medicines.
        bool found = false;
        guard("STOCK", [&] {
            if (std::optional<std::uint32_t> n = stock::findByCode(t_.stock, l.product)) {
                t_.stock.goTo(*n);
                found = t_.stock.getString("SECCION") == "P";
            }
        });
        return found;
    }

    // Turns a TableError of one step into a ledger entry, so the tables after it are still written
    // for a note already printed. Other exceptions pass through and end the run. What fn was to
    // fill may stay as it was, so callers give those variables a usable value first.
    void guard(const char* table, const std::function<void()>& fn) {
        try {
            fn();
        } catch (const TableError& e) {
            ledger_.left.push_back({table, 0, 0, e.what(), e.code()});
        }
    }

    // Lowers the column for the month of the ticket's date, not of the day the note is issued.
    void monthColumnDown(const std::string& customer) {
        // The date is read as yyyymmdd: "03" in the fifth and sixth characters gives month 3 and
        // column CLIMAR. This runs outside guard, so a month outside 1 to 12 throws out of the
        // run.
        const int month = std::stoi(in_.ticket.date.substr(4, 2));
        const std::string column = monthColumn(month);
        const std::string lockText = monthLockMessage(month);
        std::optional<std::uint32_t> recno;
        guard("CLIENTE", [&] {
            t_.cliente.setOrder("CLI1");
            if (t_.cliente.seek(table::SeekKey().text(customer, 4).str(), table::SeekRule::Exact))
                recno = t_.cliente.recno();
        });
        if (!recno) {
            ledger_.left.push_back(
                {"CLIENTE", 0, 0,
                 "cliente " + std::string(table::trim(customer)) + " no encontrado",
                 ErrorCode::NotFound});
            return;
        }
        // customerWait, when set, supplies the wait for this one lock and gets the month's text;
        // otherwise the general wait applies.
        const table::LockWait wait = ctx_.customerWait ? ctx_.customerWait(lockText) : ctx_.wait;
        // The column is read inside the change, so the subtraction works on the value in the
        // record being changed and not on a copy from the search. The code is compared again
        // because recno comes from that earlier search.
        const bool done = detail::changeRow(
            t_.cliente, "CLIENTE", *recno, 0, wait,
            [&](const Record& rec) {
                return rec.getString("CLICOD") == table::keyText(customer, 4);
            },
            [&](Record& rec) { rec.setDecimal(column, rec.getDecimal(column) - r_.total); },
            ledger_);
        // back() counts on changeRow having added its entry when it returns false. Only a lock
        // that was not obtained is reworded, naming the column that still holds its old figure.
        if (!done && ledger_.left.back().code == ErrorCode::Locked) {
            ledger_.left.back().reason = "bloqueado, " + column + " sin cambiar";
            told_ = lockText;
        }
    }

    CreditResult finish() {
        r_.changed = ledger_.changed;
        r_.left = ledger_.left;
        // Written needs both an empty ledger and no stock text; either one alone makes the note
        // Incomplete.
        if (r_.left.empty() && stockText_.empty())
            return r_;
        r_.status = CreditStatus::Incomplete;
        std::string text = "NOTA DE CREDITO " + describe(note_) + " (COMPROBANTE " +
                           describe(in_.ticket.id) + ") IMPRESA; GRABADO INCOMPLETO.";
        // Only ledger entries are logged here, under the code of the first one.
        if (!r_.left.empty()) {
            text += " FALTA: " + ledger_.leftText() + ".";
            detail::logTo(*ctx_.reporter, ctx_.where, static_cast<long>(r_.left.front().code), text,
                          r_.message);
        }
        if (!stockText_.empty())
            text += "\n" + stockText_;  // the stock rule logged its own
        r_.message = (told_.empty() ? "" : told_ + "\n") + text + r_.message;
        return r_;
    }

    const CreditContext& ctx_;
    const CreditNoteInput& in_;
    Tables& t_;
    VoucherId note_;
    RowLedger ledger_;
    CreditResult r_;
    std::string stockText_;
    std::string told_;
};

// Called before the tables are opened, as the reporter pointer is dereferenced later without
// another test.
void check(const CreditContext& ctx) {
    if (ctx.reporter == nullptr || ctx.folder.mapper == nullptr)
        throw std::invalid_argument("a credit note needs a data folder and an error reporter");
}

}  // namespace

// For a note already on paper whose number is known. It prints nothing and leaves telling the
// operator to the caller, who gets the message in the result. With nullopt, run looks up the
// ticket's header itself.
CreditResult writeBackCreditNote(const CreditContext& ctx, const CreditNoteInput& in,
                                 std::int64_t number) {
    check(ctx);
    Tables t = Tables::open(ctx.folder);
    return WriteBack(ctx, in, number, t).run(std::nullopt);
}

// No table row is changed until the printer has given a number, so a refusal or a failed print
// leaves nothing to undo. The order matters: product check before the lock, lock before printing,
// printing before the write-back.
CreditResult issueCreditNote(const CreditContext& ctx, const CreditNoteInput& in) {
    check(ctx);
    if (ctx.op == nullptr)
        throw std::invalid_argument("a credit note needs an operator");
    using printing::Notice;
    using printing::Tone;
    CreditResult r;
    r.total = creditTotal(in.lines);
    auto refuse = [&](CreditStatus s, const std::string& text) {
        r.status = s;
        r.message = text;
        ctx.op->tell(Notice{printing::kMensajeDelSistema, text, Tone::Warning});
        return r;
    };
    auto log = [&](const std::string& text) {
        detail::logTo(*ctx.reporter, ctx.where, printing::kPrinterFailureNumber,
                      describe(in.ticket.id) + ": " + text, r.message);
    };
    // none_of is true for an empty list too, so having no lines at all also ends here.
    if (std::none_of(in.lines.begin(), in.lines.end(), [](const SaleLine& l) { return l.marked; }))
        return refuse(CreditStatus::NothingMarked, kComprobanteNoEncontradoCredit);
    std::optional<char> letter = creditLetter(in.ticket.id.point);
    if (!letter)
        return refuse(CreditStatus::NoLetter, kNoCreditLetter);
    r.letter = *letter;

    Tables t = Tables::open(ctx.folder);
    // A line whose goods cannot go back to stock is not credited: refused
    // before anything is sent, rather than printed and half written back.
    if (std::vector<std::string> gone = markedProductsNotInStock(t.stock, in.lines);
        !gone.empty()) {
        const std::string text = missingProductsRefusal(gone);
        refuse(CreditStatus::ProductMissing, text);
        log(text);
        return r;
    }
    std::optional<std::uint32_t> header = findHeader(t.diario, in.ticket.date, in.ticket.id);
    if (!header)
        return refuse(CreditStatus::NotCreditable, kTicketNotCreditable);
    // Held from here until the ticket is marked.
    if (!t.diario.lockRecord(*header, ctx.wait))
        return refuse(CreditStatus::TicketInUse, kTicketInUse);
    // Releases the row on each way out, exceptions included. It is declared after t and so
    // destroyed first, while the table is still open.
    struct Unlock {
        Table& d;
        std::uint32_t n;
        ~Unlock() { d.unlockRecord(n); }
    } unlock{t.diario, *header};
    // Read again under the lock: another station may have credited or deleted the ticket between
    // the search and the lock, and a test made before it would miss that.
    t.diario.goTo(*header);
    if (t.diario.isDeleted() || t.diario.getString("DIATIP") != kTypeFiscal ||
        !table::trim(t.diario.getString("DIATEST")).empty())
        return refuse(CreditStatus::NotCreditable, kTicketNotCreditable);

    CreditBuyer buyer;
    // Looked up for class A alone, because creditNoteCommands uses the buyer for no other letter.
    if (*letter == 'A') {
        std::string customer =
            in.linesFromTicket && !in.lines.empty() ? in.lines.front().customer : std::string();
        // Lines typed by hand, or without a customer, lead to the ticket's own debit row. The key
        // parts have to follow order CTACLI2 in sequence and width: type 2, point 4, number 8,
        // then "D". If nothing is found the buyer stays empty and printing goes ahead.
        if (table::trim(customer).empty()) {
            t.ctacli.setOrder("CTACLI2");
            const std::string key = table::SeekKey()
                                        .text(in.ticket.id.type, 2)
                                        .text(in.ticket.id.point, 4)
                                        .number(in.ticket.id.number, 8)
                                        .text("D", 1)
                                        .str();
            if (t.ctacli.seek(key, table::SeekRule::Exact))
                customer = t.ctacli.getString("CTACLI");
        }
        buyer = buyerOfTicket(t.cliente, customer);
    }

    fiscal::PrintOutcome attempt;
    try {
        attempt =
            printCreditNote(*letter, in.ticket, buyer, in.lines, ctx.port, ctx.loader, *ctx.op);
    } catch (const TableError& e) {
        if (e.code() != ErrorCode::ValueDoesNotFit)
            throw;
        // Raised while the commands were built, before the driver was loaded.
        log(std::string("not printed: ") + e.what());
        return refuse(CreditStatus::NotGenerated,
                      std::string(kNotaCreditoNoGenerada) + ": " + table::operatorText(e));
    }
    // printCreditNote has already told the operator, so this logs and returns without refuse(),
    // which would show a second notice.
    if (attempt.state == fiscal::PrintOutcome::State::NotPrinted) {
        r.status = CreditStatus::NotGenerated;
        log(attempt.detail);
        return r;
    }
    // Without a number there is no note to write, so the tables stay as they were. The separate
    // status keeps this apart from a note known not to be printed.
    if (attempt.state == fiscal::PrintOutcome::State::Unknown) {
        r.status = CreditStatus::StateUnknown;
        log(std::string(printing::kStateUnknown) + ": " + attempt.detail);
        return r;
    }
    // The number is above 0 here, since printCreditNote sets Printed in no other case. Passing
    // header saves a second search. w takes the place of r, with the customer's share as total
    // instead of creditTotal's figure, so the letter has to be set again.
    CreditResult w = WriteBack(ctx, in, attempt.number, t).run(header);
    w.letter = *letter;
    if (!w.message.empty())
        ctx.op->tell(Notice{printing::kMensajeDelSistema, w.message, Tone::Warning});
    return w;
}

}  // namespace korvex::invoicing
