#pragma once
// The printer's service commands that belong to no voucher: the X and Z
// closings, the cancel of a document left open, the cash drawer, and the
// fiscal-memory report by closing number. Each is one command text sent
// through a driver loaded for it alone, with no trace and no reply field.
#include <optional>
#include <string>
#include <string_view>

#include "fiscal/attempt.h"
#include "invoicing/core/printing/operator.h"
#include "platform/extlib/fiscal_printer.h"
#include "shell/core/error_log.h"

namespace korvex::invoicing::printing {

inline constexpr std::string_view kEpsonLibrary = "c:\\korvex\\include\\epsonlink";
inline constexpr std::string_view kHasar7Library = "c:\\korvex\\include\\hasarlink7";
inline constexpr int kPrinterSpeed = 9600;

// The error number of a printer action that did not complete, as the log
// records it.
inline constexpr long kPrinterFailureNumber = 2101;

enum class ServiceStatus {
    Accepted,     // the printer answered fiscal::kAccepted
    PortNotOpen,  // FP_OPEN gave fiscal::kPortNotOpened: nothing was sent
    Refused,      // FP_WRITE gave another result; the status report was shown
};

struct ServiceResult {
    ServiceStatus status = ServiceStatus::PortNotOpen;
    int result = fiscal::kRefused;    // FP_WRITE's result (kRefused when nothing was sent)
    extlib::PortFailure portFailure;  // PortNotOpen: the port, its device and why
};

struct ServiceContext {
    extlib::PrinterLoader loader;
    Operator* op = nullptr;               // required: the status report goes here
    shell::ErrorLog* reporter = nullptr;  // a failure is logged here
    std::string where;                    // "frm_cierres_epson.Command1"
};

// Loads `library`, opens `port` at 9600, sends `command`, and on a refusal
// shows the status report while the port is still open; then closes the
// port and releases the library. A failure is logged through the reporter.
// A library that does not load throws extlib::LoadError (the caller's
// error boundary logs it).
ServiceResult runServiceCommand(const ServiceContext& ctx, std::string_view library,
                                std::string_view port, std::string_view command);

// What the operator is told of a command not accepted: for a port that did
// not open, the port, its device and the reason (nothing was sent, the
// printer is not at fault); else `failedText`.
std::string serviceFailedText(const ServiceResult& r, const std::string& failedText);

// The four buttons of the closings form.
enum class Closing { X, Z, Cancel, Drawer1 };
std::string closingCommand(Closing c);  // "@CIERREX|P", "@CIERREZ|P", "@FACTCANCELA", "@ABRECAJON1"
std::string closingDoneText(Closing c);    // "Cierre X, Terminado " ...
std::string closingFailedText(Closing c);  // the same action, not done

// The fiscal-memory report by closing number. `letter` as typed ("e" is
// taken as "E"); nullopt for a letter that names no printer.
struct MemoryReport {
    std::string library;
    std::string command;
};
std::optional<MemoryReport> memoryReportByZ(char letter, double from, double to);
// The fiscal-memory report by date; dates as yyyymmdd, "" for an empty date.
std::optional<MemoryReport> memoryReportByDate(char letter, std::string_view from,
                                               std::string_view to);
// A date as the command carries it: yymmdd, six blanks for an empty date.
std::string reportDateField(std::string_view yyyymmdd);
// A closing number as the command carries it: the nearest integer,
// right-aligned in 10 characters.
std::string closingNumberField(double n);

inline constexpr const char* kNoLetterText = "NO A SELECCIONADO LA LETRA QUE CORRESPONDE";
inline constexpr const char* kMemoryReportDoneText = "Fin de Informe Fiscal por Z, Terminado ";
inline constexpr const char* kMemoryReportFailedText =
    "Informe Fiscal por Z NO Terminado, revise la impresora";

}  // namespace korvex::invoicing::printing
