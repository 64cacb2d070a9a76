/*
 * Builds the purchase VAT book's rows by passing vouchersWithSuppliers a filter on type and date,
 * then sorting the joined rows by CTAFECOP.
 */
#include "purchasing/core/pro11_selection.h"

#include "platform/table/value.h"
#include "purchasing/core/supplier_vouchers.h"

namespace korvex::purchasing {

table::Result pro11Selection(table::Table& ctapro, table::Table& prove, const Pro11Inputs& in) {
    const std::string tipo(table::trimRight(in.tipo));
    bool listed = false;
    for (const char* t : kVatBookTypes)
        listed = listed || tipo == t;
    const int tip = ctapro.fieldIndex("CTATIP"), fec = ctapro.fieldIndex("CTAFECOP");
    table::Result rows = vouchersWithSuppliers(ctapro, prove, [&](const table::Record& r) {
        if (!listed || table::trimRight(r.raw(tip)) != tipo)
            return false;
        // Dates compare as yyyymmdd text, so 20240131 sorts before 20240201. The empty test
        // matters when fed is empty too, since the range alone would admit undated vouchers.
        const std::string date = r.getDate(fec);
        return !date.empty() && date >= in.fed && date <= in.feh;
    });
    // A stable sort keeps the stored order within one date.
    return table::orderBy(rows, {table::SortKey::column("CTAFECOP")});
}

}  // namespace korvex::purchasing
