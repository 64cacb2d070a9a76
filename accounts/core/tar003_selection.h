#pragma once
// The card-sale summary frm_tar003 ("Resumen Total x Periodo"): the valid
// card payments of VENTAR dated in the period (`ctatar1`, one row per
// payment, so that two equal payments both count), totalled per card code
// and named from TARJETAS (`ctatar2`, by name then code). The voucher type
// is not looked at: payments of pending pre-sales count too. Deleted rows
// and payments whose state is not blank are left out; a card code TARJETAS
// does not hold drops out of the summary.
#include "accounts/core/caj02_selection.h"
#include "platform/table/result.h"
#include "platform/table/table.h"

namespace korvex::accounts {

struct Tar003Inputs {
    Period paymentDates;  // vtcfec
};

struct CardSummary {
    table::Result ctatar1;  // vtctar, vtctot, vtcest
    table::Result ctatar2;  // vtctar, nombre, sum_vtctot N(12,2)
};

// Reads `ventar` (VENTAR) and `tarjetas` (TARJETAS), both open, whole.
// TableError as their reads.
CardSummary selectTar003(table::Table& ventar, table::Table& tarjetas, const Tar003Inputs& in);

}  // namespace korvex::accounts
