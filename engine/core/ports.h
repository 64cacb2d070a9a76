#pragma once
// What the engine's rules need from the program around them: telling the
// operator, and the error log (the shell's ErrorLog, SysErrLog in the
// program). The forms layer puts message boxes behind EngineUi; the tests
// record both.
#include <string>
#include <string_view>

#include "shell/core/error_log.h"

namespace korvex::engine {

enum class Notice { System, Information };

class EngineUi {
  public:
    virtual ~EngineUi() = default;
    // A modal OK box; the cycle waits until it is closed. UTF-8.
    // System: titled "MENSAJE DEL SISTEMA"; Information: the information
    // icon and "Informacion del Sistema".
    virtual void tell(std::string_view text, Notice kind = Notice::System) = 0;
    // A modal OK box with its own title (the status report).
    virtual void tellTitled(std::string_view title, std::string_view text) = 0;
    // A message shown in the window without stopping the cycle (nobody may
    // be there to close a box). UTF-8.
    virtual void note(std::string_view text) { (void)text; }
    // What keeps a pre-sale from printing, in the window's status line and
    // the tray icon until it clears (an empty text: nothing any more).
    virtual void blocked(std::string_view text) { (void)text; }
    // The stage of the cycle while a pre-sale prints ("IMPRIMIENDO ...");
    // empty when the cycle is back to waiting.
    virtual void stage(std::string_view text) { (void)text; }
};

// The error numbers of the engine's own refusals in SYS_ERR, apart from
// the table engine's (1 to 9) and the run time's.
inline constexpr long kErrUnknownPrinter = 1701;
inline constexpr long kErrNoConfiguration = 1702;
inline constexpr long kErrTrigger = 1703;
inline constexpr long kErrWriteBack = 1704;
inline constexpr long kErrLineExpression = 1705;
inline constexpr long kErrNotPending = 1706;
inline constexpr long kErrPrinter = 1707;
inline constexpr long kErrPresaleZero = 1708;
inline constexpr long kErrUnknownState = 1709;
// A step after a printed document (drawer, insurer document, pharmacy
// copies) refused by the printer: the document stays printed.
inline constexpr long kErrAfterClose = 1709;
// An insurer plan the pre-sale names that TABLAM does not hold.
inline constexpr long kErrPlanNotFound = 1710;
// A fault that repeated at every tick (logged once when it started) ended.
inline constexpr long kErrFaultEnded = 1711;
// A printed document whose voucher identity another voucher holds: not
// re-keyed, so that two documents never merge.
inline constexpr long kErrIdentityHeld = 1712;

}  // namespace korvex::engine
