/*
 * Turns a trigger naming a pre-sale into a closed fiscal document, one timer tick at a time.
 * start() reads the settings, shift and site lines and decides whether ticking may begin. tick()
 * then reads the trigger, and serve() finds and loads the pre-sale, runs the procedure of the
 * configured printer code and writes the outcome back. These steps share loaded_ and result_,
 * which describe the pre-sale loaded last. Conditions that last over many ticks pass through
 * block() and unblock(), so that they are logged when they begin and end and not on every tick.
 */
#include "engine/core/engine.h"

#include <filesystem>

#include "accounts/core/shift.h"
#include "engine/core/data_tables.h"
#include "engine/core/engine_tables.h"
#include "engine/core/loader.h"
#include "engine/core/trigger.h"
#include "fiscal/command_text.h"
#include "invoicing/core/rekey.h"
#include "invoicing/core/tables.h"
#include "invoicing/core/unknown_documents.h"
#include "platform/os/clock.h"
#include "platform/table/operator_text.h"
#include "platform/table/table.h"

namespace korvex::engine {

namespace {

// The two texts differ only in their last tag: this one is for a trigger whose pre-sale was not
// found, the next for a header that the write-back could not find.
constexpr std::string_view kNotFoundPreventa =
    "NO SE ENCONTRO COMPROBANTE (DIARIO.DBF-<preventa>))";
constexpr std::string_view kNotFoundGradiario =
    "NO SE ENCONTRO COMPROBANTE (DIARIO.DBF-<Gradiario>)";

// Looks at the text as stored and not at a parsed number, so an empty field, a space, "12" and
// "-1" are all refused.
bool oneDigit(const std::string& text) {
    return text.size() == 1 && text[0] >= '0' && text[0] <= '9';
}

}  // namespace

// The mapper, the window and the log are kept by reference and must outlive the engine.
Engine::Engine(const os::PathMapper& mapper, EngineUi& ui, shell::ErrorLog& log,
               Dispatcher dispatcher, table::LockWait lockWait)
    : mapper_(mapper),
      ui_(ui),
      log_(log),
      dispatcher_(std::move(dispatcher)),
      lockWait_(std::move(lockWait)) {
    // Blank lines compile to an empty expression, so if the site table cannot be opened each line
    // still evaluates to "" and is not refused.
    lines_.fill(std::string(25, ' '));
}

// The place and the raw exception text form the key, so the same failure on each tick counts as
// one condition. With triggerNumber_ at 152 the operator sees "PREVENTA 152 SIN IMPRIMIR: ...",
// and with -1, when no trigger has been read, "MOTOR DETENIDO: ...".
void Engine::fault(std::string_view where, const std::exception& e) {
    std::string shown = triggerNumber_ >= 0
                            ? "PREVENTA " + std::to_string(triggerNumber_) + " SIN IMPRIMIR: "
                            : "MOTOR DETENIDO: ";
    // The lambda holds `e` by reference, which is valid because block() calls it before returning
    // or not at all.
    block(std::string(where) + '\n' + e.what(), shown + table::operatorText(e),
          [&] { logFault(log_, where, e); });
}

// One condition is held at a time. A repeated key returns at once and leaves the first text shown;
// a new key ends the old condition and then starts its own.
void Engine::block(const std::string& key, const std::string& shown,
                   const std::function<void()>& logStart) {
    if (key == lastFault_)
        return;
    // Must come before the assignments below, since it logs the old blockedText_ and then clears
    // both fields.
    unblock();
    lastFault_ = key;
    blockedText_ = shown;
    logStart();
    ui_.blocked(shown);
}

// Does nothing when no condition is held, so tick() can call it on each quiet tick without adding
// log rows.
void Engine::unblock() {
    if (lastFault_.empty())
        return;
    // Logged before the fields are cleared, because the row quotes the text that was shown.
    log_.log("rudizadacalT.buscar_file", kErrFaultEnded, "RESUELTO: " + blockedText_);
    lastFault_.clear();
    blockedText_.clear();
    ui_.blocked("");
}

// The default of `at` is taken where refuse() is called, so the log row points at the caller and
// not at this function.
void Engine::refuse(long number, std::string_view where, const std::string& text,
                    std::source_location at) {
    ui_.tell(text);
    log_.log(where, number, text, at);
}

// A failure with the work table, the shift or the site lines is logged and the start goes on.
// Missing settings, a bad digit, an unknown printer code or no interval return with `ticking`
// false. settings_ can already be filled by then, and tick() tests only settings_, so the caller
// has to go by `ticking`.
StartResult Engine::start() {
    StartResult r;
    // The first value of the carried date; serve() replaces it with the date of each pre-sale it
    // loads.
    searchDate_ = os::clock().now().yyyymmdd();
    try {
        createWorkTable(mapper_);
    } catch (const std::exception& e) {
        logFault(log_, "rudizadacalT.cremovim", e);
    }
    try {
        settings_ = readSettings(mapper_);
    } catch (const std::exception& e) {
        logFault(log_, "rudizadacalT.leoconffis", e);
        ui_.tell("NO SE PUDO LEER LA CONFIGURACION DEL IMPRESOR FISCAL (conffis): " +
                 table::operatorText(e));
        return r;
    }
    if (!settings_) {
        refuse(kErrNoConfiguration, "rudizadacalT.leoconffis",
               "NO HAY IMPRESOR FISCAL MARCADO CON X EN conffis: el motor no se inicia");
        return r;
    }
    // The data folder is known only once the settings are read, so the faults logged above this
    // point go out without it.
    log_.useDataFolder(settings_->rdbf);
    // A blank digit reads as 0 and would put every sale at point "B000".
    if (!oneDigit(settings_->puntovText)) {
        refuse(kErrNoConfiguration, "rudizadacalT.leoconffis",
               "conffis CON PUNTO DE VENTA (puntov) \"" + settings_->puntovText +
                   "\" INVALIDO, DEBE SER UN DIGITO DE 0 A 9: el motor no se inicia");
        return r;
    }
    if (!oneDigit(settings_->pprevtaText)) {
        refuse(kErrNoConfiguration, "rudizadacalT.leoconffis",
               "conffis CON PUNTO DE PREVENTA (pprevta) \"" + settings_->pprevtaText +
                   "\" INVALIDO, DEBE SER UN NUMERO DE 0 A 9: el motor no se inicia");
        return r;
    }

    try {
        // If this throws, shift_ keeps its earlier contents, which are empty strings on a first
        // start.
        accounts::Shift s =
            accounts::leoturnos(mapper_.mapFile(settings_->dataTable("TURNOS"), ".dbf"));
        shift_.turfec = s.turfec;
        shift_.turope = s.turope;
    } catch (const std::exception& e) {
        logFault(log_, "rudizadacalT.leoturnos", e);
    }

    try {
        // Fields LINE1 to LINE8 go to indexes 0 to 7. A table without rows gives eight empty
        // texts, while a fault halfway keeps the lines already read and leaves the others as they
        // were.
        table::Table t = table::Table::open(mapper_.mapFile(kSiteLines, ".dbf"));
        if (t.first())
            for (int i = 0; i < 8; ++i)
                lines_[static_cast<std::size_t>(i)] = t.getString("LINE" + std::to_string(i + 1));
        else
            lines_.fill(std::string());
        // Expressions that would be refused at printing are told now, once.
        for (int n : {2, 5, 7, 8}) {
            std::string why;
            // Compiling finds errors of syntax, and evaluating with knownName also finds names
            // that do not exist, before any pre-sale is loaded. A refused line is logged and does
            // not stop the start.
            auto e = LineExpression::compile(lines_[static_cast<std::size_t>(n - 1)], &why);
            if (e && e->evaluate(knownName, &why))
                continue;
            log_.log("rudizadacalT.leolineaf", kErrLineExpression,
                     "lineaSf line" + std::to_string(n) + " refused: " + why);
        }
    } catch (const std::exception& e) {
        logFault(log_, "rudizadacalT.leolineaf", e);
    }

    // Checked here so that serve() can count on procedureFor() finding a procedure for this code.
    if (!dispatcher_.knows(settings_->sigla)) {
        refuse(kErrUnknownPrinter, "rudizadacalT.facturar",
               "CODIGO DE IMPRESOR FISCAL DESCONOCIDO (conffis sigla \"" + settings_->sigla +
                   "\"): el motor no se inicia");
        return r;
    }
    if (settings_->tiempo <= 0) {
        refuse(kErrNoConfiguration, "rudizadacalT.leoconffis",
               "conffis SIN TIEMPO DE LLAMADAS: el motor no se inicia");
        return r;
    }
    // Left until the refusals are past, so the note about the folder appears only for an engine
    // that will tick.
    checkTriggerFolder();
    r.ticking = true;
    r.interval = settings_->tiempo;
    return r;
}

// A path that cannot be mapped and a folder that is not there end in the same note, because the
// exception is turned into an error code.
void Engine::checkTriggerFolder() {
    std::error_code ec;
    std::filesystem::path folder;
    try {
        folder = mapper_.map(settings_->rutfiscal);
    } catch (const std::exception&) {
        ec = std::make_error_code(std::errc::invalid_argument);
    }
    // This overload reports through `ec` and does not throw, so a share that cannot be reached
    // does not stop the start.
    if (!ec && std::filesystem::is_directory(folder, ec))
        return;
    // The engine still starts: the folder may be a share not mounted yet.
    std::string text = "NO EXISTE LA CARPETA DE DISPARO " + settings_->rutfiscal +
                       " (conffis rutafiscal): no se imprimira nada hasta que exista";
    // The mapped path goes only to the log, and only when the mapping worked; the operator sees
    // the path as configured.
    log_.log("rudizadacalT.leoconffis", kErrTrigger,
             text + (folder.empty() ? std::string() : " [" + folder.string() + "]"));
    ui_.note(text);
}

// `n` counts from 1. A number out of range or missing settings give nullopt without a log row; a
// refused expression gives nullopt with one.
std::optional<std::string> Engine::siteLine(int n) {
    if (n < 1 || n > 8 || !settings_)
        return std::nullopt;
    std::string why;
    // Compiled and evaluated anew on each call, so the names take their values from loaded_ as it
    // stands at that moment.
    auto v = evaluateLine(
        lines_[static_cast<std::size_t>(n - 1)],
        [&](std::string_view name) { return namedValue(loaded_, *settings_, name); }, &why);
    if (!v)
        log_.log("rudizadacalT.lineaSf", kErrLineExpression,
                 "lineaSf line" + std::to_string(n) + " refused: " + why);
    return v;
}

// Waits, reports or serves according to what the trigger reading gives. Only a trigger of kind
// Named reaches serve(); the other kinds return from the switch.
TickResult Engine::tick() {
    if (!settings_)
        return TickResult::NoTrigger;
    std::string path;
    TriggerRead tr;
    try {
        path = mapper_.map(settings_->lcinfile()).string();
        tr = readTrigger(path);
    } catch (const std::exception& e) {
        fault("rudizadacalT.buscar_file", e);
        return TickResult::Faulted;
    }
    // The wait for an empty trigger must be one unbroken run, so a reading of another kind starts
    // it afresh.
    if (tr.kind != TriggerRead::Kind::BeingWritten)
        emptySince_.reset();
    switch (tr.kind) {
        case TriggerRead::Kind::Absent:
            // With no trigger there is no pre-sale to name in a later fault, and nothing is left
            // for a shown condition to hold back.
            triggerNumber_ = -1;
            unblock();
            return TickResult::NoTrigger;
        case TriggerRead::Kind::BeingWritten: {
            // Left while the counter may still be writing it; one that
            // stays empty names no pre-sale (an empty first line).
            std::uint32_t now = os::clock().tickMs();
            if (!emptySince_)
                emptySince_ = now;
            // The unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x10
            // it gives 32 ms.
            if (now - *emptySince_ < kEmptyTriggerWaitMs)
                return TickResult::Waiting;
            // If the trigger cannot be erased, the next notice comes only after another full wait.
            emptySince_.reset();
            return emptyTrigger(path);
        }
        case TriggerRead::Kind::Unreadable:
            // Passed through fault(), so a trigger that stays unreadable for many ticks with the
            // same error gives one log row.
            fault("rudizadacalT.buscar_file",
                  std::runtime_error(settings_->lcinfile() + ": " + tr.error));
            return TickResult::Waiting;
        case TriggerRead::Kind::NotRegular:
            // Never opened for reading: a pipe would hold the engine.
            fault("rudizadacalT.buscar_file",
                  std::runtime_error(settings_->lcinfile() + " NO ES UN ARCHIVO COMUN (" +
                                     tr.error + "): se deja donde esta"));
            return TickResult::Waiting;
        case TriggerRead::Kind::Named:
            break;
    }
    // This 0 is only for the texts shown; serve() still receives the empty optional and does not
    // search for a pre-sale 0.
    triggerNumber_ = tr.number.value_or(0);
    // Cleared for each trigger served; eraseTrigger() sets it when the erasing fails, and the end
    // of this tick then leaves the condition shown.
    keepBlocked_ = false;
    TickResult r;
    try {
        r = serve(path, tr.number);
    } catch (const std::exception& e) {
        // Takes what serve() does not catch itself, such as an exception from the header search or
        // from stillPending().
        fault("rudizadacalT.actualizar", e);
        return TickResult::Faulted;
    }
    // A condition that repeats every tick stays shown and is not logged again.
    if (!keepBlocked_ && r != TickResult::Faulted && r != TickResult::PortNotOpen)
        unblock();
    return r;
}

// Called when the wait for an empty trigger has run out. The result is NotFound even when the
// erasing fails; tick() returns it directly, past its closing unblock(), so that fault stays
// shown.
TickResult Engine::emptyTrigger(const std::string& path) {
    ui_.tell(kNotFoundPreventa);
    log_.log("rudizadacalT.buscar_file", kErrTrigger,
             settings_->lcinfile() + " vacio durante " +
                 std::to_string(kEmptyTriggerWaitMs / 1000) +
                 " s: no nombra ninguna preventa (preventa 0), se borra");
    std::string why;
    if (eraseTriggerIfEmpty(path, &why) == EraseOutcome::Failed)
        fault("rudizadacalT.buscar_file",
              std::runtime_error("NO SE PUDO BORRAR " + settings_->lcinfile() + " (" + why + ")"));
    return TickResult::NotFound;
}

// Only Failed counts as a failure; each other outcome returns true and lets the caller go on. The
// print procedure gets this through PrintContext and must have true before it sends anything.
bool Engine::eraseTrigger(const std::string& path, std::optional<std::int64_t> number) {
    std::string why;
    EraseOutcome o = eraseTriggerIfNames(path, number, &why);
    if (o != EraseOutcome::Failed)
        return true;
    // Told once: the trigger stays, and every tick would bring the box back.
    std::string text = "NO SE PUDO BORRAR " + settings_->lcinfile() + " (" + why +
                       "): el comprobante no se imprime";
    // Without this, tick() would end the condition on the same tick, and the next failed erase
    // would tell and log it again.
    keepBlocked_ = true;
    // The key includes the reason, so a failure with a different cause is told as a new condition.
    block("erase\n" + text,
          "PREVENTA " + std::to_string(number.value_or(0)) + " SIN IMPRIMIR: " + text,
          [&] { refuse(kErrTrigger, "rudizadacalT.buscar_file", text); });
    return false;
}

// Takes one named trigger from search to write-back. The order matters: the pre-sale is checked as
// still pending and free of an unsettled document before the procedure runs, and the write-back
// follows only a close that set grabosn.
TickResult Engine::serve(const std::string& path, std::optional<std::int64_t> number) {
    PresaleLoader loader(mapper_, *settings_, ui_, log_);
    // Today first: an engine left running past midnight must find the new
    // day's pre-sales; then the date carried from the last pre-sale's lines.
    std::vector<std::string> dates{os::clock().now().yyyymmdd()};
    if (searchDate_ != dates.front())
        dates.push_back(searchDate_);
    // A trigger without a number skips the search and ends in the same way as a pre-sale that is
    // not there.
    std::optional<LoadedPresale> header;
    if (number)
        header = loader.findHeader(*number, dates);
    if (!header) {
        ui_.tell(kNotFoundPreventa);
        // The result is not needed here, since nothing will be printed; a failed erase is already
        // shown by eraseTrigger().
        eraseTrigger(path, number);
        return TickResult::NotFound;
    }
    loaded_ = std::move(*header);
    // Reset before the loading too, so that a fault there does not leave the previous document's
    // number in result().
    result_ = PrintResult{};
    try {
        loader.loadRest(loaded_, [&] { eraseTrigger(path, number); });
    } catch (const std::exception& e) {
        // The loader may name the step that failed, which makes the log row more exact; without a
        // name the general one is used.
        const char* step = loader.faultedStep();
        fault(step ? step : "rudizadacalT.actualizar", e);
        return TickResult::Faulted;
    }
    // Moved only after a complete load, so a failed one leaves the search dates as they were.
    searchDate_ = loaded_.fef;

    // `facturar`
    result_ = PrintResult{};
    auto procedure = dispatcher_.procedureFor(settings_->sigla);
    if (!procedure)
        return TickResult::NotClosed;  // refused at start; kept for safety of a changed table
    // The header row is read again just before printing, because it may have changed since the
    // trigger was matched to it.
    if (!stillPending(loaded_)) {
        refuse(kErrNotPending, "rudizadacalT.facturar",
               "EL COMPROBANTE " + loaded_.wdiaptem + "-" + std::to_string(loaded_.wdianro) +
                   " YA NO ESTA PENDIENTE: no se imprime");
        eraseTrigger(path, number);
        return TickResult::NotClosed;
    }
    // A close sent earlier whose answer was lost: the printer may hold the
    // document, so it is not printed again until korvex settles it.
    if (std::optional<invoicing::UnknownDocument> held =
            invoicing::findUnknown(voucherFolder(), loaded_.rows.headerDate, loadedPresale().id)) {
        // The number tells a document that was printed but whose identity is held from one whose
        // outcome is unknown. Both erase the trigger and print nothing.
        refuse(held->printedButHeld() ? kErrIdentityHeld : kErrUnknownState,
               "rudizadacalT.facturar", invoicing::recordedNotice(*held));
        eraseTrigger(path, number);
        return TickResult::Unsettled;
    }
    // The lambdas refer to `path`, `number` and this engine, so the context must not be kept after
    // serve() returns.
    PrintContext ctx{*settings_,
                     loaded_,
                     result_,
                     ui_,
                     log_,
                     [&] { return eraseTrigger(path, number); },
                     [this](int n) { return siteLine(n); }};
    ui_.stage("IMPRIMIENDO PREVENTA " + loaded_.wdiaptem + "-" + std::to_string(loaded_.wdianro) +
              "...");
    // The destructor clears the stage text on each way out from here, including an exception from
    // the procedure, and only after the write-back.
    struct StageEnd {
        EngineUi& ui;
        ~StageEnd() { ui.stage(""); }
    } stageEnd{ui_};
    procedure->print(ctx);
    if (!result_.portNotOpen.empty()) {
        // Nothing was sent: the trigger stays, and the next ticks try again.
        std::string shown = "PREVENTA " + loaded_.wdiaptem + "-" + std::to_string(loaded_.wdianro) +
                            " PENDIENTE: " + result_.portNotOpen;
        // The key holds only the port's message, so a port that stays closed is one condition over
        // many ticks. PortNotOpen also keeps tick() from ending it.
        block("port\n" + result_.portNotOpen, shown, [&] {
            log_.log("rudizadacalT.facturar", kErrPrinter,
                     shown + " (se reintenta en cada llamada)");
        });
        return TickResult::PortNotOpen;
    }
    // Comes before the grabosn test, because a close with a lost answer may leave grabosn false
    // and would otherwise return unrecorded.
    if (result_.unknown)
        recordUnknown(*result_.unknown);
    if (!result_.grabosn)
        return TickResult::NotClosed;
    WriteBackReport report = writeBack(mapper_, *settings_, loaded_, result_, lockWait_);
    afterWriteBack(report);
    // Only a held identity changes the result; rows that could not be updated are told by
    // afterWriteBack() and still give Closed.
    return report.heldBy.empty() ? TickResult::Closed : TickResult::NotRecorded;
}

static_assert(kErrIdentityHeld == invoicing::kIdentityHeldError,
              "both programs log a held identity under one number");

bool Engine::stillPending(const LoadedPresale& p) {
    table::Table t = openDataTable(mapper_, *settings_, invoicing::tables::diario());
    // Record numbers start at 1, so 0 means no row, and a number past the end would make goTo()
    // leave the table.
    if (p.rows.header == 0 || p.rows.header > t.recCount())
        return false;
    t.goTo(p.rows.header);
    // The position alone proves nothing: the row must still carry the pre-sale's type, point and
    // number, which change when it becomes a fiscal voucher.
    return !t.isDeleted() && t.getString("DIATIP") == kPresaleType &&
           t.getString("DIAPTEM") == p.wdiaptem && t.getDecimal("DIANRO").toInt64() == p.wdianro;
}

invoicing::VoucherFolder Engine::voucherFolder() const {
    return invoicing::VoucherFolder{&mapper_, settings_->rdbf};
}

// Uses the date of the header row, the same one serve() passes to findUnknown(), so that a record
// written now is found by the next trigger.
invoicing::Presale Engine::loadedPresale() const {
    return invoicing::Presale{
        loaded_.rows.headerDate,
        invoicing::VoucherId{std::string(kPresaleType), loaded_.wdiaptem, loaded_.wdianro},
        {}};
}

// Builds the part common to both kinds of record; recordPrinted() adds the printed point and
// number, which an attempt with a lost answer does not have.
invoicing::UnknownDocument Engine::attemptRecord(const SentClose& close) const {
    invoicing::UnknownDocument d;
    d.presale = loadedPresale();
    d.printer = fiscal::trimmed(settings_->sigla);
    d.letter = close.letter;
    d.kind = close.kind;
    // Read once, so that the date and the time belong to the same moment even at midnight.
    const os::DateTime now = os::clock().now();
    d.sentDate = now.yyyymmdd();
    d.sentTime = now.hhmmss();
    d.program = std::string(invoicing::kProgramEngine);
    d.words = close.words;
    return d;
}

// A failure is told and logged but not thrown, so serve() still goes on to its grabosn test.
void Engine::recordUnknown(const SentClose& close) {
    try {
        invoicing::recordUnknown(voucherFolder(), attemptRecord(close), lockWait_);
    } catch (const std::exception& e) {
        // Without the record the next trigger would print it again: say so.
        refuse(kErrUnknownState, "rudizadacalT.facturar",
               "EL COMPROBANTE " + std::to_string(loaded_.wdianro) +
                   " QUEDO EN ESTADO DESCONOCIDO Y NO SE PUDO REGISTRAR (" +
                   table::operatorText(e) +
                   "): VERIFIQUE EN LA IMPRESORA ANTES DE VOLVER A IMPRIMIRLO");
    }
}

// The letter is the first character of the point, so "B003" gives 'B' and an empty point gives a
// space. There are no printer words to keep, as the outcome is known.
void Engine::recordPrinted() {
    const char letter = result_.ptemi.empty() ? ' ' : result_.ptemi[0];
    invoicing::UnknownDocument d = attemptRecord(SentClose{result_.kind, letter, {}});
    d.printedPoint = result_.ptemi;
    d.printedNumber = result_.nro;
    try {
        invoicing::recordUnknown(voucherFolder(), d, lockWait_);
    } catch (const std::exception& e) {
        refuse(kErrIdentityHeld, "rudizadacalT.grabar",
               "EL COMPROBANTE IMPRESO (" + std::string(1, letter) + " " +
                   std::to_string(result_.nro) + ") DE LA PREVENTA " +
                   std::to_string(loaded_.wdianro) + " NO SE PUDO REGISTRAR (" +
                   table::operatorText(e) + "): NO LO VUELVA A IMPRIMIR");
    }
}

// Reports what the write-back left undone. An empty `kind` means that no document was printed, as
// with MatrizClose, which does not set it, and so there is nothing to guard against a second
// printing.
void Engine::afterWriteBack(const WriteBackReport& report) {
    // A printed document whose header kept the pre-sale's identity: the next
    // trigger, or korvex, would print it again without the record.
    if (!report.headerRekeyed && report.headerFound && !result_.kind.empty())
        recordPrinted();
    // A held identity returns here, so the lists of missing header and remaining rows below are
    // not told as well.
    if (!report.heldBy.empty()) {
        const char letter = result_.ptemi.empty() ? ' ' : result_.ptemi[0];
        std::string text = invoicing::identityHeldNotice(
            letter, result_.nro,
            invoicing::VoucherId{std::string(kFiscalType), result_.ptemi, result_.nro});
        ui_.tell(text);
        log_.log("rudizadacalT.grabar", kErrIdentityHeld,
                 text + " (preventa " + loaded_.wdiaptem + "-" + std::to_string(loaded_.wdianro) +
                     " pendiente)");
        return;
    }
    // Does not return: other updates may also have been left over, and they are reported after
    // this.
    if (!report.headerFound) {
        ui_.tell(kNotFoundGradiario);
        log_.log("rudizadacalT.gradiario", kErrWriteBack,
                 std::string(kNotFoundGradiario) + " " + loaded_.wdiaptem + " " +
                     std::to_string(loaded_.wdianro));
    }
    if (report.left.empty())
        return;
    std::string fiscal = result_.ptemi + "-" + std::to_string(result_.nro);
    std::string text = "EL COMPROBANTE FISCAL " + fiscal + " (preventa " + loaded_.wdiaptem + "-" +
                       std::to_string(loaded_.wdianro) + ") NO SE PUDO ACTUALIZAR COMPLETO. Falta:";
    // Each leftover gets its own log row, while the operator gets all of them in a single message.
    for (const std::string& l : report.left) {
        text += "\n" + l;
        log_.log("rudizadacalT.grabar", kErrWriteBack, fiscal + " " + l);
    }
    ui_.tell(text);
}

}  // namespace korvex::engine
