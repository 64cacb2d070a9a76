#pragma once
// `compara`: the pending pre-sales of the open cash, one row per pre-sale
// and seller of its lines, shown in the browse window as the selection finds
// them (unsorted). It reads the voucher tables and the shift row of the
// legacy data folder and creates or changes nothing. Nothing in the system
// opens it: `korvex --run compara`.
namespace korvex::invoicing::forms {

// Caption of the browse window.
inline constexpr const char* kComparaTitle = "Preventas Pendientes";

// Runs the selection and shows it; returns when the window is closed.
// TableError when a table cannot be opened or read (the caller's error
// boundary tells the operator which one).
void compara();

}  // namespace korvex::invoicing::forms
