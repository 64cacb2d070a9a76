#pragma once
// The price imports with their screen: `sto2000` and `cambiaprecio` (the
// drug price file), `sto20dds` (the perfumery list). The rules are in
// shell/core/price_import.h; here the legacy environment, the tables, a
// progress window with the screen's texts and panels, the standard lock
// prompt, the end message and the SYS_ERR rows.
#include <string>

namespace korvex::shell::forms {

// Runs the drug price import of \oldsys\prg\dbf\MANUAL.DAT; `program` names
// it in the log ("sto2000", "frm_actprecios.cambiaprecio"). Errors reach the
// caller, which runs inside the error boundary.
void runDrugImport(const std::string& program);

// Runs the perfumery import of \oldsys\prg\dbf\perfu.txt.
void runPerfumeryImport(const std::string& program);

}  // namespace korvex::shell::forms
