#include "invoicing/forms/print_services.h"

#include "platform/forms/interaction.h"
#include "shell/forms/error_log_handler.h"

namespace korvex::invoicing::forms {

namespace {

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

shell::ErrorLog& errorLog() {
    return current().reporter ? *current().reporter : shell::forms::sysErrLog();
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
