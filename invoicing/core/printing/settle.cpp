/*
 * Decides what becomes of a pre-sale left among the documents to settle, before a new print may
 * start. settleFirst looks up the record and branches: a document known to be printed goes to
 * printedButHeld, the rest to the operator's answers. Both branches close through settlePrinted,
 * and nothing is kept between calls, so each call finds the record afresh.
 */
#include "invoicing/core/printing/settle.h"

#include "invoicing/core/tables.h"
#include "platform/table/table.h"

namespace korvex::invoicing::printing {

std::string askRegisterPrinted(const UnknownDocument& held) {
    // The letter is a char, so it is made a string first; added to the literal it would move the
    // pointer instead of joining text.
    return "EL COMPROBANTE IMPRESO (" + std::string(1, held.letter) + " " +
           std::to_string(held.printedNumber) + ") DE LA PREVENTA " +
           std::to_string(held.presale.id.number) +
           " NO SE REGISTRO. ¿REGISTRARLA AHORA CON ESE COMPROBANTE?";
}

std::string heldIdentityCheck(const UnknownDocument& held) {
    const VoucherId target = printedIdentity(held);
    return recordedNotice(held) + "\nVERIFIQUE A QUE VENTA CORRESPONDE EL COMPROBANTE " +
           target.type + " " + target.point + " " + std::to_string(target.number) +
           " REGISTRADO Y CORRIJALO; LUEGO FACTURE LA PREVENTA " +
           std::to_string(held.presale.id.number) + " PARA REGISTRARLA CON EL IMPRESO";
}

namespace {

SettleOutcome settled(FacturarResult r) {
    return SettleOutcome{SettleStep::Settled, std::move(r)};
}

SettleOutcome printedButHeld(const FacturarContext& ctx, const ShownPresale& shown,
                             const UnknownDocument& held, SettleQuestions& questions) {
    bool stillHeld = false;
    {
        // The inner scope closes DIARIO before the operator is asked and before settlePrinted
        // runs.
        table::Table diario = table::Table::open(ctx.close.folder.file("DIARIO"), tables::diario());
        stillHeld = identityHeld(diario, printedIdentity(held));
    }
    if (stillHeld) {
        ctx.op->tell(Notice{kMensajeDelSistema, heldIdentityCheck(held), Tone::Warning});
        return {SettleStep::Left, std::nullopt};
    }
    if (!questions.confirm(askRegisterPrinted(held)))
        return {SettleStep::Left, std::nullopt};
    return settled(settlePrinted(ctx, shown, held, std::to_string(held.printedNumber), 0));
}

}  // namespace

SettleOutcome settleFirst(const FacturarContext& ctx, const ShownPresale& shown, int puntov,
                          SettleQuestions& questions) {
    std::optional<UnknownDocument> held =
        findUnknown(ctx.close.folder, shown.presale.date, shown.presale.id);
    if (!held)
        return {SettleStep::NotRecorded, std::nullopt};
    // Tested before askPrinted, so that a document known to be on paper cannot reach the "No"
    // branch and be printed twice.
    if (held->printedButHeld())
        return printedButHeld(ctx, shown, *held, questions);
    switch (questions.askPrinted(kAskPrinted)) {
        case SettleQuestions::Printed::Leave:
            return {SettleStep::Left, std::nullopt};
        case SettleQuestions::Printed::No:
            // Audit first: if it throws, the record is still there and the pre-sale cannot be
            // printed again unnoticed.
            questions.auditNotPrinted(shown.presale);
            clearForReprint(ctx, shown);
            return {SettleStep::PrintAgain, std::nullopt};
        case SettleQuestions::Printed::Yes:
            break;
    }
    for (;;) {
        std::optional<std::string> typed = questions.askNumber(kAskFiscalNumber);
        if (!typed)
            return {SettleStep::Left, std::nullopt};
        // BadNumber alone repeats the question; any other status, a failure included, goes back to
        // the caller as Settled.
        FacturarResult r = settlePrinted(ctx, shown, *held, *typed, puntov);
        if (r.status != FacturarStatus::BadNumber)
            return settled(std::move(r));
        // settlePrinted told why; the number is asked again.
    }
}

}  // namespace korvex::invoicing::printing
