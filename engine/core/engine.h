#pragma once
// The engine's cycle without its window: the start (settings, work table,
// shift, site lines, the printer-code check) and one tick (trigger, loading,
// dispatch, write-back). The window drives it from its timer.
#include <array>
#include <functional>
#include <optional>
#include <source_location>
#include <string>

#include "engine/core/dispatch.h"
#include "engine/core/line_expression.h"
#include "engine/core/ports.h"
#include "engine/core/presale.h"
#include "engine/core/settings.h"
#include "engine/core/write_back.h"
#include "invoicing/core/unknown_documents.h"
#include "invoicing/core/voucher_rows.h"
#include "platform/os/paths.h"
#include "platform/table/lock_wait.h"

namespace korvex::engine {

struct ShiftInfo {
    std::string turfec;  // yyyymmdd
    std::string turope;
};

struct StartResult {
    // False: the timer must not start (no configuration, an unknown
    // printer code, no interval); the reason was told and logged.
    bool ticking = false;
    int interval = 0;
};

enum class TickResult {
    NoTrigger,
    Waiting,      // a trigger still being written, or one that cannot be read yet
    NotFound,     // the pre-sale named is not pending under the search dates
    Closed,       // printed (or closed without printer) and written back
    NotClosed,    // loaded, but the document was not closed: pre-sale still pending
    Faulted,      // a fault stopped the tick before printing; logged, trigger kept
    PortNotOpen,  // the port did not open: nothing sent, pre-sale pending, trigger kept
    NotRecorded,  // printed, but its identity is another voucher's: nothing re-keyed
    // A document of unknown state is recorded for the pre-sale: not printed,
    // told and logged, the trigger erased; korvex's pending form settles it.
    Unsettled,
};

class Engine {
  public:
    Engine(const os::PathMapper& mapper, EngineUi& ui, shell::ErrorLog& log,
           Dispatcher dispatcher = Dispatcher::standard(),
           table::LockWait lockWait = table::LockWait::bounded(20, std::chrono::milliseconds(250)));

    // The window's start steps, from the settings on.
    StartResult start();
    // One timer tick (`buscar_file`).
    TickResult tick();

    bool hasSettings() const { return settings_.has_value(); }
    const EngineSettings& settings() const { return *settings_; }
    const ShiftInfo& shift() const { return shift_; }
    const std::array<std::string, 8>& siteLines() const { return lines_; }
    // A site line's expression (1 to 8) evaluated over the loaded pre-sale;
    // a refused expression gives nullopt, logged.
    std::optional<std::string> siteLine(int n);
    const LoadedPresale& loaded() const { return loaded_; }
    const PrintResult& result() const { return result_; }
    const std::string& searchDate() const { return searchDate_; }
    void setLockWait(table::LockWait w) { lockWait_ = std::move(w); }

  private:
    TickResult serve(const std::string& triggerPath, std::optional<std::int64_t> number);
    bool eraseTrigger(const std::string& triggerPath, std::optional<std::int64_t> number);
    TickResult emptyTrigger(const std::string& triggerPath);
    void checkTriggerFolder();
    bool stillPending(const LoadedPresale& p);
    invoicing::VoucherFolder voucherFolder() const;
    invoicing::Presale loadedPresale() const;
    invoicing::UnknownDocument attemptRecord(const SentClose& close) const;
    void recordUnknown(const SentClose& close);
    // Records the printed document whose header did not take its identity.
    void recordPrinted();
    void afterWriteBack(const WriteBackReport& report);
    void fault(std::string_view where, const std::exception& e);
    // A condition that keeps the trigger's pre-sale from printing: shown
    // until it clears, logged once when it starts (`key` tells one from
    // another) and once when it ends.
    void block(const std::string& key, const std::string& shown,
               const std::function<void()>& logStart);
    void unblock();
    void refuse(long number, std::string_view where, const std::string& text,
                std::source_location at = std::source_location::current());

    const os::PathMapper& mapper_;
    EngineUi& ui_;
    shell::ErrorLog& log_;
    Dispatcher dispatcher_;
    table::LockWait lockWait_;
    std::optional<EngineSettings> settings_;
    ShiftInfo shift_;
    std::array<std::string, 8> lines_;
    LoadedPresale loaded_;
    PrintResult result_;
    std::string searchDate_;
    std::string lastFault_;  // the condition shown and logged at its start
    std::string blockedText_;
    bool keepBlocked_ = false;                 // this tick met the shown condition again
    std::int64_t triggerNumber_ = -1;          // the pre-sale the trigger names, -1 none read
    std::optional<std::uint32_t> emptySince_;  // tick counter when the trigger was first seen empty
};

}  // namespace korvex::engine
