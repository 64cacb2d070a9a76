#pragma once
// Dispatch by printer code: the print procedure of each model, chosen by
// the trimmed `sigla` compared exactly (letter case included). Until a
// model's procedures are built its code is not in the table, and the
// engine refuses it at start.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/ports.h"
#include "engine/core/presale.h"
#include "engine/core/settings.h"

namespace korvex::engine {

// What a print procedure works with. It leaves `result` as the dispatcher
// reset it unless the printer accepted the closing command and returned a
// number above 0; the engine runs the write-back after it returns.
struct PrintContext {
    const EngineSettings& settings;
    const LoadedPresale& presale;
    PrintResult& result;
    EngineUi& ui;
    shell::ErrorLog& log;
    // Erases the trigger before anything is sent. False when it could not
    // be removed (already told and logged): the procedure must not print,
    // or the next tick would find the same trigger.
    std::function<bool()> eraseTrigger;
    // A site buyer line (1 to 8) evaluated over this pre-sale when it is
    // asked for, so that a procedure sees the values of the pre-sale being
    // printed; nullopt when its expression was refused (already logged).
    std::function<std::optional<std::string>(int)> siteLine;
};

class PrintProcedure {
  public:
    virtual ~PrintProcedure() = default;
    virtual void print(PrintContext& ctx) = 0;
};

class Dispatcher {
  public:
    using Factory = std::function<std::unique_ptr<PrintProcedure>()>;
    // The codes whose procedures exist.
    static Dispatcher standard();

    void add(std::string code, Factory f) { table_[std::move(code)] = std::move(f); }
    bool knows(std::string_view code) const { return table_.count(std::string(code)) > 0; }
    // Null for an unknown code.
    std::unique_ptr<PrintProcedure> procedureFor(std::string_view code) const;

  private:
    std::map<std::string, Factory> table_;
};

inline constexpr std::string_view kMatriz = "MATRIZ";

// `factura_matriz`: a site without a fiscal printer closes the pre-sale as
// a class-B ticket at "B00" + puntov under its own number, printing nothing.
class MatrizClose : public PrintProcedure {
  public:
    void print(PrintContext& ctx) override;
};

}  // namespace korvex::engine
