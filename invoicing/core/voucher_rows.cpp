/*
 * Finds the record numbers of one voucher's rows across the tables of a voucher folder. The
 * indexed lookups build a key, let forEachKeyed walk the matching index range, and test each
 * record's own fields before keeping it. VoucherTables::rowsOf chains the lookups for a pre-sale,
 * reading the lines first because their customer codes decide which account rows are sought. A
 * lookup moves the table's current record, so callers must go back by record number and not rely
 * on the position they had before.
 */
#include "invoicing/core/voucher_rows.h"

#include <algorithm>
#include <functional>

#include "invoicing/core/tables.h"
#include "platform/table/seek_key.h"
#include "platform/table/value.h"

namespace korvex::invoicing {

using table::SeekKey;
using table::SeekRule;
using table::Table;

// A backslash is added only when the folder lacks one: "\oldsys\prg\dbf" and "DIARIO" give
// "\oldsys\prg\dbf\DIARIO", while an empty folder leaves the bare name. The mapper is dereferenced
// unchecked, so it must be set.
std::filesystem::path VoucherFolder::file(std::string_view name) const {
    std::string p = folder;
    if (!p.empty() && p.back() != '\\')
        p += '\\';
    p += name;
    return mapper->mapFile(p, ".dbf");
}

namespace {

std::int64_t numberOf(const Table& t, std::string_view field) {
    return t.getDecimal(field).toInt64();
}

// The identity held in the current record under the three field names.
bool holds(const Table& t, const char* type, const char* point, const char* number,
           const VoucherId& id) {
    // Type and point are compared exactly, so the id must carry them in the form getString
    // returns; the number is compared by value.
    return t.getString(type) == id.type && t.getString(point) == id.point &&
           numberOf(t, number) == id.number;
}

// Seeks `key` in `index` and calls `each` on every record whose key begins
// with it, in key order.
void forEachKeyed(Table& t, std::string_view index, const std::string& key,
                  const std::function<void()>& each) {
    // The order must be set before the seek, because both the seek and next() follow it. The
    // callback may read the current record but must not move the table, or next() would continue
    // from the wrong place.
    t.setOrder(index);
    if (!t.seek(key, SeekRule::Prefix))
        return;
    // Only the first key.size() bytes are compared, so longer index keys still match. Keys are
    // sorted, so the first one that differs ends the range.
    while (!t.eof() && t.currentKey().compare(0, key.size(), key) == 0) {
        each();
        if (!t.next())
            break;
    }
}

SeekKey identityKey(const VoucherId& id) {
    SeekKey k;
    // The parts have fixed widths, so the result serves both as a whole prefix for lines and
    // insurer rows and as the middle part of the account key.
    k.text(id.type, kTypeWidth).text(id.point, kPointWidth).number(id.number, kNumberWidth);
    return k;
}

}  // namespace

std::optional<std::uint32_t> findHeader(Table& diario, std::string_view date, const VoucherId& id) {
    SeekKey k;
    k.date(date)
        .text(id.type, kTypeWidth)
        .text(id.point, kPointWidth)
        .number(id.number, kNumberWidth);
    // The callback cannot stop the walk, so this keeps the first match and ignores later ones with
    // the same key.
    std::optional<std::uint32_t> found;
    forEachKeyed(diario, "DIA1", k.str(), [&] {
        if (!found && holds(diario, "DIATIP", "DIAPTEM", "DIANRO", id) &&
            diario.getDate("DIAFEC") == date)
            found = diario.recno();
    });
    return found;
}

std::vector<LineRow> findLines(Table& movim, const VoucherId& id) {
    std::vector<LineRow> out;
    forEachKeyed(movim, "MOV1", identityKey(id).str(), [&] {
        if (holds(movim, "MOVTIP", "MOVPTEM", "MOVNRO", id))
            out.push_back({movim.recno(), static_cast<int>(numberOf(movim, "MOVREN")),
                           movim.getString("MOVCLI")});
    });
    return out;
}

std::vector<std::uint32_t> findAccountRows(Table& ctacli, std::string_view customer,
                                           std::string_view date, const VoucherId& id, char part) {
    std::vector<std::uint32_t> out;
    // Without this test a blank code would become a key of its own and could match rows stored
    // with no customer.
    if (table::trim(customer).empty())
        return out;
    SeekKey k;
    // The identity is already laid out at its key widths, so it is appended raw between the date
    // and the one-character part.
    k.text(customer, 4).date(date).raw(identityKey(id).str()).text(std::string(1, part), 1);
    forEachKeyed(ctacli, "CTACLI1", k.str(), [&] {
        if (holds(ctacli, "CTATIP", "CTAPTEM", "CTANRO", id))
            out.push_back(ctacli.recno());
    });
    return out;
}

std::vector<std::uint32_t> findInsurerRows(Table& vtamut, const VoucherId& id) {
    std::vector<std::uint32_t> out;
    forEachKeyed(vtamut, "VMT1", identityKey(id).str(), [&] {
        if (holds(vtamut, "VMTIPO", "VMPTEM", "VMNRO", id))
            out.push_back(vtamut.recno());
    });
    return out;
}

std::vector<std::uint32_t> findCardRows(Table& ventar, std::string_view date, const VoucherId& id) {
    std::vector<std::uint32_t> out;
    SeekKey k;
    k.date(date).text(id.point, kPointWidth).number(id.number, kNumberWidth).text(" ", 1);
    forEachKeyed(ventar, "VTC1", k.str(), [&] {
        if (holds(ventar, "VTCTIP", "VTCPTEM", "VTCNRO", id))
            out.push_back(ventar.recno());
    });
    return out;
}

std::vector<std::uint32_t> findListRows(Table& tmpdia, const VoucherId& id) {
    std::vector<std::uint32_t> out;
    // Field positions are looked up once, before the scan visits every record. The type in the id
    // plays no part in the match.
    const int punto = tmpdia.fieldIndex("PUNTO");
    const int numero = tmpdia.fieldIndex("NUMERO");
    tmpdia.scan([&](std::uint32_t recno, const table::Record& r) {
        if (r.getString(punto) == id.point && r.getDecimal(numero).toInt64() == id.number)
            out.push_back(recno);
        return true;
    });
    return out;
}

std::vector<std::string> accountCustomers(const Presale& presale,
                                          const std::vector<LineRow>& lines) {
    std::vector<std::string> out;
    auto add = [&](std::string_view code) {
        if (table::trim(code).empty())
            return;
        // Codes are brought to their four-character key form before the comparison, so two
        // spellings of one key are kept once. The given customer stays first, followed by line
        // customers in line order.
        std::string padded = table::keyText(code, 4);
        if (std::find(out.begin(), out.end(), padded) == out.end())
            out.push_back(padded);
    };
    add(presale.customer);
    for (const LineRow& l : lines)
        add(l.customer);
    return out;
}

VoucherTables VoucherTables::open(const VoucherFolder& folder) {
    // The initialisers must follow the order in which the struct declares its members. All six
    // have the same type, so a swapped pair would still compile and send lookups to the wrong
    // table.
    return VoucherTables{
        Table::open(folder.file("DIARIO"), tables::diario()),
        Table::open(folder.file("MOVIM"), tables::movim()),
        Table::open(folder.file("CTACLI"), tables::ctacli()),
        Table::open(folder.file("VTAMUT"), tables::vtamut()),
        Table::open(folder.file("VENTAR"), tables::ventar()),
        Table::open(folder.file("TMPDIA"), tables::tmpdia()),
    };
}

PresaleRows VoucherTables::rowsOf(const Presale& p) {
    PresaleRows rows;
    rows.header = findHeader(diario, p.date, p.id);
    rows.lines = findLines(movim, p.id);
    // The codes are distinct and lead the account key, so no record number is added twice.
    for (const std::string& c : accountCustomers(p, rows.lines)) {
        std::vector<std::uint32_t> found = findAccountRows(ctacli, c, p.date, p.id);
        rows.accounts.insert(rows.accounts.end(), found.begin(), found.end());
    }
    rows.insurers = findInsurerRows(vtamut, p.id);
    rows.cards = findCardRows(ventar, p.date, p.id);
    rows.list = findListRows(tmpdia, p.id);
    return rows;
}

bool isStillPending(Table& diario, const Presale& presale) {
    if (presale.id.type != kTypePending)
        return false;
    // The seek reads the table as it is now: a header re-keyed or deleted by
    // another program is not found under the pending key.
    return findHeader(diario, presale.date, presale.id).has_value();
}

bool identityHeld(Table& diario, const VoucherId& id) {
    // No order is set here, so the walk uses the table's current one. A match leaves the table on
    // the matching record.
    for (bool on = diario.first(); on; on = diario.next())
        if (diario.getString("DIATIP") == id.type && diario.getString("DIAPTEM") == id.point &&
            diario.getDecimal("DIANRO").toInt64() == id.number)
            return true;
    return false;
}

}  // namespace korvex::invoicing
