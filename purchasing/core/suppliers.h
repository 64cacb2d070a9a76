#pragma once
// The supplier master's rules beyond its schema: what the supplier screen
// refuses, and the lists the two pickers show.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/decimal.h"
#include "platform/table/table.h"

namespace korvex::purchasing {

// A live PROVE row other than `recno` (0: none) holding `procod`. Codes
// compare as stored, trailing blanks aside.
bool supplierCodeHeld(table::Table& prove, std::string_view procod, std::uint32_t recno);

// A live CTAPRO row of the supplier (CTAPRO4): vouchers, balances and both
// listings find the supplier by its code, so such a supplier stays.
bool supplierHasVouchers(table::Table& ctapro, std::string_view procod);

struct SupplierEntry {
    std::string procod, proraz, procuit;  // stored bytes
};
enum class SupplierOrder { ByName, ByCode };
// The live suppliers in name or code order (PRO2 / PRO1), for sel_proveedor.
std::vector<SupplierEntry> supplierList(table::Table& prove, SupplierOrder order);

struct VoucherType {
    std::string tipo, descrip;  // stored bytes
    table::Decimal multip;
};
// COM_PROV's live rows by descrip (the legacy index on the name, equal names
// in stored order), for sel_comprov.
std::vector<VoucherType> voucherTypeList(table::Table& comProv);

}  // namespace korvex::purchasing
