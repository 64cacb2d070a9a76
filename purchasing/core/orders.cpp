/*
 * Turns shortages into wholesaler orders: it finds the product an operator typed, lists and edits
 * the FALTAS rows, generates an order table from them, and writes that table out as a text file.
 * Order generation joins the selected FALTAS rows with STOCK, writes the result as a work table,
 * advances the wholesaler's ULT_PEDI, records the order in PEDINRO and then sets the FALTAS
 * quantities back to 0. Those steps must stay in that order, and the FALTAS file lock spans
 * selection and zeroing. The order table can then be edited line by line before its file is built.
 * The functions keep no state between calls; they work on the table handles passed in and move
 * those handles' current records.
 */
#include "purchasing/core/orders.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <thread>

#include "platform/os/case_fold.h"
#include "platform/os/files.h"
#include "platform/table/errors.h"
#include "platform/table/seek_key.h"
#include "purchasing/core/tables.h"
#include "stock/core/lookup.h"
#include "stock/core/product_finder.h"

namespace korvex::purchasing {

using table::Decimal;
using table::ErrorCode;
using table::LockWait;
using table::Record;
using table::Result;
using table::Table;
using table::TableError;
using table::Value;

namespace {

// Only the space character counts as a blank. It is used on raw field text, which keeps its
// padding, so both sides of a comparison must be trimmed alike.
std::string_view trimRight(std::string_view s) {
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

std::string_view trim(std::string_view s) {
    s = trimRight(s);
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    return s;
}

// The letter test looks at this many leading characters.
constexpr std::size_t kCodeLength = 7;

// Lets go of a record lock and a file lock however a run ends.
class HeldLocks {
  public:
    // Nothing is locked on construction; the two flags record what tryBoth has obtained, so an
    // early return before any grant releases nothing.
    HeldLocks(Table& drogueri, std::uint32_t recno, Table& faltas)
        : drogueri_(drogueri), recno_(recno), faltas_(faltas) {}
    ~HeldLocks() { releaseAll(); }
    // Failures are swallowed because this also runs from the destructor, possibly while another
    // exception is unwinding, where a second one would end the program. The flag is cleared even
    // then, so an unlock is not tried twice.
    void releaseFaltas() noexcept {
        if (faltasHeld_) {
            try {
                faltas_.unlockFile();
            } catch (...) {
            }
            faltasHeld_ = false;
        }
    }
    void releaseWholesaler() noexcept {
        if (rowHeld_) {
            try {
                drogueri_.unlockRecord(recno_);
            } catch (...) {
            }
            rowHeld_ = false;
        }
    }
    void releaseAll() noexcept {
        releaseFaltas();
        releaseWholesaler();
    }
    // Both at once, or neither: a refusal lets go of what was taken, so that
    // the other station is not kept waiting while this one asks the operator.
    bool tryBoth() {
        // Both attempts are single tries. Waiting for the second lock while holding the first
        // could leave two stations blocking each other.
        if (!drogueri_.lockRecord(recno_, LockWait::tryOnce()))
            return false;
        // Set before the file lock is tried, so that if that call throws, the destructor still
        // lets go of the row.
        rowHeld_ = true;
        if (!faltas_.lockFile(LockWait::tryOnce())) {
            releaseWholesaler();
            return false;
        }
        faltasHeld_ = true;
        return true;
    }

  private:
    Table& drogueri_;
    std::uint32_t recno_;
    Table& faltas_;
    bool rowHeld_ = false;
    bool faltasHeld_ = false;
};

// Both sides lose their trailing blanks, so a padded field matches a short argument. A blank
// section matches only a blank `rubro` or "T". Selecting and zeroing both rely on this test, which
// keeps them on the same sections.
bool sectionSelected(std::string_view falsec, std::string_view rubro) {
    if (rubro == "T")
        return true;
    return trimRight(falsec) == trimRight(rubro);
}

}  // namespace

// ---- the product entry rule

EntryKind classifyProductEntry(std::string_view typed) {
    typed = trimRight(typed);
    if (typed.empty())
        return EntryKind::Blank;
    // A letter beyond the seventh character does not make the entry a name: "123456A" is a Name,
    // while "1234567A" is a Barcode because of its length. Leading blanks are not trimmed and
    // count as characters here.
    const std::size_t n = std::min(typed.size(), kCodeLength);
    for (std::size_t i = 0; i < n; ++i)
        if (stock::isCp1252Letter(static_cast<unsigned char>(typed[i])))
            return EntryKind::Name;
    return typed.size() <= kCodeLength ? EntryKind::Troquel : EntryKind::Barcode;
}

// Each kind leads to one lookup. The code lookups report a miss through `tell`; the name path
// stays silent, since the operator has already seen the picker. Either callback may be left empty:
// without `tell` a miss is only returned, and without `pickByName` a name finds nothing.
std::optional<std::uint32_t> enterProduct(std::string_view typed, Table& stock,
                                          const EntrySteps& steps) {
    // Trimmed here as well as in the classification, so that trailing blanks do not become part of
    // the prefix that is searched for.
    typed = trimRight(typed);
    switch (classifyProductEntry(typed)) {
        case EntryKind::Blank:
            return std::nullopt;
        case EntryKind::Troquel: {
            auto found = stock::findByTroquelPrefix(stock, typed);
            if (!found && steps.tell)
                steps.tell(kNoTroquelProduct);
            return found;
        }
        case EntryKind::Barcode: {
            auto found = stock::findByBarcodePrefix(stock, typed);
            if (!found && steps.tell)
                steps.tell(kNoBarcodeProduct);
            return found;
        }
        case EntryKind::Name: {
            if (!steps.pickByName)
                return std::nullopt;
            const std::string prip = os::upperCp1252(typed);
            auto codigo = steps.pickByName(prip);
            // A picker that returns only blanks is treated like one that was left, so a blank code
            // is never looked up.
            if (!codigo || trim(*codigo).empty())
                return std::nullopt;
            return stock::findByCode(stock, trimRight(*codigo));
        }
    }
    return std::nullopt;
}

std::optional<std::int64_t> parseQuantity(std::string_view typed) {
    typed = trim(typed);
    if (typed.empty())
        return std::nullopt;
    std::int64_t v = 0;
    const char* end = typed.data() + typed.size();
    auto [p, ec] = std::from_chars(typed.data(), end, v);
    // The whole text must be consumed: "12,5" stops at the comma and is refused rather than read
    // as 12. A leading plus sign is refused too, because from_chars does not accept one. Digits
    // too many for 64 bits come back as an error in `ec`.
    if (ec != std::errc() || p != end || v < -99999 || v > 999999)
        return std::nullopt;
    return v;
}

// ---- the shortage list

table::Result shortageLines(Table& faltas, Table& stock) {
    const int falcan = faltas.fieldIndex("FALCAN");
    // Filtered before the join, so that only rows still wanting a quantity are matched. FALNOM
    // comes from the shortage row itself, NOMBRE from STOCK.
    Result shortages = table::selectFrom(
        faltas, [&](const Record& r) { return r.getDecimal(falcan) > Decimal::fromInt(0); },
        {"FALCAN", "FALEST", "FALJUE", "FALCOD", "FALNOM"});
    Result products = table::selectFrom(
        stock, {}, {"CODIGO", "NOMBRE", "PRESENTA", "LABORATOR", "PRECIO", "STOACT"});
    // The join drops the right-hand key; the line shows it beside falcod, as
    // the product code it was matched on.
    Result joined = table::join(shortages, products, {"FALCOD"}, {"CODIGO"});
    // The columns are picked by name because the join's own order is not the one to show. This
    // list and the one that fills the rows below must stay in the same order, since rows are
    // stored by position.
    table::Schema schema;
    for (const char* name : {"FALCAN", "FALEST", "NOMBRE", "PRESENTA", "LABORATOR", "PRECIO",
                             "STOACT", "FALJUE", "FALCOD"})
        schema.push_back(joined.schema()[joined.column(name)]);
    table::FieldDef codigo = joined.schema()[joined.column("FALCOD")];
    codigo.name = "CODIGO";
    schema.push_back(codigo);
    schema.push_back(joined.schema()[joined.column("FALNOM")]);
    Result lines(schema);
    for (std::size_t i = 0; i < joined.rowCount(); ++i) {
        Result::Row row;
        // FALCOD appears twice on purpose: the second value fills the column renamed to CODIGO
        // above.
        for (const char* name : {"FALCAN", "FALEST", "NOMBRE", "PRESENTA", "LABORATOR", "PRECIO",
                                 "STOACT", "FALJUE", "FALCOD", "FALCOD", "FALNOM"})
            row.push_back(joined.at(i, name));
        lines.addRow(std::move(row));
    }
    // Rows that agree in every shown column become one line and their quantities are not added,
    // unlike in orderLines. This is why changeShortage writes to every matching row and not just
    // one.
    return table::orderBy(table::distinct(lines),
                          {table::SortKey::column("NOMBRE"), table::SortKey::column("PRESENTA")});
}

// FALSEC stays blank, so such a row is picked up by a generation for all sections ("T") but not by
// one for a named section.
std::uint32_t addShortage(Table& faltas, std::string_view codigo) {
    Record r = faltas.blankRecord();
    r.setString("FALCOD", trimRight(codigo));
    r.setInt("FALCAN", 1);
    return faltas.append(r);
}

ShortageChange changeShortage(Table& faltas, std::string_view falcod, std::string_view field,
                              const Value& read, const Value& value, const LockWait& wait) {
    const int f = faltas.fieldIndex(field);
    const int code = faltas.fieldIndex("FALCOD");
    // The comparison is made on raw field text, which keeps its padding, so the code is brought to
    // seven characters first.
    const std::string key = stock::padded(trimRight(falcod), 7);
    // Every row first, then one lock at a time: a row is changed only while
    // its lock is held and after it was read again under it.
    std::vector<std::uint32_t> rows;
    faltas.scan([&](std::uint32_t recno, const Record& r) {
        if (!r.isDeleted() && r.raw(code) == key && r.get(f) == read)
            rows.push_back(recno);
        return true;
    });
    ShortageChange out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::uint32_t recno = rows[i];
        if (!faltas.lockRecord(recno, wait)) {
            // The refused row itself is included: with three rows found and the second one locked,
            // i is 1 and refused becomes 2.
            out.refused = rows.size() - i;
            break;
        }
        try {
            // The row may have changed between the scan and the lock, so it is refreshed and all
            // three conditions are tested again. Writing without this would overwrite another
            // station's newer value.
            faltas.goTo(recno);
            faltas.refresh();
            if (faltas.isDeleted() || faltas.record().raw(code) != key || faltas.get(f) != read) {
                ++out.changedElsewhere;
            } else {
                faltas.set(f, value);
                ++out.changed;
            }
        } catch (...) {
            // The lock is let go before the error travels on; rows changed earlier in the loop
            // keep their new value.
            faltas.unlockRecord(recno);
            throw;
        }
        faltas.unlockRecord(recno);
    }
    return out;
}

// ---- wholesalers

bool isValidWholesalerCode(std::string_view code) {
    if (code.size() != 3)
        return false;
    // The ranges are spelled out so that the result does not depend on the locale, and accented
    // letters are refused. The caller passes the code trimmed, so "AB " arrives as two characters
    // and fails the length test.
    return std::all_of(code.begin(), code.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

// The width is a minimum, not a limit: 100000 would give six digits. The caller therefore checks
// the number against kLastOrderNumber first.
std::string orderTableName(std::string_view code, std::int64_t number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%05lld", static_cast<long long>(number));
    return std::string(code) + digits + ".DBF";
}

bool isPlainFileName(std::string_view name) {
    name = trimRight(name);
    if (name.empty() || name == "." || name == "..")
        return false;
    // Two dots anywhere are refused, so even a harmless-looking "A..B.TXT" does not pass; a single
    // dot before an extension does.
    if (name.find("..") != std::string_view::npos)
        return false;
    for (char c : name)
        if (c == '\\' || c == '/' || c == ':' || static_cast<unsigned char>(c) < 0x20)
            return false;
    return true;
}

namespace {

// The code keeps its padding, so users of `code` trim it before building a name from it.
// nextNumber is only what the row held at the time of reading; generateOrder reads it again under
// the lock.
Wholesaler wholesalerAt(const Record& r, std::uint32_t recno) {
    Wholesaler w;
    w.recno = recno;
    w.code = std::string(r.raw("COD_DROG"));
    w.name = std::string(trimRight(r.raw("NOM_DROG")));
    w.nextNumber = r.getDecimal("ULT_PEDI").toInt64();
    w.archenv = std::string(trimRight(r.raw("ARCHENV")));
    return w;
}

}  // namespace

std::optional<Wholesaler> findWholesaler(Table& drogueri, std::string_view code) {
    // Padded to the field's width for the raw comparison, which is case-sensitive. The scan stops
    // at the first live match, so with duplicate codes the earlier row wins.
    const std::string want = stock::padded(code, 3);
    std::optional<Wholesaler> found;
    drogueri.scan([&](std::uint32_t recno, const Record& r) {
        if (!r.isDeleted() && r.raw("COD_DROG") == want) {
            found = wholesalerAt(r, recno);
            return false;
        }
        return true;
    });
    return found;
}

std::vector<Wholesaler> allWholesalers(Table& drogueri) {
    std::vector<Wholesaler> out;
    drogueri.scan([&](std::uint32_t recno, const Record& r) {
        if (!r.isDeleted())
            out.push_back(wholesalerAt(r, recno));
        return true;
    });
    // The sort is stable, so rows with the same code keep their stored order.
    std::stable_sort(out.begin(), out.end(), [](const Wholesaler& a, const Wholesaler& b) {
        return table::compareText(a.code, b.code) < 0;
    });
    return out;
}

// ---- order generation

namespace {

// The distinct order lines: FALTAS rows with falcan not 0 of the section,
// joined with STOCK, one line per product and set of copied marks with the
// quantities summed (two rows of one product that agree are two missing
// packs, not one), in nombre, presenta, falcod order.
Result orderLines(Table& faltas, Table& stock, std::string_view rubro) {
    const int falcan = faltas.fieldIndex("FALCAN");
    const int falsec = faltas.fieldIndex("FALSEC");
    const std::string section(rubro);
    Result shortages = table::selectFrom(
        faltas,
        [&](const Record& r) {
            // Not zero rather than above zero, unlike shortageLines: negative quantities are
            // selected too and lower the sum of their group.
            return !r.getDecimal(falcan).isZero() && sectionSelected(r.raw(falsec), section);
        },
        {"FALCAN", "FALEST", "FALCOD", "FALSEC", "FALJUE", "FALJUEC"});
    Result products = table::selectFrom(
        stock, {}, {"CODIGO", "STOACT", "STOFRA", "NOMBRE", "PRESENTA", "LABORATOR", "CODBARRA"});
    Result joined = table::join(shortages, products, {"FALCOD"}, {"CODIGO"});
    // Two rows equal in all the listed columns with quantities 2 and 3 become one line of 5. If
    // they differ in one, such as FALJUE, they stay two lines.
    Result summed = table::group(joined,
                                 {"STOACT", "STOFRA", "FALEST", "NOMBRE", "PRESENTA", "LABORATOR",
                                  "FALCOD", "FALSEC", "FALJUE", "FALJUEC", "CODBARRA"},
                                 {table::Aggregate::sum("FALCAN", "FALCAN", 6)});
    const table::TableDef& def = tables::orderTable();
    Result lines(def.fields);
    for (std::size_t i = 0; i < summed.rowCount(); ++i) {
        Result::Row row;
        // The rows follow the order table's own field list. A field added to that definition must
        // also be among the grouped columns above, or get a value of its own as RECIBIDO does,
        // since it is looked up by name.
        for (const table::FieldDef& fd : def.fields) {
            if (fd.name == "RECIBIDO")
                row.push_back(Value::number(Decimal::fromInt(0)));
            else
                row.push_back(summed.at(i, fd.name));
        }
        lines.addRow(std::move(row));
    }
    return table::orderBy(lines,
                          {table::SortKey::column("NOMBRE"), table::SortKey::column("PRESENTA"),
                           table::SortKey::column("FALCOD")});
}

// The table name is compared without regard to ASCII case, so "abc00012.dbf" in the register
// counts as "ABC00012.DBF". Rows marked deleted do not hold a name.
bool registered(Table& pedinro, std::string_view code, std::string_view tableName) {
    bool found = false;
    pedinro.scan([&](std::uint32_t, const Record& r) {
        if (!r.isDeleted() && trimRight(r.raw("PEDDRO")) == trimRight(code) &&
            os::equalNoCaseAscii(trim(r.raw("PEDDETA")), tableName)) {
            found = true;
            return false;
        }
        return true;
    });
    return found;
}

}  // namespace

// Checks that can fail come first and return a status with nothing written. Once the number has
// advanced, a TableError from the register or from the zeroing is turned into ShortagesLeft with a
// detail text, because the caller then has an order table to deal with.
Generation generateOrder(const std::filesystem::path& dbfFolder, Table& drogueri, Table& faltas,
                         Table& stock, Table& pedinro, std::string_view code,
                         std::string_view rubro, const LockWait& wait, const os::DateTime& now) {
    Generation out;
    // This first read only supplies the record number to lock and the code; its nextNumber is not
    // used.
    std::optional<Wholesaler> w = findWholesaler(drogueri, code);
    if (!w) {
        out.status = Generation::NoSuchWholesaler;
        return out;
    }
    const std::string stem(trimRight(w->code));
    if (!isValidWholesalerCode(stem)) {
        out.status = Generation::BadCode;
        return out;
    }
    // Declared before the wait so that every return and exception below releases whatever is held.
    HeldLocks locks(drogueri, w->recno, faltas);
    // A non-blocking call makes one attempt. A blocking one retries every 20 ms, holding neither
    // lock while it sleeps.
    const bool granted = wait.run([&](bool blocking) {
        for (;;) {
            if (locks.tryBoth())
                return true;
            if (!blocking)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    if (!granted) {
        out.status = Generation::Locked;
        return out;
    }
    // Read again under the lock: the number is the row's at this moment.
    drogueri.goTo(w->recno);
    drogueri.refresh();
    if (drogueri.isDeleted()) {
        out.status = Generation::NoSuchWholesaler;
        return out;
    }
    out.number = drogueri.getDecimal("ULT_PEDI").toInt64();
    // 99999 still passes and gives a name such as "ABC99999.DBF"; 100000 is stopped here before
    // any table is written.
    if (out.number < 0 || out.number > kLastOrderNumber) {
        out.status = Generation::NumberTooLarge;
        return out;
    }
    out.tableName = orderTableName(stem, out.number);
    // Must come before the table is written, since writing replaces an existing table of that
    // name.
    if (registered(pedinro, stem, out.tableName)) {
        out.status = Generation::AlreadyRegistered;
        return out;
    }

    // 1. the order table (replacing only a table no order was registered
    // under: the empty one of an earlier run that selected nothing, or one
    // left by a run that failed before its number advanced).
    Result lines = orderLines(faltas, stock, rubro);
    table::writeWorkTable(lines, dbfFolder / out.tableName);
    out.lines = lines.rowCount();
    if (lines.empty()) {
        out.status = Generation::Empty;
        return out;
    }

    // 2. the number, 3. the register row: from here on the order exists.
    drogueri.setInt("ULT_PEDI", out.number + 1);
    // The row is needed only until the number has moved on. The FALTAS lock stays until the
    // function returns.
    locks.releaseWholesaler();
    Record reg = pedinro.blankRecord();
    reg.setInt("PEDNRO", out.number);
    reg.setString("PEDDRO", stem);
    reg.setString("PEDDETA", out.tableName);
    reg.setDate("PEDFECHA", now.yyyymmdd());
    reg.setString("PEDHORA", now.hhmmss());
    reg.setString("PEDESTADO", "H");
    // A failure here returns before the zeroing, so the FALTAS rows keep their quantities while
    // the number has already advanced.
    try {
        pedinro.append(reg);
    } catch (const TableError& e) {
        out.status = Generation::ShortagesLeft;
        out.detail = std::string("PEDINRO not appended: ") + e.what();
        return out;
    }

    // 4. the shortages of the section back to 0, under the file lock held
    // since the selection, so that nothing that arrived is cleared unordered.
    const int falcan = faltas.fieldIndex("FALCAN");
    const int falsec = faltas.fieldIndex("FALSEC");
    std::vector<std::uint32_t> rows;
    // Quantity and section are tested exactly as in orderLines; the two conditions must be changed
    // together. Record numbers are gathered first and written afterwards, so the scan does not run
    // over rows being changed.
    faltas.scan([&](std::uint32_t recno, const Record& r) {
        if (!r.getDecimal(falcan).isZero() && sectionSelected(r.raw(falsec), rubro))
            rows.push_back(recno);
        return true;
    });
    try {
        for (std::uint32_t recno : rows) {
            faltas.goTo(recno);
            faltas.setInt(falcan, 0);
            // Counted after each write, so a failure on the third of five rows reports "after 2 of
            // 5 rows".
            ++out.rowsZeroed;
        }
    } catch (const TableError& e) {
        out.status = Generation::ShortagesLeft;
        out.detail = std::string("FALTAS not set to 0 after ") + std::to_string(out.rowsZeroed) +
                     " of " + std::to_string(rows.size()) + " rows: " + e.what();
        return out;
    }
    out.status = Generation::Generated;
    return out;
}

// ---- order review

table::Result ordersOf(Table& pedinro, std::string_view code) {
    const std::string want(trimRight(code));
    Result rows = table::selectFrom(
        pedinro, [&](const Record& r) { return trimRight(r.raw("PEDDRO")) == want; },
        {"PEDNRO", "PEDDRO", "PEDDETA", "PEDFECHA", "PEDHORA", "PEDESTADO"});
    // One line per number, the last row written for it standing for it.
    std::vector<Result::Row> kept;
    // Walks from the last row to the first, so the first row met for a number is its latest.
    // Numbers 5, 6, 5 keep the third and second rows. The condition tests i before lowering it,
    // which lets the unsigned index end correctly at 0 and handles an empty result.
    for (std::size_t i = rows.rowCount(); i-- > 0;) {
        const Value& n = rows.at(i, "PEDNRO");
        // k[0] is PEDNRO because it is the first column selected above; moving it in that list
        // would break this comparison.
        bool seen =
            std::any_of(kept.begin(), kept.end(), [&](const Result::Row& k) { return k[0] == n; });
        if (!seen)
            kept.push_back(rows.row(i));
    }
    std::reverse(kept.begin(), kept.end());
    Result out(rows.schema());
    out.setRows(std::move(kept));
    return table::orderBy(out, {table::SortKey::column("PEDNRO")});
}

// The product's data is copied, so later changes in STOCK do not reach the line. Fields not set
// here stay blank. The STOCK handle is left on the product's row.
std::uint32_t appendOrderLine(Table& order, Table& stock, std::uint32_t stockRecno) {
    stock.goTo(stockRecno);
    Record r = order.blankRecord();
    r.setString("FALCOD", trimRight(stock.record().raw("CODIGO")));
    r.setInt("FALCAN", 1);
    r.setDecimal("STOACT", stock.getDecimal("STOACT"));
    r.setDecimal("STOFRA", stock.getDecimal("STOFRA"));
    for (const char* f : {"NOMBRE", "PRESENTA", "LABORATOR", "CODBARRA"})
        r.setString(f, stock.record().raw(f));
    r.setString("FALSEC", stock.record().raw("SECCION"));
    r.setInt("RECIBIDO", 0);
    return order.append(r);
}

LineRemoval removeOrderLine(Table& order, std::uint32_t recno, const LockWait& wait) {
    const bool shown = order.showDeleted();
    // Deleted lines are shown during the call, because a line already marked has to be reachable
    // for its mark to be taken off. Restore puts the caller's setting back on every way out,
    // including the refused lock.
    order.setShowDeleted(true);
    struct Restore {
        Table& t;
        bool shown;
        ~Restore() { t.setShowDeleted(shown); }
    } restore{order, shown};
    if (!order.lockRecord(recno, wait))
        throw TableError(ErrorCode::Locked, order.path().filename().string() + ": record " +
                                                std::to_string(recno) + " locked");
    // Created only after the lock was granted, so a refusal does not unlock anything. Being
    // declared after Restore, it is destroyed first: the record is unlocked, then the view is
    // reset.
    struct Unlock {
        Table& t;
        std::uint32_t recno;
        ~Unlock() {
            try {
                t.unlockRecord(recno);
            } catch (...) {
            }
        }
    } unlock{order, recno};
    order.goTo(recno);
    // Read again under the lock, since another station may have deleted or recalled the line, and
    // that mark decides which of the two actions is taken.
    order.refresh();
    if (order.isDeleted()) {
        order.recall();
        return LineRemoval::Restored;
    }
    // The fields are emptied before the mark is set, so a line recalled later comes back with
    // quantity 0. Its CODBARRA is kept, but orderFileBytes leaves it out because of that quantity.
    Record r = order.record();
    for (const char* f : {"FALCOD", "FALEST", "NOMBRE", "PRESENTA", "LABORATOR"})
        r.setString(f, "");
    for (const char* f : {"FALCAN", "STOACT", "STOFRA"})
        r.setInt(f, 0);
    order.write(r);
    order.deleteRecord();
    return LineRemoval::Removed;
}

// ---- the order file

std::string orderFileLine(std::string_view codbarra, std::string_view nombre,
                          std::string_view presenta, std::int64_t falcan) {
    // The barcode is not padded, so the columns after it start where it ends. A 13-digit barcode
    // gives 13 + 15 + 15 + 3 = 46 characters before the line end, and a quantity of 4 is written
    // as "004".
    std::string line(trimRight(codbarra));
    line += stock::padded(nombre, 15);
    line += stock::padded(presenta, 15);
    char qty[8];
    std::snprintf(qty, sizeof qty, "%03lld", static_cast<long long>(falcan));
    line += qty;
    line += "\r\n";
    return line;
}

// The scan goes on after a quantity that is too large, so that all such products are named at
// once. `bytes` then still holds the lines that did fit, so a caller must look at `tooLarge`
// before using it.
OrderFile orderFileBytes(Table& order, std::string& bytes) {
    OrderFile out;
    bytes.clear();
    const int falcan = order.fieldIndex("FALCAN");
    order.scan([&](std::uint32_t, const Record& r) {
        if (r.isDeleted() || r.isBlank("CODBARRA"))
            return true;
        const std::int64_t qty = r.getDecimal(falcan).toInt64();
        if (qty <= 0)
            return true;
        // Three digits: a cut would order another quantity.
        if (qty > 999) {
            out.tooLarge.push_back(std::string(trimRight(r.raw("NOMBRE"))));
            return true;
        }
        bytes += orderFileLine(r.raw("CODBARRA"), r.raw("NOMBRE"), r.raw("PRESENTA"), qty);
        ++out.lines;
        return true;
    });
    return out;
}

OrderFile writeOrderFile(Table& order, const std::filesystem::path& target) {
    std::string bytes;
    OrderFile out = orderFileBytes(order, bytes);
    // Tested before anything touches the disk, so the existing file stays as it is. The line count
    // is reset because none of those lines was written.
    if (!out.tooLarge.empty()) {
        out.lines = 0;
        out.error = "quantities above 999";
        return out;
    }
    std::error_code ec;
    // The error is not examined here: if the folder cannot be made, writing the scratch file fails
    // and reports it.
    std::filesystem::create_directories(target.parent_path(), ec);
    // Kept in the target's own folder so that the rename stays within one file system.
    const std::filesystem::path scratch =
        target.parent_path() / (target.filename().string() + ".tmp");
    // On disk before the rename: a power cut after it must not leave an empty
    // order file under the real name.
    if (std::string err; !os::writeFileSynced(scratch, bytes, &err)) {
        out.error = err;
        std::filesystem::remove(scratch, ec);
        return out;
    }
    // Reached only once the new contents are complete on disk, so the old file is not moved away
    // for a write that failed.
    if (std::filesystem::exists(target, ec)) {
        std::string err;
        if (!os::moveToTrash(target, &err)) {
            std::filesystem::remove(scratch, ec);
            out.error = target.string() + ": not moved to the trash: " + err;
            return out;
        }
    }
    std::filesystem::rename(scratch, target, ec);
    // The scratch file is not removed in this case: it holds the complete new order, and the
    // message names it so that it can be found.
    if (ec) {
        out.error = scratch.string() + ": not renamed to " + target.filename().string() +
                    " (the old file is in the trash): " + ec.message();
        return out;
    }
    // The rename itself reaches the disk with the folder; a file system that
    // cannot flush a folder still has the file written.
    os::syncFolder(target.parent_path());
    out.written = true;
    return out;
}

}  // namespace korvex::purchasing
