/*
 * Runs the two price imports that update STOCK, one from MANUAL.DAT and one from perfu.txt, both
 * in the folder env.camino. Each run sets up the legacy environment first, because the table
 * search and the input path depend on it, then opens its tables and calls the core importer. The
 * importer reaches the operator through the hooks: the lock prompt, the progress screen and the
 * log of refused locks. Its report comes back to tellEnd, which shows how the run ended.
 */
#include "shell/forms/price_imports.h"

#include <QString>
#include <filesystem>
#include <optional>

#include "platform/forms/interaction.h"
#include "platform/os/clock.h"
#include "platform/os/codepage.h"
#include "platform/os/paths.h"
#include "platform/table/errors.h"
#include "platform/table/table.h"
#include "shell/core/error_log.h"
#include "shell/core/folders.h"
#include "shell/core/legacy_env.h"
#include "shell/core/price_import.h"
#include "shell/core/tables.h"
#include "shell/forms/error_log_handler.h"
#include "stock/core/tables.h"

namespace korvex::shell::forms {

namespace {

namespace fs = std::filesystem;
using korvex::forms::Answer;
using korvex::forms::Buttons;
using korvex::forms::Icon;
using korvex::forms::interaction;

QString q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Stored text is in code page 1252 and needs converting; q() is for text that is already UTF-8.
QString shown(const std::string& stored) {
    return QString::fromStdString(os::cp1252ToUtf8(stored));
}

// The standard prompt of a refused lock: Enter retries, Esc gives up (the
// record is skipped).
table::LockWait stockPrompt() {
    return table::LockWait::withPrompt([] {
        return interaction().message(
                   {korvex::forms::kMensajeDelSistema,
                    QStringLiteral(
                        "INTENTANDO GRABAR.....STOCK.DBF..<ENTER>=ReIntenta <ESC>=Sale "),
                    Icon::Warning, Buttons::RetryCancel, Answer::Retry}) == Answer::Retry;
    });
}

// For tables an import cannot do without: a miss ends it as a TableError. Optional tables go to
// findTable directly.
fs::path requireTable(std::string_view name, const LegacyEnvironment& env) {
    std::optional<fs::path> file = findTable(name, env.tableFolders(), os::paths());
    if (!file)
        throw table::TableError(table::ErrorCode::NotFound,
                                std::string(name) + " is in none of the import's folders");
    return *file;
}

// The screen of one import: the title, "ESPERE", and the two panels, each
// with its counter and the line of the last row it showed.
class ImportScreen {
  public:
    ImportScreen(std::string_view title, long records)
        : window_(interaction().progress(q(title))), records_(records) {}
    // Each step replaces the line of one panel and leaves the other's last line standing; a step
    // for neither moves only the record number. The whole text is rebuilt every time.
    void step(const ImportStep& s) {
        if (s.panel == Panel::Additions)
            additions_ = shown(s.line);
        else if (s.panel == Panel::Updates)
            updates_ = shown(s.line);
        const QString text = q(kWaitText) + QStringLiteral("\n\n") + q(kAdditionsPanel) +
                             QStringLiteral("\n") + additions_ + QStringLiteral("\n\n") +
                             q(kUpdatesPanel) + QStringLiteral("\n") + updates_ +
                             QStringLiteral("\n\nRegistro ") + QString::number(s.record);
        window_->update(text, s.record, records_);
    }

  private:
    std::unique_ptr<korvex::forms::ProgressWindow> window_;
    long records_;
    QString additions_, updates_;
};

// Rounds up so that a short last block counts: 250 bytes in blocks of 100 give (250 + 99) / 100 =
// 3. length must be above 0. A file whose size cannot be read gives 0 instead of an error, and the
// import is still tried.
long blocksIn(const fs::path& file, std::size_t length) {
    std::error_code ec;
    auto size = fs::file_size(file, ec);
    return ec ? 0 : static_cast<long>((size + length - 1) / length);
}

// The step hook keeps a reference to screen, so the hooks must not outlive it; program is copied.
// The date is taken once, so an import that runs past midnight keeps the day it began.
ImportHooks hooksFor(const std::string& program, ImportScreen& screen) {
    ImportHooks hooks;
    hooks.wait = stockPrompt();
    hooks.today = os::clock().now().yyyymmdd();
    hooks.step = [&screen](const ImportStep& s) { screen.step(s); };
    // Other reasons are not logged here; tellEnd logs the summary when the report counts skipped
    // records.
    hooks.skipped = [program](long record, Skip reason, const std::string& detail) {
        // Each refused lock is a write left undone: one row of its own.
        if (reason == Skip::Locked)
            logSkippedWrite(program, static_cast<long>(table::ErrorCode::Locked),
                            "registro " + std::to_string(record) + ": " + detail);
    };
    return hooks;
}

// Of these ends only Done reaches the summary; the other three show their message and return.
void tellEnd(const std::string& program, const ImportReport& report) {
    switch (report.end) {
        case ImportEnd::CannotOpen:
            interaction().tell(q(kCannotOpen), korvex::forms::kMensajeDelSistema, Icon::Warning);
            return;
        case ImportEnd::Empty:
            interaction().tell(q(kCannotRead), korvex::forms::kMensajeDelSistema, Icon::Warning);
            return;
        case ImportEnd::NoMarkup:
            interaction().tell(q(kNoMarkup), korvex::forms::kMensajeDelSistema, Icon::Warning);
            return;
        case ImportEnd::Done:
            break;
    }
    const std::string summary = importSummary(report.counts);
    if (report.counts.skipped() > 0)
        logSkippedWrite(program, kOtherErrorNumber, "registros salteados: " + summary);
    interaction().tell(q(kImportEnd) + QStringLiteral("\n\n") + q(summary),
                       korvex::forms::kMensajeDelSistema);
}

LegacyEnvironment environment(const std::string& program) {
    LegacyEnvironment env =
        setenv(os::paths(), [](std::string_view text) { interaction().waitMessage(q(text)); });
    env.puntero = program;
    env.showDeleted = true;
    return env;
}

// The result follows the order of names, not that of the definitions, and a name without a
// definition adds nothing.
std::vector<table::IndexDef> stockIndexes(std::initializer_list<const char*> names) {
    std::vector<table::IndexDef> out;
    for (const char* n : names) {
        for (const table::IndexDef& d : stock::tables::stock().indexes) {
            if (d.name == n)
                out.push_back(d);
        }
    }
    return out;
}

}  // namespace

// STOCK is required, but LETRAS and STO2000 are not: without them the import runs with no letter
// rules and a default-constructed Sto2000.
void runDrugImport(const std::string& program) {
    LegacyEnvironment env = environment(program);
    table::Table stock =
        table::Table::open(requireTable("STOCK", env), stockIndexes({"STO1", "STO2", "STO3"}));
    std::vector<LetterRule> letras;
    if (auto f = findTable("LETRAS", env.tableFolders(), os::paths())) {
        table::Table t = table::Table::open(*f);
        letras = readLetras(t);
    }
    Sto2000 permits;
    if (auto f = findTable("STO2000", env.tableFolders(), os::paths())) {
        table::Table t = table::Table::open(*f);
        permits = readSto2000(t);
    }
    const fs::path file = os::paths().map(env.camino + "MANUAL.DAT");
    ImportReport report;
    {
        // The inner block destroys the screen, and its progress window with it, before tellEnd
        // shows the result.
        ImportScreen screen(kDrugImportTitle, blocksIn(file, kDrugRecordLength));
        report = importDrugFile(file, stock, letras, permits, hooksFor(program, screen));
    }
    tellEnd(program, report);
}

void runPerfumeryImport(const std::string& program) {
    LegacyEnvironment env = environment(program);
    std::optional<table::Decimal> markup;
    {
        // labor goes out of scope with this block, so this table object is gone before STOCK is
        // opened.
        table::Table labor = table::Table::open(requireTable("LABOR", env), stock::tables::labor());
        markup = perfumeryMarkup(labor);
    }
    // Tested before STOCK is opened, so without a usable markup no stock row is touched.
    if (!markup) {
        logSkippedWrite(program, kOtherErrorNumber, "LABOR DDS: porcenteje missing or not above 0");
        interaction().tell(q(kNoMarkup), korvex::forms::kMensajeDelSistema, Icon::Warning);
        return;
    }
    table::Table stock = table::Table::open(requireTable("STOCK", env),
                                            stockIndexes({"STO7", "STO1", "STO2", "STO3"}));
    const fs::path file = os::paths().map(env.camino + "perfu.txt");
    ImportReport report;
    {
        ImportScreen screen(kPerfumeryImportTitle, blocksIn(file, kPerfumeryRecordLength));
        report = importPerfumeryList(file, stock, markup, hooksFor(program, screen));
    }
    tellEnd(program, report);
}

}  // namespace korvex::shell::forms
