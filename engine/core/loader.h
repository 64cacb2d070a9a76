#pragma once
// Loading a pending pre-sale: the DIARIO header under the search dates, its
// MOVIM lines into the work table MIMOVIM4, seller, typed cash buyer,
// customer, insurer and co-insurer with their plans, and the card.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/ports.h"
#include "engine/core/presale.h"
#include "engine/core/settings.h"
#include "platform/os/paths.h"

namespace korvex::engine {

class PresaleLoader {
  public:
    PresaleLoader(const os::PathMapper& mapper, const EngineSettings& settings, EngineUi& ui,
                  shell::ErrorLog& log);

    // `preventa`: the header of pre-sale `number` at the pre-sale point,
    // sought under each of `dates` (yyyymmdd) in turn. A fresh loaded
    // pre-sale holding the header's values, or nullopt when none of the
    // dates has it. Throws when DIARIO cannot be read.
    std::optional<LoadedPresale> findHeader(std::int64_t number,
                                            const std::vector<std::string>& dates);

    // `visualiza`: everything else, in the legacy order. Any fault is
    // thrown, not logged: a pre-sale loaded without its insurer rows, card
    // or customer would print short and leave those rows pending under no
    // voucher. `eraseTrigger` runs, after every step passed, when the header
    // is not found again under the lines' date (the printing goes on).
    void loadRest(LoadedPresale& p, const std::function<void()>& eraseTrigger);

    // The SYS_ERR procedure of the step whose fault loadRest threw; null
    // when it was the lines'.
    const char* faultedStep() const { return faultedStep_; }

    // The lines alone (`bus_selmov`): MIMOVIM4 emptied and refilled.
    void loadLines(LoadedPresale& p);

  private:
    template <class F>
    void step(const char* name, F&& f);
    void leovendedor(LoadedPresale& p);
    bool leodiario(LoadedPresale& p);
    void leodiadatos(LoadedPresale& p);
    void veocliente(LoadedPresale& p);
    void veomutual(LoadedPresale& p);
    struct Insurer {
        std::string* nommut;
        std::string* forma1;  // null: not wanted
        std::string* vist;
        table::Decimal* porc;
        int* placopi;  // null: left alone
    };
    // MUTUAL and the plan row; false (and the message) when the insurer is
    // not in MUTUAL. A plan TABLAM does not hold is logged, naming pre-sale
    // `number`.
    bool insurerOf(const std::string& cdmu, const std::string& plan, Insurer into,
                   std::int64_t number);
    void veotarjetas(LoadedPresale& p);

    const os::PathMapper& mapper_;
    const EngineSettings& settings_;
    EngineUi& ui_;
    shell::ErrorLog& log_;
    const char* faultedStep_ = nullptr;
};

// Creates MIMOVIM4 in the engine folder, replacing the previous run's.
void createWorkTable(const os::PathMapper& mapper);

// The numeric value of a text as the legacy VAL() reads it: leading blanks,
// a sign, digits and one point; anything after is ignored; no number is 0.
table::Decimal leadingNumber(std::string_view text);

}  // namespace korvex::engine
