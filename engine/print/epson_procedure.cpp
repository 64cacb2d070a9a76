/*
 * Connects the Epson codes of the dispatcher to the document runner. The dispatcher creates an
 * EpsonProcedure for a code, its print gathers the sale, and printEpson picks the profile, runs it
 * and copies the outcome into the print result.
 */
#include "engine/print/epson_procedure.h"

namespace korvex::engine::print {

std::optional<PrintOutcome> printEpson(std::string_view sigla, const Sale& sale,
                                       const extlib::PrinterLoader& loader, EngineUi& ui,
                                       shell::ErrorLog& log, PrintResult& result,
                                       const RunHooks& hooks) {
    const Profile* profile = profileFor(sigla, sale.presale);
    if (!profile)
        return std::nullopt;
    PrintOutcome o = runDocument(*profile, sale, loader, ui, log, hooks);
    result.kind = profile->name;
    if (o.rekey()) {
        result.grabosn = true;
        result.ptemi = o.point;
        result.nro = o.number;
    }
    // An empty point is stored as a blank, because the first character of an empty string is not
    // there to take.
    if (o.state == PrintOutcome::State::Unknown)
        result.unknown =
            SentClose{std::string(profile->name), o.point.empty() ? ' ' : o.point[0], o.words};
    return o;
}

void EpsonProcedure::print(PrintContext& ctx) {
    Sale sale{ctx.presale, readWorkLines(mapper_), ctx.settings.comn, ctx.settings.puntov,
              siteLines_};
    // Without a profile for the code, outcome_ keeps its initial NotPrinted.
    if (auto o = printEpson(code_, sale, loader_, ctx.ui, ctx.log, ctx.result,
                            RunHooks{ctx.eraseTrigger, &ctx.result.portNotOpen}))
        outcome_ = *o;
}

void addEpsonProcedures(Dispatcher& d, const os::PathMapper& mapper,
                        const extlib::PrinterLoader& loader, const SiteLines& siteLines) {
    // The factory holds the mapper by reference, so the mapper must outlive the dispatcher; the
    // loader and site lines are copied.
    for (std::string_view code : epsonCodes())
        d.add(std::string(code), [code, &mapper, loader, siteLines] {
            return std::make_unique<EpsonProcedure>(std::string(code), mapper, loader, siteLines);
        });
}

}  // namespace korvex::engine::print
