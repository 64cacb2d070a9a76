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

namespace {

std::string padded2(std::string s) {
    s.resize(2, ' ');
    return s;
}

Shift shiftOf(const table::Table& t) {
    return Shift{t.getString("TURNRO"), t.getDate("TURFEC"), t.getString("TUROPE"),
                 t.getString("TURSINO"), t.getString("TURMOV")};
}

}  // namespace

CashOrder cashOrder(const std::string& currentNro, const std::string& currentFec,
                    const std::string& newNro, const std::string& newFec) {
    if (newFec.empty())
        return CashOrder::DateNotLater;
    if (newFec == currentFec) {
        // Plain byte order: blanks count, so a number typed left-aligned
        // orders as its first character.
        // std::string compares its bytes as unsigned char.
        return padded2(newNro) > padded2(currentNro) ? CashOrder::Accepted
                                                     : CashOrder::NumberNotGreater;
    }
    // yyyymmdd texts order as the dates; the empty date is before any.
    return newFec > currentFec ? CashOrder::Accepted : CashOrder::DateNotLater;
}

CashChange changeCash(table::Table& turnos, const std::string& nro, const std::string& fec,
                      const std::string& ope, const table::LockWait& wait, Shift* now) {
    if (!turnos.first())
        return CashChange::NoRow;
    const std::uint32_t recno = turnos.recno();
    if (!turnos.lockRecord(recno, wait)) {
        if (now)
            *now = shiftOf(turnos);
        return CashChange::Refused;
    }
    struct Unlock {
        table::Table& t;
        std::uint32_t recno;
        ~Unlock() { t.unlockRecord(recno); }
    } unlock{turnos, recno};
    // The granted lock has read the row again: the rule is applied to the
    // cash open now, not to the one read when the form opened.
    const Shift current = shiftOf(turnos);
    if (now)
        *now = current;
    switch (cashOrder(current.turnro, current.turfec, nro, fec)) {
        case CashOrder::NumberNotGreater:
            return CashChange::NumberNotGreater;
        case CashOrder::DateNotLater:
            return CashChange::DateNotLater;
        case CashOrder::Accepted:
            break;
    }
    table::Record row = turnos.record();
    row.setString("TURNRO", nro);
    row.setDate("TURFEC", fec);
    row.setString("TUROPE", ope);
    turnos.write(row);
    if (now)
        *now = shiftOf(turnos);
    return CashChange::Written;
}

}  // namespace korvex::accounts
