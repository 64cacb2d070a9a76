/*
 * Turns the record numbers collected in a LoadedPresale into locked rewrites of the identity
 * columns of five tables. The target identity is looked up first; then one Rekeyer, holding the
 * pre-sale, the print result and the lock wait, serves all the steps. A step gives it an open
 * table, a record number and that table's column names, and translates the outcome into the
 * report. Nothing is rolled back across steps: rows already moved stay moved when a later step
 * fails.
 */
#include "engine/core/write_back.h"

#include <functional>

#include "engine/core/data_tables.h"
#include "invoicing/core/tables.h"
#include "invoicing/core/voucher_rows.h"
#include "platform/table/seek_key.h"
#include "platform/table/table.h"

namespace korvex::engine {

using table::SeekKey;
using table::Table;

namespace {

// The three columns that make up a voucher's identity. Each table names them differently, so the
// re-keying code takes the names as data and uses the same three to compare and to write.
struct Identity {
    const char* type;
    const char* point;
    const char* number;
};

constexpr Identity kDiario{"DIATIP", "DIAPTEM", "DIANRO"};
constexpr Identity kMovim{"MOVTIP", "MOVPTEM", "MOVNRO"};
constexpr Identity kCtacli{"CTATIP", "CTAPTEM", "CTANRO"};
constexpr Identity kVtamut{"VMTIPO", "VMPTEM", "VMNRO"};
constexpr Identity kVentar{"VTCTIP", "VTCPTEM", "VTCNRO"};

// NotThere covers a record number out of range, a deleted record and a row whose identity no
// longer matches. Locked means the row was not examined at all.
enum class Rekey { Done, NotThere, Locked };

// Keeps references only, so the pre-sale, the result and the lock wait must outlive it.
class Rekeyer {
  public:
    Rekeyer(const LoadedPresale& p, const PrintResult& r, const table::LockWait& wait)
        : p_(p), r_(r), wait_(wait) {}

    // Re-keys record `recno` of `t` when it still is the pre-sale's;
    // `extra` checks what else identifies it (the line number).
    Rekey row(Table& t, std::uint32_t recno, const Identity& id,
              const std::function<bool(const Table&)>& extra = {}) {
        // Records count from 1: in a table of 120, both 0 and 121 are turned away before a lock is
        // asked for.
        if (recno == 0 || recno > t.recCount())
            return Rekey::NotThere;
        if (!t.lockRecord(recno, wait_))
            return Rekey::Locked;
        t.goTo(recno);  // read again under the lock
        Rekey outcome = Rekey::NotThere;
        if (!t.isDeleted() && t.getString(id.type) == kPresaleType &&
            t.getString(id.point) == p_.wdiaptem &&
            t.getDecimal(id.number).toInt64() == p_.wdianro && (!extra || extra(t))) {
            // Starts from the whole record as read under the lock, so the other columns go back
            // unchanged.
            table::Record updated = t.record();
            updated.setString(id.type, kFiscalType);
            updated.setString(id.point, r_.ptemi);
            updated.setInt(id.number, r_.nro);
            try {
                t.write(updated);
            } catch (...) {
                // The lock is given back by hand on this path too; the exception then goes on to
                // guardedStep, which reports it.
                t.unlockRecord(recno);
                throw;
            }
            outcome = Rekey::Done;
        }
        t.unlockRecord(recno);
        return outcome;
    }

  private:
    const LoadedPresale& p_;
    const PrintResult& r_;
    const table::LockWait& wait_;
};

// Any outcome but Locked gets the second text, so callers rule out Done first.
std::string why(Rekey r) {
    return r == Rekey::Locked ? "registro bloqueado por otro programa" : "ya no esta pendiente";
}

}  // namespace

WriteBackReport writeBack(const os::PathMapper& mapper, const EngineSettings& settings,
                          const LoadedPresale& p, const PrintResult& result,
                          const table::LockWait& wait) {
    WriteBackReport report;
    // The untouched report answers complete() with true, so headerRekeyed is what tells this case
    // from a finished write-back.
    if (!result.grabosn)
        return report;
    {
        // DIA1 leads with the date, and a voucher of any day may hold the
        // identity: every header is looked at.
        Table t = openDataTable(mapper, settings, invoicing::tables::diario());
        // This lookup runs outside guardedStep: an error here leaves writeBack as an exception,
        // before any row is changed.
        const invoicing::VoucherId target{std::string(kFiscalType), result.ptemi, result.nro};
        if (invoicing::identityHeld(t, target)) {
            report.heldBy =
                std::string(kFiscalType) + " " + result.ptemi + " " + std::to_string(result.nro);
            return report;
        }
    }
    Rekeyer rekey(p, result, wait);
    auto guardedStep = [&](const char* name, const std::function<void()>& body) {
        try {
            body();
        } catch (const std::exception& e) {
            // An exception ends its step at once. If writing the second of three lines throws, the
            // third is not tried and this one entry stands for both.
            report.left.push_back(std::string(name) + ": " + e.what());
        }
    };

    guardedStep("<Gradiario>", [&] {
        Table t = openDataTable(mapper, settings, invoicing::tables::diario());
        Rekey r = rekey.row(t, p.rows.header, kDiario);
        if (r == Rekey::Done)
            report.headerRekeyed = true;
        else if (r == Rekey::NotThere)
            report.headerFound = false;
        else if (r == Rekey::Locked)
            report.left.push_back("<Gradiario>: " + why(r));
    });

    guardedStep("<Gramovim>", [&] {
        // Tested before the table is opened, so a sale without lines does not depend on that
        // table.
        if (p.rows.lines.empty())
            return;
        Table t = openDataTable(mapper, settings, invoicing::tables::movim());
        for (const auto& line : p.rows.lines) {
            // All lines of a pre-sale share type, point and number; the line number tells whether
            // the record still holds this very line.
            Rekey r = rekey.row(t, line.recno, kMovim, [&](const Table& row) {
                return row.getDecimal("MOVREN").toInt64() == line.movren;
            });
            if (r != Rekey::Done)
                report.left.push_back("<Gramovim> linea " + std::to_string(line.movren) + ": " +
                                      why(r));
        }
    });

    guardedStep("<Gractacli>", [&] {
        if (!p.hasCustomer() || !p.isAccountCustomer())
            return;
        Table t = openDataTable(mapper, settings, invoicing::tables::ctacli());
        // Built from the old identity, so it finds the row only before it is re-keyed. The order
        // and widths of the parts must match the key that the table is searched by.
        SeekKey key;
        key.text(p.cdcl, 4)
            .date(p.fef)
            .text(kPresaleType, 2)
            .text(p.wdiaptem, 4)
            .number(p.wdianro, 8)
            .text("D", 1);
        if (!t.seek(key, table::SeekRule::Exact))
            return;  // a customer without a debit row for this sale
        // The seek takes no lock, so row() checks the identity again once it holds the record.
        Rekey r = rekey.row(t, t.recno(), kCtacli);
        if (r != Rekey::Done)
            report.left.push_back("<Gractacli>: " + why(r));
    });

    guardedStep("<Gravtamut>", [&] {
        if (p.rows.insurers.empty())
            return;
        Table t = openDataTable(mapper, settings, invoicing::tables::vtamut());
        for (std::uint32_t recno : p.rows.insurers) {
            Rekey r = rekey.row(t, recno, kVtamut);
            if (r != Rekey::Done)
                report.left.push_back("<Gravtamut>: " + why(r));
        }
    });

    guardedStep("<Graventar>", [&] {
        if (!p.rows.card)
            return;
        Table t = openDataTable(mapper, settings, invoicing::tables::ventar());
        Rekey r = rekey.row(t, *p.rows.card, kVentar);
        if (r != Rekey::Done)
            report.left.push_back("<Graventar>: " + why(r));
    });
    return report;
}

}  // namespace korvex::engine
