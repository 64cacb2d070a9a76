#include "engine/core/dispatch.h"

namespace korvex::engine {

Dispatcher Dispatcher::standard() {
    Dispatcher d;
    d.add(std::string(kMatriz), [] { return std::make_unique<MatrizClose>(); });
    return d;
}

std::unique_ptr<PrintProcedure> Dispatcher::procedureFor(std::string_view code) const {
    auto it = table_.find(std::string(code));
    return it == table_.end() ? nullptr : it->second();
}

void MatrizClose::print(PrintContext& ctx) {
    if (!ctx.eraseTrigger())
        return;
    // A fiscal number is above 0; a pre-sale numbered 0 is never closed,
    // and its trigger is gone: without a word it would just vanish.
    if (ctx.presale.wdianro <= 0) {
        std::string text = "LA PREVENTA " + ctx.presale.wdiaptem + "-" +
                           std::to_string(ctx.presale.wdianro) +
                           " NO TIENE NUMERO: no se cierra ni se graba";
        ctx.ui.tell(text);
        ctx.log.log("rudizadacalT.factura_matriz", kErrPresaleZero, text);
        return;
    }
    ctx.result.nro = ctx.presale.wdianro;
    ctx.result.ptemi = "B00" + ctx.settings.puntov;
    ctx.result.grabosn = true;
}

}  // namespace korvex::engine
