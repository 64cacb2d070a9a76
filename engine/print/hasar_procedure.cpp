/*
 * Runs a sale through the Hasar profile its printer code names and leaves the outcome in the print
 * result. The factories registered here build a HasarProcedure, whose print() gathers the sale
 * from the context and the work lines; printHasar() then picks the profile, runs the document and
 * sorts the outcome into printed or in doubt.
 */
#include "engine/print/hasar_procedure.h"

namespace korvex::engine::print {

std::optional<PrintOutcome> printHasar(std::string_view sigla, const Sale& sale,
                                       const extlib::PrinterLoader& loader, EngineUi& ui,
                                       shell::ErrorLog& log, PrintResult& result,
                                       const RunHooks& hooks) {
    const Profile* profile = hasarProfileFor(sigla);
    if (!profile)
        return std::nullopt;
    PrintOutcome o = runDocument(*profile, sale, loader, ui, log, hooks);
    result.kind = profile->name;
    if (o.rekey()) {
        result.grabosn = true;
        result.ptemi = o.point;
        result.nro = o.number;
    }
    // The letter kept for a close in doubt is the first character of the point, 'A' for a point
    // under "A00", or a blank when there is no point.
    if (o.state == PrintOutcome::State::Unknown)
        result.unknown =
            SentClose{std::string(profile->name), o.point.empty() ? ' ' : o.point[0], o.words};
    return o;
}

void HasarProcedure::print(PrintContext& ctx) {
    Sale sale{ctx.presale, readWorkLines(mapper_), ctx.settings.comn, ctx.settings.puntov,
              {},          siteLocality_};
    if (auto o = printHasar(code_, sale, loader_, ctx.ui, ctx.log, ctx.result,
                            RunHooks{ctx.eraseTrigger, &ctx.result.portNotOpen}))
        outcome_ = *o;
}

void addHasarProcedures(Dispatcher& d, const os::PathMapper& mapper,
                        const extlib::PrinterLoader& loader, const std::string& siteLocality) {
    // The mapper is held by reference and must outlive the factories and their procedures; loader
    // and locality are copied.
    for (std::string_view code : hasarCodes())
        d.add(std::string(code), [code, &mapper, loader, siteLocality] {
            return std::make_unique<HasarProcedure>(std::string(code), mapper, loader,
                                                    siteLocality);
        });
}

}  // namespace korvex::engine::print
