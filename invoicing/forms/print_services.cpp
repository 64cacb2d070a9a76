#include "invoicing/forms/print_services.h"

#include "platform/forms/interaction.h"
#include "shell/forms/error_log_handler.h"

namespace korvex::invoicing::forms {

namespace {

// Rows go to SYS_ERR through the shell's writer for skipped writes, which
// also copes with a log held by another station.
class SysErrReporter : public invoicing::ErrorReporter {
  public:
    void report(const shell::ErrorRecord& r) override {
        shell::forms::logSkippedWrite(r.proced, r.number, r.message);
    }
};

PrintServices& current() {
    static PrintServices s{{}, nullptr};
    return s;
}

}  // namespace

PrintServices printServices() {
    return current();
}

PrintServices setPrintServices(PrintServices s) {
    PrintServices before = current();
    current() = std::move(s);
    return before;
}

extlib::PrinterLoader printerLoader() {
    return current().loader ? current().loader : extlib::libraryLoader();
}

invoicing::ErrorReporter& errorReporter() {
    static SysErrReporter sysErr;
    return current().reporter ? *current().reporter : sysErr;
}

void InteractionOperator::tell(const printing::Notice& n) {
    korvex::forms::Icon icon = korvex::forms::Icon::None;
    if (n.tone == printing::Tone::Information)
        icon = korvex::forms::Icon::Information;
    else if (n.tone == printing::Tone::Warning)
        icon = korvex::forms::Icon::Warning;
    korvex::forms::interaction().tell(QString::fromStdString(n.text),
                                      QString::fromStdString(n.title), icon);
}

}  // namespace korvex::invoicing::forms
