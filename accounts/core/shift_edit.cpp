#include "accounts/core/shift_edit.h"

namespace korvex::accounts {

ShiftWrite writeShiftRow(table::Table& turnos, const Shift& values, const table::LockWait& wait) {
    if (!turnos.first())
        return ShiftWrite::NoRow;
    const std::uint32_t recno = turnos.recno();
    // A granted lock reads the row again, so the fields left alone are the
    // ones on disk now, not the ones read when the form opened.
    if (!turnos.lockRecord(recno, wait))
        return ShiftWrite::Refused;
    struct Unlock {
        table::Table& t;
        std::uint32_t recno;
        ~Unlock() { t.unlockRecord(recno); }
    } unlock{turnos, recno};
    table::Record row = turnos.record();
    row.setString("TURNRO", values.turnro);
    row.setDate("TURFEC", values.turfec);
    row.setString("TUROPE", values.turope);
    row.setString("TURSINO", values.tursino);
    row.setString("TURMOV", values.turmov);
    turnos.write(row);
    return ShiftWrite::Written;
}

}  // namespace korvex::accounts
