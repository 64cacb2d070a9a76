#pragma once
// The Epson printer codes as the dispatch sees them: a print procedure that
// erases the trigger, reads the pre-sale's lines from MIMOVIM4, chooses the
// profile for the code and the pre-sale, prints, and leaves the print result
// for the write-back.
#include <string>

#include "engine/core/dispatch.h"
#include "engine/print/runner.h"

namespace korvex::engine::print {

// The seam the dispatch calls for an Epson code: the outcome, with the
// print result set only when the document was printed. nullopt for a code
// that is not an Epson one (nothing is sent).
std::optional<PrintOutcome> printEpson(std::string_view sigla, const Sale& sale,
                                       const extlib::PrinterLoader& loader, EngineUi& ui,
                                       shell::ErrorLog& log, PrintResult& result,
                                       const RunHooks& hooks = {});

class EpsonProcedure : public PrintProcedure {
  public:
    EpsonProcedure(std::string code, const os::PathMapper& mapper, extlib::PrinterLoader loader,
                   SiteLines siteLines)
        : code_(std::move(code)),
          mapper_(mapper),
          loader_(std::move(loader)),
          siteLines_(std::move(siteLines)) {}
    void print(PrintContext& ctx) override;
    const PrintOutcome& outcome() const { return outcome_; }

  private:
    std::string code_;
    const os::PathMapper& mapper_;
    extlib::PrinterLoader loader_;
    SiteLines siteLines_;
    PrintOutcome outcome_ = PrintOutcome::of(PrintOutcome::State::NotPrinted);
};

// Adds the four Epson codes to a dispatcher.
void addEpsonProcedures(Dispatcher& d, const os::PathMapper& mapper,
                        const extlib::PrinterLoader& loader, const SiteLines& siteLines);

}  // namespace korvex::engine::print
