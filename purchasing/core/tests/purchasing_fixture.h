/*
 * Builds the tables the purchasing tests run on and fills them with rows. The tables have to be
 * created in a folder first; a test then opens PROVE or CTAPRO itself and hands it to the matching
 * add function, which starts from a blank record, sets a few columns and appends it. Amounts
 * travel as text and are parsed on the way in, so each one must be a valid decimal.
 */
#pragma once
// Small supplier and voucher tables for the purchasing tests.
#include <filesystem>
#include <string>

#include "platform/table/table.h"
#include "purchasing/core/tables.h"

namespace korvex::purchasing::testing {

struct SupplierRow {
    std::string procod, proraz, procuit;
    std::string prosal = "0";
};

struct VoucherRow {
    std::string tipo, point;
    std::int64_t number;
    std::string procod, fecha;  // yyyymmdd
    std::string total;          // also the taxed amount
    std::string retIng = "0";
};

inline void addSupplier(table::Table& prove, const SupplierRow& s) {
    table::Record r = prove.blankRecord();
    r.setString("PROCOD", s.procod);
    r.setString("PRORAZ", s.proraz);
    r.setString("PROCUIT", s.procuit);
    r.setDecimal("PROSAL", *table::Decimal::parse(s.prosal));
    prove.append(r);
}

// One total fills both CTAIMPTOT and CTAGRA, and one date fills both date columns, so a row added
// here has no tax part.
inline void addVoucher(table::Table& ctapro, const VoucherRow& v) {
    table::Record r = ctapro.blankRecord();
    r.setString("CTATIP", v.tipo);
    r.setString("CTAPTEM", v.point);
    r.setInt("CTANRO", v.number);
    r.setString("CTAPRO", v.procod);
    r.setDate("CTAFECOP", v.fecha);
    r.setDate("CTAFECVTO", v.fecha);
    r.setDecimal("CTAIMPTOT", *table::Decimal::parse(v.total));
    r.setDecimal("CTAGRA", *table::Decimal::parse(v.total));
    r.setDecimal("CTARETING", *table::Decimal::parse(v.retIng));
    ctapro.append(r);
}

// PROVE, CTAPRO (with their indexes) and COM_PROV in `folder`.
inline void createPurchasingTables(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    table::Table::create(folder / "PROVE.DBF", tables::prove());
    table::Table::create(folder / "CTAPRO.DBF", tables::ctapro());
    table::Table::create(folder / "COM_PROV.DBF", tables::comProv());
}

}  // namespace korvex::purchasing::testing
