/*
 * Answers whether a supplier code is taken or has vouchers, and builds the sorted lists of
 * suppliers and voucher types. The lists are copied out of a scan and sorted in memory, so they
 * don't depend on a table index.
 */
#include "purchasing/core/suppliers.h"

#include <algorithm>

#include "platform/table/seek_key.h"
#include "platform/table/value.h"

namespace korvex::purchasing {

using table::Record;
using table::Table;

bool supplierCodeHeld(Table& prove, std::string_view procod, std::uint32_t recno) {
    const std::string_view code = table::trimRight(procod);
    const int field = prove.fieldIndex("PROCOD");
    bool held = false;
    prove.scan([&](std::uint32_t at, const Record& r) {
        // Skipping `recno` lets a supplier being edited keep its own code. The scan ends at the
        // first match, which also stops a later row from resetting `held`.
        held = at != recno && table::trimRight(r.raw(field)) == code;
        return !held;
    });
    return held;
}

bool supplierHasVouchers(Table& ctapro, std::string_view procod) {
    ctapro.setOrder("CTAPRO4");
    const int width =
        ctapro.fields()[static_cast<std::size_t>(ctapro.fieldIndex("CTAPRO"))].def.length;
    // CTAPRO4 keys continue with the date, so only their start can match. Keying at the full field
    // width keeps code "12" from matching supplier "1234".
    return ctapro.seek(table::keyText(procod, width), table::SeekRule::Prefix);
}

std::vector<SupplierEntry> supplierList(Table& prove, SupplierOrder order) {
    std::vector<SupplierEntry> out;
    prove.scan([&](std::uint32_t, const Record& r) {
        out.push_back({std::string(r.raw("PROCOD")), std::string(r.raw("PRORAZ")),
                       std::string(r.raw("PROCUIT"))});
        return true;
    });
    const bool byName = order == SupplierOrder::ByName;
    // Names compare byte by byte, so capitals come before small letters; equal names stay in scan
    // order.
    std::stable_sort(out.begin(), out.end(), [&](const SupplierEntry& a, const SupplierEntry& b) {
        return byName ? a.proraz < b.proraz : a.procod < b.procod;
    });
    return out;
}

std::vector<VoucherType> voucherTypeList(Table& comProv) {
    std::vector<VoucherType> out;
    comProv.scan([&](std::uint32_t, const Record& r) {
        out.push_back(
            {std::string(r.raw("TIPO")), std::string(r.raw("DESCRIP")), r.getDecimal("MULTIP")});
        return true;
    });
    std::stable_sort(out.begin(), out.end(), [](const VoucherType& a, const VoucherType& b) {
        return a.descrip < b.descrip;
    });
    return out;
}

}  // namespace korvex::purchasing
