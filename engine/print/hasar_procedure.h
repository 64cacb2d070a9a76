#pragma once
// The Hasar printer codes as the dispatch sees them: the same steps as the
// Epson procedure (trigger erased, MIMOVIM4 read, the model's profile
// printed, the print result left for the write-back) through hasarlink7.
#include <string>

#include "engine/core/dispatch.h"
#include "engine/print/runner.h"

namespace korvex::engine::print {

// The seam the dispatch calls for a Hasar code: the outcome, with the
// print result set only when the document was printed. nullopt for a code
// that is not a Hasar one (nothing is sent).
std::optional<PrintOutcome> printHasar(std::string_view sigla, const Sale& sale,
                                       const extlib::PrinterLoader& loader, EngineUi& ui,
                                       shell::ErrorLog& log, PrintResult& result,
                                       const RunHooks& hooks = {});

class HasarProcedure : public PrintProcedure {
  public:
    HasarProcedure(std::string code, const os::PathMapper& mapper, extlib::PrinterLoader loader,
                   std::string siteLocality)
        : code_(std::move(code)),
          mapper_(mapper),
          loader_(std::move(loader)),
          siteLocality_(std::move(siteLocality)) {}
    void print(PrintContext& ctx) override;
    const PrintOutcome& outcome() const { return outcome_; }

  private:
    std::string code_;
    const os::PathMapper& mapper_;
    extlib::PrinterLoader loader_;
    std::string siteLocality_;
    PrintOutcome outcome_ = PrintOutcome::of(PrintOutcome::State::NotPrinted);
};

// Adds HAS615 and HAS715 to a dispatcher. `siteLocality` is one value for
// the whole run (invoicing::printing::siteLocality()).
void addHasarProcedures(Dispatcher& d, const os::PathMapper& mapper,
                        const extlib::PrinterLoader& loader, const std::string& siteLocality);

}  // namespace korvex::engine::print
