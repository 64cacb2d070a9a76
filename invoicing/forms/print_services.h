#pragma once
// What the invoicing forms print and log through: the driver loader, the
// error log, and the operator's message boxes. The programs use the loaded
// modules and SYS_ERR; tests install a recording printer or a loader of the
// real modules, and a log recorder.
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "invoicing/core/printing/operator.h"
#include "invoicing/core/printing/service_command.h"
#include "invoicing/core/rekey.h"
#include "platform/extlib/fiscal_printer.h"

class QLabel;
class QObject;
class QWidget;

namespace korvex::invoicing::forms {

struct PrintServices {
    extlib::PrinterLoader loader;  // empty: the loaded modules
    shell::ErrorLog* reporter;     // nullptr: SYS_ERR
};

// The program-wide services; setPrintServices returns the ones before.
PrintServices printServices();
PrintServices setPrintServices(PrintServices s);

// The loader and reporter in use (the defaults filled in). The printers
// printerLoader() gives run their driver calls off the event-loop thread
// (offEventLoopLoader).
extlib::PrinterLoader printerLoader();
shell::ErrorLog& errorLog();

// Wraps `inner` so that each printer it loads makes every driver call on a
// thread of its own while the event loop turns (platform/forms/
// off_event_loop.h): a printer silent for seconds leaves the window painting.
// The sequence itself, its message boxes, lock prompts and table writes stay
// on the caller's thread.
extlib::PrinterLoader offEventLoopLoader(extlib::PrinterLoader inner);

// One form's print action, from the press of its button until it has ended:
// the form's status line (a child of the form) says what is printed, every
// other child of the form is off, and the form refuses to be closed. One at
// a time in the program: two forms would share the printer's port.
class PrintingScope {
  public:
    // False, after telling the operator kImpresoraOcupada, while another
    // print action runs; the caller then starts nothing.
    static bool mayStart();

    PrintingScope(QWidget* form, QLabel* status, const QString& text);
    ~PrintingScope();  // the status line cleared, the children as they were
    PrintingScope(const PrintingScope&) = delete;
    PrintingScope& operator=(const PrintingScope&) = delete;

  private:
    QLabel* status_;
    QObject* closeFilter_;
    std::vector<std::pair<QWidget*, bool>> off_;
};

inline constexpr const char* kImpresoraOcupada =
    "IMPRESORA OCUPADA: HAY UNA IMPRESION EN CURSO, ESPERE A QUE TERMINE";

// The fiscal-memory report forms' print step: `report` empty (no printer
// letter) tells so and sends nothing; otherwise the report goes to `port`
// under a PrintingScope showing `statusText`, and its outcome is told.
// `where` names the action in SYS_ERR rows.
void printMemoryReport(QWidget* form, QLabel* status, const QString& statusText, const char* where,
                       const std::string& port,
                       const std::optional<printing::MemoryReport>& report);

// Shows a print sequence's notices through the program's interaction.
class InteractionOperator : public printing::Operator {
  public:
    void tell(const printing::Notice& n) override;
};

}  // namespace korvex::invoicing::forms
