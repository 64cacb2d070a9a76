/*
 * Checks a supplier voucher, stores it while moving the supplier's balance, and joins stored
 * vouchers to their suppliers. Checking and entering both go through ctaproRecord, so a draft is
 * tested for fit by the same code that builds the row to be appended. Entry then finds and locks
 * the supplier, looks for a duplicate, works out the balance and only after that writes to both
 * tables. The supplier's lock is what ties these steps together, so the duplicate test and the
 * balance must stay inside it. The join stands apart: it reads both tables and writes neither.
 */
#include "purchasing/core/supplier_vouchers.h"

#include <algorithm>
#include <map>

#include "platform/table/seek_key.h"
#include "platform/table/value.h"

namespace korvex::purchasing {

using table::ErrorCode;
using table::Record;
using table::Table;
using table::TableError;

namespace {

// The legacy VAL of a text: leading blanks, then the digits up to the first
// other character; none gives 0.
std::int64_t val(std::string_view s) {
    // Only blanks are skipped and no sign is read: "  21A" gives 21, while "A21" and "-5" give 0.
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    std::int64_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        v = v * 10 + (s[i] - '0');
    return v;
}

bool isBlankText(std::string_view s) {
    return table::trim(s).empty();
}

int widthOf(const Table& t, std::string_view field) {
    return t.fields()[static_cast<std::size_t>(t.fieldIndex(field))].def.length;
}

// Puts one value in the record; a value that does not fit says which field.
template <class Set>
void put(std::string_view field, Set&& set) {
    // Only ValueDoesNotFit is reworded with the field's name; other table errors pass through
    // unchanged, so callers can still tell them apart by code.
    try {
        set();
    } catch (const TableError& e) {
        if (e.code() != ErrorCode::ValueDoesNotFit)
            throw;
        throw TableError(ErrorCode::ValueDoesNotFit,
                         "CTAPRO." + std::string(field) + ": " + e.what());
    }
}

// The fraction a field would drop: setDecimal rounds to the field's decimals,
// and an amount must never lose a cent on its way in.
bool losesDecimals(const Decimal& v, int decimals) {
    // With two decimals, 10.50 comes back equal and passes, while 10.005 comes back as a different
    // value and is reported.
    return !(v.rescaled(decimals) == v);
}

std::string fieldOf(const TableError& e) {
    // "CTAPRO.<FIELD>: ..." as put() throws it.
    std::string m = e.what();
    // For "CTAPRO.CTANRO: ..." the dot is at 6 and the colon at 13, so six characters from
    // position 7 give CTANRO. A message of another shape gives an empty name. Changing the prefix
    // in put() means changing it here as well.
    const std::size_t dot = m.find('.'), colon = m.find(':');
    if (m.rfind("CTAPRO.", 0) == 0 && colon != std::string::npos && colon > dot)
        return m.substr(dot + 1, colon - dot - 1);
    return {};
}

// Unlocks the supplier row on every way out.
class RecordLock {
  public:
    RecordLock(Table& t, std::uint32_t recno) : table_(t), recno_(recno) {}
    // The lock must already be held when this object is made, because the destructor releases it
    // unconditionally.
    ~RecordLock() { table_.unlockRecord(recno_); }
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;

  private:
    Table& table_;
    std::uint32_t recno_;
};

}  // namespace

Decimal sumOfParts(const VoucherParts& p) {
    return p.gravado + p.iva21 + p.iva105 + p.exento + p.retIva + p.retIng + p.dgr;
}

std::int64_t convertx8(std::string_view period) {
    // "2024/03" gives 2024 * 100 + 3 = 202403. The size test keeps substr from starting past the
    // end: "2024" has no month and gives 202400, and an empty period gives 0.
    const std::string_view year = period.substr(0, std::min<std::size_t>(4, period.size()));
    const std::string_view month = period.size() > 5 ? period.substr(5, 2) : std::string_view();
    return val(year) * 100 + val(month);
}

Record ctaproRecord(const VoucherDraft& d, const Table& ctapro) {
    Record r = ctapro.blankRecord();
    const Decimal& m = d.multip;
    const bool debit = m == Decimal::fromInt(1);
    // The draft carries unsigned-looking amounts and the multiplier gives them their direction.
    // With a multiplier of -1, a total of 121.00 is stored as -121.00 in CTAIMPTOT, CTASAL and
    // CTAHABE, with CTADEBE at zero and CTAPART "H".
    const Decimal total = d.total * m;
    auto text = [&](const char* f, std::string_view v) { put(f, [&] { r.setString(f, v); }); };
    auto amount = [&](const char* f, const Decimal& v) {
        put(f, [&] {
            if (losesDecimals(v, 2))
                throw TableError(ErrorCode::ValueDoesNotFit, "more than two decimals");
            r.setDecimal(f, v);
        });
    };
    auto whole = [&](const char* f, std::int64_t v) { put(f, [&] { r.setInt(f, v); }); };
    text("CTATIP", d.tipo);
    text("CTAPTEM", d.point);
    whole("CTANRO", d.number);
    // The reference fields repeat the voucher's own type, point and number, so a newly entered row
    // refers to itself.
    text("CTATIPREF", d.tipo);
    text("CTAPTEMREF", d.point);
    whole("CTANROREF", d.number);
    text("CTAPRO", d.procod);
    put("CTAFECOP", [&] { r.setDate("CTAFECOP", d.fecha); });
    put("CTAFECVTO", [&] { r.setDate("CTAFECVTO", d.fecha); });
    amount("CTAIMPTOT", total);
    amount("CTADEBE", debit ? total : Decimal());
    amount("CTAHABE", debit ? Decimal() : total);
    text("CTAPART", debit ? "D" : "H");
    amount("CTASAL", total);
    text("CTAEST", "H");
    whole("CTASEMA", convertx8(d.period));
    amount("CTAEXE", d.parts.exento * m);
    amount("CTAIVA18", d.parts.iva21 * m);
    amount("CTAIVA9", d.parts.iva105 * m);
    amount("CTAGRA", d.parts.gravado * m);
    amount("CTARETIVA", d.parts.retIva * m);
    amount("CTARETING", d.parts.retIng * m);
    amount("CTADGR", d.parts.dgr * m);
    amount("CTACOMIS", Decimal());
    amount("CTAIVACO", Decimal());
    return r;
}

VoucherCheckResult checkVoucher(const VoucherDraft& d, const Table& ctapro) {
    if (isBlankText(d.procod))
        return {VoucherCheck::NoSupplier, {}};
    if (isBlankText(d.tipo))
        return {VoucherCheck::NoType, {}};
    // The comparison is exact, with no rounding tolerance: parts of 100.00 and 21.00 need a total
    // of 121.00. Both sides are taken before the multiplier, so the test for zero or less below
    // does not turn away types whose multiplier is negative.
    const Decimal sum = sumOfParts(d.parts);
    if (!(d.total == sum))
        return {VoucherCheck::TotalsDiffer, {}};
    if (sum <= Decimal())
        return {VoucherCheck::NothingToEnter, {}};
    // A trial build whose record is thrown away; it writes nothing and serves only to learn which
    // field, if any, refuses its value.
    try {
        (void)ctaproRecord(d, ctapro);
    } catch (const TableError& e) {
        if (e.code() != ErrorCode::ValueDoesNotFit)
            throw;
        return {VoucherCheck::DoesNotFit, fieldOf(e)};
    }
    return {};
}

bool controlnro(Table& ctapro, const VoucherDraft& d) {
    // The key's parts must follow the CTAPRO1 expression: type, supplier, point, then number, each
    // at its field's width. The table is left in this order afterwards, so a caller relying on
    // another order has to set it again.
    ctapro.setOrder("CTAPRO1");
    const std::string key = table::SeekKey()
                                .text(d.tipo, widthOf(ctapro, "CTATIP"))
                                .text(d.procod, widthOf(ctapro, "CTAPRO"))
                                .text(d.point, widthOf(ctapro, "CTAPTEM"))
                                .number(d.number, widthOf(ctapro, "CTANRO"))
                                .str();
    return ctapro.seek(key, table::SeekRule::Exact);
}

EntryResult enterVoucher(Table& ctapro, Table& prove, const VoucherDraft& d,
                         const table::LockWait& wait) {
    // Every value in place first (rule 3): nothing is written for a voucher
    // that cannot be stored whole.
    const Record row = ctaproRecord(d, ctapro);

    prove.setOrder("PRO1");
    const std::string code = table::keyText(d.procod, widthOf(prove, "PROCOD"));
    if (!prove.seek(code, table::SeekRule::Exact))
        return {EntryOutcome::SupplierNotFound, 0, {}};
    const std::uint32_t recno = prove.recno();
    if (!prove.lockRecord(recno, wait))
        return {EntryOutcome::SupplierLocked, 0, {}};
    // Constructed only after lockRecord has succeeded, so a refused lock is never released here.
    // From this point each return and each exception lets the supplier go.
    RecordLock held(prove, recno);
    // Read again under the lock: another station may have changed the code
    // or deleted the supplier since the seek.
    prove.goTo(recno);
    if (prove.isDeleted() || prove.record().raw("PROCOD") != code)
        return {EntryOutcome::SupplierNotFound, 0, {}};
    if (controlnro(ctapro, d))
        return {EntryOutcome::Duplicate, 0, {}};

    // The copy is taken after the goTo made under the lock; one taken earlier could write back old
    // values over another station's change.
    Record updated = prove.record();
    // A balance of 500.00 and a total of 121.00 become 621.00 with a multiplier of 1, or 379.00
    // with -1.
    const Decimal balance = prove.getDecimal("PROSAL") + d.total * d.multip;
    try {
        // The new balance is tried on the copy before the append, so one too wide for PROSAL is
        // refused while the voucher is still unwritten.
        updated.setDecimal("PROSAL", balance);
    } catch (const TableError& e) {
        if (e.code() != ErrorCode::ValueDoesNotFit)
            throw;
        return {EntryOutcome::BalanceDoesNotFit, 0, {}};
    }
    const std::uint32_t appended = ctapro.append(row);
    prove.write(updated);
    return {EntryOutcome::Written, appended, balance};
}

// The order here, CTAPRO then PROVE, has to match the order in which vouchersWithSuppliers fills
// its rows.
table::Schema voucherSupplierSchema(const Table& ctapro, const Table& prove) {
    table::Schema s;
    for (const auto& f : ctapro.fields())
        s.push_back(f.def);
    for (const auto& f : prove.fields())
        s.push_back(f.def);
    return s;
}

table::Result vouchersWithSuppliers(Table& ctapro, Table& prove,
                                    const std::function<bool(const Record&)>& where) {
    // The first row of each code in PRO1 order: equal keys come in record
    // order, so the first met is the one a seek by code finds.
    std::map<std::string, std::vector<table::Value>, std::less<>> suppliers;
    const int proCode = prove.fieldIndex("PROCOD");
    const std::size_t proFields = prove.fields().size();
    prove.scan([&](std::uint32_t, const Record& r) {
        // Trailing blanks are trimmed here and again in the voucher lookup; trimming on one side
        // only would make equal codes miss each other when the stored widths differ.
        std::string code(table::trimRight(r.raw(proCode)));
        if (suppliers.count(code))
            return true;
        std::vector<table::Value> values;
        values.reserve(proFields);
        for (std::size_t i = 0; i < proFields; ++i)
            values.push_back(r.get(static_cast<int>(i)));
        suppliers.emplace(std::move(code), std::move(values));
        return true;
    });

    table::Result out(voucherSupplierSchema(ctapro, prove));
    const int ctaCode = ctapro.fieldIndex("CTAPRO");
    const std::size_t ctaFields = ctapro.fields().size();
    ctapro.scan([&](std::uint32_t, const Record& r) {
        // An empty `where` lets each scanned voucher through. The filter runs before the supplier
        // lookup, so rejected vouchers cost no copying.
        if (where && !where(r))
            return true;
        auto s = suppliers.find(table::trimRight(r.raw(ctaCode)));
        if (s == suppliers.end())
            return true;
        table::Result::Row row;
        row.reserve(ctaFields + proFields);
        for (std::size_t i = 0; i < ctaFields; ++i)
            row.push_back(r.get(static_cast<int>(i)));
        // The supplier's values are copied, not moved, because later vouchers of the same supplier
        // need them again.
        row.insert(row.end(), s->second.begin(), s->second.end());
        out.addRow(std::move(row));
        return true;
    });
    return out;
}

}  // namespace korvex::purchasing
