/*
 * Moves the rows of a pending pre-sale to another voucher identity across the header, line,
 * account, insurer and card tables. The public functions choose the target and check what must
 * hold beforehand; Close then opens the tables, finds the rows and changes them, each under its
 * own lock. There is no transaction: a row that cannot be changed is listed in the result while
 * the others go on. Whether a fiscal document is already printed decides how failures are met:
 * without one, a table that does not open stops the close by exception; with one, the work goes on
 * where it can.
 */
#include "invoicing/core/rekey.h"

#include <functional>
#include <optional>
#include <stdexcept>

#include "invoicing/core/tables.h"
#include "invoicing/core/unknown_documents.h"
#include "platform/table/operator_text.h"
#include "platform/table/record.h"
#include "platform/table/table.h"

namespace korvex::invoicing {

using table::ErrorCode;
using table::Table;
using table::TableError;

namespace {

// Names the identity columns of one table, so that recordHolds and change can serve five tables
// whose columns are named differently.
struct IdFields {
    const char* table;
    const char* type;
    const char* point;
    const char* number;
};
constexpr IdFields kDiario{"DIARIO", "DIATIP", "DIAPTEM", "DIANRO"};
constexpr IdFields kMovim{"MOVIM", "MOVTIP", "MOVPTEM", "MOVNRO"};
constexpr IdFields kCtacli{"CTACLI", "CTATIP", "CTAPTEM", "CTANRO"};
constexpr IdFields kVtamut{"VTAMUT", "VMTIPO", "VMPTEM", "VMNRO"};
constexpr IdFields kVentar{"VENTAR", "VTCTIP", "VTCPTEM", "VTCNRO"};
// Has no IdFields entry because its rows are deleted, not re-keyed, and are matched by point and
// number alone.
constexpr const char* kTmpdia = "TMPDIA";

// The three parts must all match: pre-sales and fiscal vouchers may share a number, and only type
// and point then tell them apart.
bool recordHolds(const table::Record& r, const IdFields& f, const VoucherId& id) {
    return r.getString(f.type) == id.type && r.getString(f.point) == id.point &&
           r.getDecimal(f.number).toInt64() == id.number;
}

// Runs before any table is opened. What it rejects is a caller's mistake, so it throws instead of
// returning a CloseResult. The type check keeps a voucher that is no longer pending from being
// re-keyed.
void checkPresale(const Presale& p, const CloseContext& ctx) {
    if (ctx.reporter == nullptr)
        throw std::invalid_argument("a close needs an error reporter");
    if (ctx.folder.mapper == nullptr)
        throw std::invalid_argument("a close needs a data folder");
    if (!isWellFormed(p.id) || p.id.type != kTypePending)
        throw std::invalid_argument("not a pending pre-sale: " + describe(p.id));
    if (!table::isValidDate(p.date))
        throw std::invalid_argument("not a sale date: \"" + p.date + "\"");
}

// One close over the rows of one pre-sale.
class Close {
  public:
    Close(const CloseContext& ctx, const Presale& presale, const VoucherId& target, bool typeOnly,
          ListCleanup cleanup, bool documentExists)
        : ctx_(ctx), typeOnly_(typeOnly), cleanup_(cleanup), documentExists_(documentExists) {
        r_.presale = presale;
        r_.target = target;
    }

    // Works in three phases: open, look up, change. r_ gathers the outcome throughout, so an entry
    // left by an early phase still makes the final status Incomplete.
    CloseResult run() {
        const Presale& p = r_.presale;
        auto diario = open("DIARIO", tables::diario());
        auto movim = open("MOVIM", tables::movim());
        auto ctacli = open("CTACLI", tables::ctacli());
        auto vtamut = open("VTAMUT", tables::vtamut());
        auto ventar = open("VENTAR", tables::ventar());
        std::optional<Table> tmpdia;
        if (cleanup_ == ListCleanup::Remove)
            tmpdia = open(kTmpdia, tables::tmpdia());

        std::optional<std::uint32_t> header;
        if (diario)
            lookup("DIARIO", [&] { header = findHeader(*diario, p.date, p.id); });
        if (!documentExists_ && !header) {
            // Without a fiscal document the pre-sale may stay as it is: one
            // that another program took meanwhile is not touched at all.
            r_.status = CloseStatus::NotPending;
            r_.message = std::string(kHeaderNotFound);
            log(ErrorCode::NotFound, r_.message + " " + describe(p.id) + " " + p.date);
            return r_;
        }
        // A DIARIO that could not be opened is already listed by open, so this entry is for a
        // table that did open but gave no header.
        if (diario && !header) {
            r_.headerMissing = true;
            r_.left.push_back({"DIARIO", 0, 0, "encabezado no encontrado", ErrorCode::NotFound});
        }

        // Every row is found before any is changed: a change moves the row
        // out of the key the lookup walks.
        std::vector<LineRow> lines;
        std::vector<std::uint32_t> accounts, insurers, cards, list;
        if (movim)
            lookup("MOVIM", [&] { lines = findLines(*movim, p.id); });
        if (ctacli) {
            // Needs the lines found just above, because the customers whose accounts are searched
            // come from the pre-sale and its lines together.
            lookup("CTACLI", [&] {
                for (const std::string& c : accountCustomers(p, lines))
                    for (std::uint32_t n : findAccountRows(*ctacli, c, p.date, p.id))
                        accounts.push_back(n);
            });
        }
        if (vtamut)
            lookup("VTAMUT", [&] { insurers = findInsurerRows(*vtamut, p.id); });
        if (ventar)
            lookup("VENTAR", [&] { cards = findCardRows(*ventar, p.date, p.id); });
        if (tmpdia)
            lookup(kTmpdia, [&] { list = findListRows(*tmpdia, p.id); });

        // From here on rows are written. A header or a list is filled only if its table opened, so
        // the dereferences below are valid.
        if (header)
            change(*diario, kDiario, *header, 0);
        for (const LineRow& l : lines)
            change(*movim, kMovim, l.recno, l.line);
        for (std::uint32_t n : accounts)
            change(*ctacli, kCtacli, n, 0);
        for (std::uint32_t n : insurers)
            change(*vtamut, kVtamut, n, 0);
        for (std::uint32_t n : cards)
            change(*ventar, kVentar, n, 0);
        // The pending list comes last, after the voucher rows have been tried. With Keep the table
        // was not opened and this loop has nothing to do.
        for (std::uint32_t n : list)
            remove(*tmpdia, n);

        if (r_.left.empty()) {
            r_.status = CloseStatus::Done;
            return r_;
        }
        // The log takes the code of the first entry left, in order of phase: a table that failed
        // to open comes before a row that was locked.
        r_.status = CloseStatus::Incomplete;
        const std::string told = unfinishedText();
        r_.message = r_.headerMissing ? std::string(kHeaderNotFound) + "\n" + told : told;
        log(r_.left.front().code, told);
        return r_;
    }

  private:
    std::optional<Table> open(const char* name, const table::TableDef& def) {
        try {
            return Table::open(ctx_.folder.file(name), def);
        } catch (const TableError& e) {
            // Nothing is written yet; a close without a document ends here and
            // the caller's error boundary tells it. A printed document goes on
            // with the tables that open: its rows must follow it where they can.
            if (!documentExists_)
                throw;
            r_.left.push_back(
                {name, 0, 0, std::string("no se pudo abrir: ") + table::operatorText(e), e.code()});
        } catch (const std::exception& e) {
            if (!documentExists_)
                throw;
            // Errors that are not TableError carry no code of their own, so they are filed as
            // IoError.
            r_.left.push_back({name, 0, 0,
                               std::string("no se pudo abrir: ") + table::operatorText(e),
                               ErrorCode::IoError});
        }
        return std::nullopt;
    }

    // Without a document, and with nothing changed yet, a read error is thrown on: the pre-sale is
    // still whole and can be closed later. With a document it is listed, and the other tables are
    // still searched.
    void lookup(const char* name, const std::function<void()>& fn) {
        try {
            fn();
        } catch (const TableError& e) {
            if (!documentExists_ && r_.changed.empty())
                throw;
            r_.left.push_back(
                {name, 0, 0, std::string("no se pudo leer: ") + table::operatorText(e), e.code()});
        }
    }

    // One row under its own lock: read again once locked, changed only while
    // it still holds the pre-sale's identity, written in one step.
    void change(Table& t, const IdFields& f, std::uint32_t recno, int line) {
        // Tells the end of the method whether there is a lock to release; goTo or lockRecord may
        // fail before one is held.
        bool locked = false;
        try {
            t.goTo(recno);
            if (!t.lockRecord(recno, ctx_.wait)) {
                r_.left.push_back({f.table, recno, line, "bloqueado", ErrorCode::Locked});
                return;
            }
            locked = true;
            table::Record rec = t.record();
            // Tested before the identity, since a deleted row can still hold the old values in its
            // fields.
            if (rec.isDeleted()) {
                r_.left.push_back(
                    {f.table, recno, line, "borrado por otro programa", ErrorCode::NotFound});
            } else if (recordHolds(rec, f, r_.target)) {
                // Another program may move the row between the lookup and the lock. The aim is
                // met, so it counts as changed and does not make the close incomplete.
                r_.changed.push_back({f.table, recno, line});  // taken there already
            } else if (!recordHolds(rec, f, r_.presale.id)) {
                r_.left.push_back(
                    {f.table, recno, line, "cambiado por otro programa", ErrorCode::NotFound});
            } else {
                rec.setString(f.type, r_.target.type);
                // With typeOnly the point and number stay as they are, so the target must have the
                // pre-sale's own, as closeEstado builds it. Otherwise the row would not match the
                // target afterwards.
                if (!typeOnly_) {
                    rec.setString(f.point, r_.target.point);
                    rec.setInt(f.number, r_.target.number);
                }
                t.write(rec);
                r_.changed.push_back({f.table, recno, line});
            }
        } catch (const TableError& e) {
            // The failure stays with this row: it is listed and the caller's loop goes on to the
            // next one.
            r_.left.push_back({f.table, recno, line, table::operatorText(e), e.code()});
        } catch (const std::exception& e) {
            r_.left.push_back({f.table, recno, line, table::operatorText(e), ErrorCode::IoError});
        }
        // Placed after the handlers, so a read or write that threw does not leave the row locked.
        if (locked)
            t.unlockRecord(recno);
    }

    // Follows the same steps as change, but deletes. A row that now holds another point or number
    // was reused by some other pre-sale: it is left alone and counts neither as changed nor as
    // left.
    void remove(Table& t, std::uint32_t recno) {
        bool locked = false;
        try {
            t.goTo(recno);
            if (!t.lockRecord(recno, ctx_.wait)) {
                r_.left.push_back({kTmpdia, recno, 0, "bloqueado", ErrorCode::Locked});
                return;
            }
            locked = true;
            const table::Record& rec = t.record();
            // Worked out before the deletion, because rec is a reference to the table's current
            // record and not a copy.
            const bool same = rec.getString("PUNTO") == r_.presale.id.point &&
                              rec.getDecimal("NUMERO").toInt64() == r_.presale.id.number;
            if (!rec.isDeleted() && same)
                t.deleteRecord();
            // A row already deleted by someone else counts as done too, since the aim is only that
            // it be gone.
            if (same || rec.isDeleted())
                r_.changed.push_back({kTmpdia, recno, 0});
        } catch (const TableError& e) {
            r_.left.push_back({kTmpdia, recno, 0, table::operatorText(e), e.code()});
        } catch (const std::exception& e) {
            r_.left.push_back({kTmpdia, recno, 0, table::operatorText(e), ErrorCode::IoError});
        }
        if (locked)
            t.unlockRecord(recno);
    }

    std::string unfinishedText() const {
        std::string s = "COMPROBANTE " + describe(r_.target) + " (PREVENTA " +
                        describe(r_.presale.id) + " DEL " + r_.presale.date +
                        ") GRABADO INCOMPLETO. FALTA:";
        for (const LeftRow& l : r_.left) {
            s += " " + l.table;
            if (l.line > 0)
                s += " renglon " + std::to_string(l.line);
            else if (l.recno > 0)
                s += " registro " + std::to_string(l.recno);
            s += " (" + l.reason + ");";
        }
        // Drops the last semicolon. This relies on there being at least one entry, which run
        // checks before calling.
        s.pop_back();
        return s;
    }

    // A log that fails must not hide what happened to the rows, so the failure is added to the
    // message. Callers set r_.message first; set afterwards, it would wipe out that note.
    void log(ErrorCode code, const std::string& message) {
        try {
            ctx_.reporter->log(ctx_.where, static_cast<long>(code), message);
        } catch (const std::exception& e) {
            r_.message +=
                std::string("\nNO SE PUDO REGISTRAR EN SYS_ERR: ") + table::operatorText(e);
        }
    }

    // Held by reference, so the context must outlive the object. Each Close here is a temporary
    // used within the call that received the context.
    const CloseContext& ctx_;
    bool typeOnly_;
    ListCleanup cleanup_;
    bool documentExists_;
    CloseResult r_;
};

// Does for results built outside Close what Close::log does inside it. The text logged is
// r.message, which must therefore be filled in beforehand.
void logTo(const CloseContext& ctx, long number, CloseResult& r) {
    try {
        ctx.reporter->log(ctx.where, number, r.message);
    } catch (const std::exception& e) {
        r.message += std::string("\nNO SE PUDO REGISTRAR EN SYS_ERR: ") + table::operatorText(e);
    }
}

ListCleanup cleanupFor(ListMode mode) {
    return mode == ListMode::FromPendingList ? ListCleanup::Remove : ListCleanup::Keep;
}

}  // namespace

// Checks run from cheapest to most costly: the pre-sale, the print outcome, the shape of the
// target, then whether DIARIO already holds it. Only when all pass does a Close start.
CloseResult rekeyPrinted(const CloseContext& ctx, const Presale& presale,
                         std::string_view fiscalPoint, const PrintOutcome& printed,
                         ListCleanup cleanup) {
    checkPresale(presale, ctx);
    // Nothing was printed that could be registered, so no table is opened and no message or log
    // row is made.
    if (!printed.rekey()) {
        CloseResult r;
        r.status = CloseStatus::NotPrinted;
        r.presale = presale;
        return r;
    }
    VoucherId target{std::string(kTypeFiscal), std::string(fiscalPoint), printed.number};
    if (!isWellFormed(target)) {
        // The document exists on the printer but its identity cannot be
        // stored: every row stays pending, and that is told with the number.
        CloseResult r;
        r.status = CloseStatus::Incomplete;
        r.presale = presale;
        r.target = target;
        r.left.push_back(
            {"DIARIO", 0, 0, "identidad fiscal no valida", ErrorCode::InvalidArgument});
        r.message = "COMPROBANTE " + describe(target) + " (PREVENTA " + describe(presale.id) +
                    ") NO SE PUDO GRABAR: identidad fiscal no valida; la preventa sigue pendiente";
        logTo(ctx, static_cast<long>(ErrorCode::InvalidArgument), r);
        return r;
    }
    // Before the first row changes: a target another voucher holds would
    // merge two documents' lines under one identity.
    CloseResult r;
    r.presale = presale;
    r.target = target;
    try {
        Table diario = Table::open(ctx.folder.file("DIARIO"), tables::diario());
        // When the identity is free the close runs with documentExists true, so tables that fail
        // are listed instead of stopping it. When it is held, control falls through to
        // IdentityHeld below.
        if (!identityHeld(diario, target))
            return Close(ctx, presale, target, false, cleanup, true).run();
    } catch (const std::exception& e) {
        // Not knowing whether the identity is free is treated like its being held, in that no row
        // is changed. The message warns against printing again because the paper already exists.
        r.status = CloseStatus::Incomplete;
        r.left.push_back({"DIARIO", 0, 0,
                          std::string("no se pudo verificar: ") + table::operatorText(e),
                          ErrorCode::IoError});
        // The letter is the first character of the point: B002 with number 77 is told as "B 77".
        r.message = "COMPROBANTE IMPRESO (" + std::string(1, target.point[0]) + " " +
                    std::to_string(target.number) + ") Y NO REGISTRADO: NO SE PUDO LEER DIARIO (" +
                    table::operatorText(e) + "). NO LO VUELVA A IMPRIMIR";
        logTo(ctx, static_cast<long>(ErrorCode::IoError), r);
        return r;
    }
    // The pre-sale keeps its identity in all tables, and left stays empty: no row was tried, so
    // there is none to list.
    r.status = CloseStatus::IdentityHeld;
    r.message = identityHeldNotice(target.point[0], target.number, target);
    logTo(ctx, kIdentityHeldError, r);
    return r;
}

// Passes documentExists as false, so a missing header ends as NotPending with no row touched, and
// a table that cannot be opened throws to the caller.
CloseResult closeWithoutDocument(const CloseContext& ctx, const Presale& presale,
                                 const VoucherId& target, bool typeOnly, ListCleanup cleanup) {
    checkPresale(presale, ctx);
    if (!isWellFormed(target))
        throw std::invalid_argument("not a voucher: " + describe(target));
    return Close(ctx, presale, target, typeOnly, cleanup, false).run();
}

// The voucher becomes fiscal in type and keeps the pre-sale's number. A fixed point takes the
// place of the pre-sale's, so the result differs from it in both type and point.
CloseResult closeNoPrinter(const CloseContext& ctx, const Presale& presale, ListMode mode) {
    VoucherId target{std::string(kTypeFiscal), std::string(kNoPrinterPoint), presale.id.number};
    return closeWithoutDocument(ctx, presale, target, false, cleanupFor(mode));
}

CloseResult closeEstado(const CloseContext& ctx, const Presale& presale, ListMode mode,
                        const EstadoLogin& login) {
    // Checked here as well, because the two refusals below return before closeWithoutDocument
    // would do it.
    checkPresale(presale, ctx);
    CloseResult r;
    r.presale = presale;
    // The login is tested before the right, so a refused login is reported as such whatever
    // right22 says. Neither refusal opens a table or writes to the log.
    if (!login.granted) {
        r.status = CloseStatus::LoginRefused;
        return r;
    }
    if (!login.right22) {
        r.status = CloseStatus::NoRight;
        r.message = std::string(kNoRight22);
        return r;
    }
    VoucherId target{std::string(kTypeNoDocument), presale.id.point, presale.id.number};
    return closeWithoutDocument(ctx, presale, target, true, cleanupFor(mode));
}

// Tells whether the sale itself got its new identity, even when the close is Incomplete. A header
// found already at the target counts, since change lists it as changed.
bool CloseResult::headerChanged() const {
    for (const ChangedRow& c : changed)
        if (c.table == "DIARIO")
            return true;
    return false;
}

}  // namespace korvex::invoicing
