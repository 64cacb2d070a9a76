/*
 * Sends single commands to the fiscal printer, each in a session of its own, and builds the texts
 * for them. runServiceCommand does the sending; the closing functions map a button to its command
 * and messages, and the memoryReport functions pick a library and command that can be handed to
 * it. Nothing is kept between calls.
 */
#include "invoicing/core/printing/service_command.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "fiscal/service_texts.h"
#include "invoicing/core/printing/status_report.h"
#include "invoicing/core/rekey.h"

namespace korvex::invoicing::printing {

namespace {

// The reporter is optional; without one the failure is dropped here and shows only in the
// ServiceResult.
void logFailure(const ServiceContext& ctx, const std::string& text) {
    if (ctx.reporter)
        ctx.reporter->log(ctx.where, kPrinterFailureNumber, text);
}

}  // namespace

// ctx.op must be set, since a refusal dereferences it. The result starts as PortNotOpen with
// kRefused, so the early return needs to fill in only the port failure.
ServiceResult runServiceCommand(const ServiceContext& ctx, std::string_view library,
                                std::string_view port, std::string_view command) {
    std::unique_ptr<extlib::FiscalPrinter> printer = ctx.loader(library);
    ServiceResult r;
    int handle = printer->open(port, kPrinterSpeed);
    if (handle == fiscal::kPortNotOpened) {
        r.portFailure = printer->openFailure();
        if (r.portFailure.port.empty())
            r.portFailure.port = std::string(port);
        printer->release();
        logFailure(
            ctx, "port " + std::string(port) + " did not open; not sent: " + std::string(command));
        return r;
    }
    r.result = printer->write(command);
    if (r.result == fiscal::kAccepted) {
        r.status = ServiceStatus::Accepted;
    } else {
        r.status = ServiceStatus::Refused;
        // Must run before the close below, because it queries the printer through the open port.
        StatusWords w = reportarerror(*printer, *ctx.op);
        char words[64];
        // The mask keeps the low 16 bits, so a negative status word still prints as four digits:
        // -32640 gives 8080, not FFFF8080.
        std::snprintf(words, sizeof words, " (result %d, status %04X %04X)", r.result,
                      static_cast<unsigned>(w.printer) & 0xFFFF,
                      static_cast<unsigned>(w.fiscal) & 0xFFFF);
        logFailure(ctx, "printer refused " + std::string(command) + words);
    }
    printer->close(handle);
    printer->release();
    return r;
}

// Meant for a result that was not accepted; it does not test for Accepted and would return
// failedText for it too.
std::string serviceFailedText(const ServiceResult& r, const std::string& failedText) {
    if (r.status == ServiceStatus::PortNotOpen)
        return extlib::portNotOpenText(r.portFailure);
    return failedText;
}

std::string closingCommand(Closing c) {
    switch (c) {
        case Closing::X:
            return "@CIERREX|P";
        case Closing::Z:
            return "@CIERREZ|P";
        case Closing::Cancel:
            return "@FACTCANCELA";
        case Closing::Drawer1:
            return "@ABRECAJON1";
    }
    return {};
}

namespace {

// Drawer1 leaves the switch and takes the final return, which also gives the function a value on
// every path.
fiscal::ServiceAction actionOf(Closing c) {
    switch (c) {
        case Closing::X:
            return fiscal::ServiceAction::XReport;
        case Closing::Z:
            return fiscal::ServiceAction::ZClosing;
        case Closing::Cancel:
            return fiscal::ServiceAction::CancelDocument;
        case Closing::Drawer1:
            break;
    }
    return fiscal::ServiceAction::OpenDrawer;
}

}  // namespace

std::string closingDoneText(Closing c) {
    return fiscal::serviceTexts(actionOf(c)).done;
}

std::string closingFailedText(Closing c) {
    return fiscal::serviceTexts(actionOf(c)).notDone;
}

// Rounding first sends halves away from zero, where the format alone could turn 2.5 into 2. Adding
// 0.0 turns the negative zero that -0.3 rounds to into a plain 0. Ten is a minimum width, so a
// longer number widens the field.
std::string closingNumberField(double n) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%10.0f", std::round(n) + 0.0);  // no "-0"
    return buf;
}

// The letter picks both the library and the command dialect, including the last field. 'e' with 12
// and 15 gives "@AUDITORIAZ|        12|        15|d". The order of the two numbers is not checked.
std::optional<MemoryReport> memoryReportByZ(char letter, double from, double to) {
    char l = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    std::string numbers = "|" + closingNumberField(from) + "|" + closingNumberField(to);
    if (l == 'E')
        return MemoryReport{std::string(kEpsonLibrary), "@AUDITORIAZ" + numbers + "|d"};
    if (l == 'H')
        return MemoryReport{std::string(kHasar7Library), "@DailyCloseByNumber" + numbers + "|T"};
    return std::nullopt;
}

// Drops the century: "20240315" becomes "240315". Only the length is tested, and a text of another
// length counts as an empty date.
std::string reportDateField(std::string_view yyyymmdd) {
    if (yyyymmdd.size() != 8)
        return std::string(6, ' ');
    return std::string(yyyymmdd.substr(2));
}

std::optional<MemoryReport> memoryReportByDate(char letter, std::string_view from,
                                               std::string_view to) {
    // The cast is needed because toupper is undefined for a negative char, which an accented
    // letter can be.
    char l = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    // Not checked: the printer decides what a range it cannot take gives.
    std::string dates = "|" + reportDateField(from) + "|" + reportDateField(to) + "|T";
    if (l == 'E')
        return MemoryReport{std::string(kEpsonLibrary), "@AUDITORIAF" + dates};
    if (l == 'H')
        return MemoryReport{std::string(kHasar7Library), "@DailyCloseByDate" + dates};
    return std::nullopt;
}

}  // namespace korvex::invoicing::printing
