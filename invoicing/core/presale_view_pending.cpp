/*
 * Turns the pending pre-sales of one cash date into a table of values, and writes a new voucher
 * type back through one of its rows. The folder overload takes the date from TURNOS, opens DIARIO
 * and MOVIM and hands them to the table overload, which searches, drops duplicates and sorts. A
 * row carries the date, point and number of its header but no record number, so updatePendingType
 * has to find the header again and test it once more under its lock.
 */
#include "invoicing/core/presale_view_pending.h"

#include <stdexcept>

#include "accounts/core/shift.h"
#include "invoicing/core/returns_rows.h"
#include "invoicing/core/sale_search.h"
#include "invoicing/core/tables.h"
#include "platform/table/errors.h"
#include "platform/table/operator_text.h"

namespace korvex::invoicing {

using table::Decimal;
using table::FieldDef;
using table::FieldType;
using table::Result;
using table::Value;

namespace {

FieldDef text(const char* name, int length) {
    return {name, FieldType::Character, length, 0};
}
FieldDef amount(const char* name) {
    return {name, FieldType::Numeric, 8, 2};
}

}  // namespace

// The order of these 21 columns is the order in which pendingView fills a row, 14 single values
// and then the seven DIACAJ amounts, so a column added or moved here has to be added or moved
// there too.
const table::Schema& pendingViewSchema() {
    static const table::Schema s = {
        {"DIAFEC", FieldType::Date, 8, 0},
        text("DIAHORA", 8),
        text("DIATIP", 2),
        text("DIAPTEM", 4),
        {"DIANRO", FieldType::Numeric, 8, 0},
        text("DIANOM", 20),
        text("MOVVEND", 2),
        text("DIACUI", 13),
        amount("DIATEXE"),
        amount("DIATGRA"),
        amount("DIATIVA1"),
        amount("DIATIVA2"),
        amount("DIATDTO"),
        amount("DIAREC"),
        amount("DIACAJ01"),
        amount("DIACAJ02"),
        amount("DIACAJ03"),
        amount("DIACAJ04"),
        amount("DIACAJ05"),
        amount("DIACAJ06"),
        amount("DIACAJ07"),
    };
    return s;
}

Result pendingView(table::Table& diario, table::Table& movim, const std::string& cashDate,
                   ViewOrder order) {
    SaleQuery q;
    q.type = std::string(kTypePending);
    q.cashDate = cashDate;
    Result r(pendingViewSchema());
    for (const SaleRow& s : searchSales(diario, movim, q)) {
        Result::Row row = {Value::date(s.date),
                           Value::text(s.time),
                           Value::text(s.id.type),
                           Value::text(s.id.point),
                           Value::number(Decimal::fromInt(s.id.number)),
                           Value::text(s.name),
                           Value::text(s.seller),
                           Value::text(s.cuit),
                           Value::number(s.texe),
                           Value::number(s.tgra),
                           Value::number(s.tiva1),
                           Value::number(s.tiva2),
                           Value::number(s.tdto),
                           Value::number(s.rec)};
        // `caj` has to hold seven amounts, one for each of DIACAJ01 to DIACAJ07, for the row to
        // match the schema.
        for (const Decimal& d : s.caj)
            row.push_back(Value::number(d));
        r.addRow(std::move(row));
    }
    // Rows equal in every column are merged into one; a pre-sale whose lines have two sellers
    // keeps two rows, as MOVVEND differs.
    r = table::distinct(r);
    if (order == ViewOrder::Sorted)
        r = table::orderBy(r,
                           {table::SortKey::column("DIAFEC"), table::SortKey::column("DIAHORA")});
    return r;
}

Result pendingView(const VoucherFolder& folder, ViewOrder order) {
    const accounts::Shift shift = accounts::leoturnos(folder.file("TURNOS"));
    table::Table diario = table::Table::open(folder.file("DIARIO"), tables::diario());
    table::Table movim = table::Table::open(folder.file("MOVIM"), tables::movim());
    return pendingView(diario, movim, shift.turfec, order);
}

ViewUpdateResult updatePendingType(table::Table& diario, const Result& view, std::size_t row,
                                   std::string_view type, const table::LockWait& wait) {
    if (row >= view.rowCount())
        throw std::invalid_argument("no such row of the pending pre-sale view");
    if (type.size() != static_cast<std::size_t>(kTypeWidth))
        throw std::invalid_argument("a voucher type has two characters: '" + std::string(type) +
                                    "'");
    const table::RowRef r = view.ref(row);
    const std::string date = r.date("DIAFEC");
    // The type is the pending one whatever the row says; the test of DIATIP below stops a row that
    // holds another type.
    const VoucherId id{std::string(kTypePending), r.text("DIAPTEM"), r.number("DIANRO").toInt64()};

    ViewUpdateResult out;
    // Stays empty when the row is not "0X" or when no header is found for it; both end as
    // NotPending.
    std::optional<std::uint32_t> header;
    try {
        if (r.text("DIATIP") == kTypePending)
            header = findHeader(diario, date, id);
    } catch (const table::TableError& e) {
        out.status = ViewUpdateStatus::Failed;
        out.message = table::operatorText(e);
        return out;
    }
    if (!header) {
        out.status = ViewUpdateStatus::NotPending;
        out.message = std::string(kHeaderNotFound);
        return out;
    }
    detail::RowLedger ledger;
    // The header was looked up without a lock, so its record may hold another type by the time the
    // lock is had; the first function repeats the whole identity test before the second one
    // writes.
    const bool done = detail::changeRow(
        diario, "DIARIO", *header, 0, wait,
        [&](const table::Record& rec) {
            return detail::recordIs(rec, "DIATIP", "DIAPTEM", "DIANRO", id) &&
                   rec.getDate("DIAFEC") == date;
        },
        [&](table::Record& rec) { rec.setString("DIATIP", std::string(type)); }, ledger);
    if (done) {
        out.status = ViewUpdateStatus::Done;
        return out;
    }
    // changeRow is taken to have noted in `left` why it returned false, and that code picks the
    // answer for the operator.
    const LeftRow& why = ledger.left.front();
    switch (why.code) {
        case table::ErrorCode::Locked:
            out.status = ViewUpdateStatus::Locked;
            out.message = "PREVENTA " + describe(id) + " EN USO POR OTRO USUARIO (DIARIO.DBF)";
            break;
        // Same answer as when the first lookup finds no header: for the caller the pre-sale is
        // gone either way.
        case table::ErrorCode::NotFound:
            out.status = ViewUpdateStatus::NotPending;
            out.message = std::string(kHeaderNotFound);
            break;
        default:
            out.status = ViewUpdateStatus::Failed;
            out.message = "DIARIO.DBF: " + why.reason;
            break;
    }
    return out;
}

}  // namespace korvex::invoicing
