#pragma once
// What the invoicing forms print and log through: the driver loader, the
// error log, and the operator's message boxes. The programs use the loaded
// modules and SYS_ERR; tests install a recording printer or a loader of the
// real modules, and a log recorder.
#include <string>

#include "invoicing/core/printing/operator.h"
#include "invoicing/core/rekey.h"
#include "platform/extlib/fiscal_printer.h"

namespace korvex::invoicing::forms {

struct PrintServices {
    extlib::PrinterLoader loader;  // empty: the loaded modules
    shell::ErrorLog* reporter;     // nullptr: SYS_ERR
};

// The program-wide services; setPrintServices returns the ones before.
PrintServices printServices();
PrintServices setPrintServices(PrintServices s);

// The loader and reporter in use (the defaults filled in).
extlib::PrinterLoader printerLoader();
shell::ErrorLog& errorLog();

// Shows a print sequence's notices through the program's interaction.
class InteractionOperator : public printing::Operator {
  public:
    void tell(const printing::Notice& n) override;
};

}  // namespace korvex::invoicing::forms
