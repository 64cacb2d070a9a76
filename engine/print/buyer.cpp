/*
 * Derives the buyer, insurer and co-insurer texts and amounts of a printed sale from a loaded
 * pre-sale, which it only reads. The shares, the name lines and the copies go through hasInsurer
 * and hasCoinsurer first, so leftovers in the fields of an absent insurer do not reach the paper.
 * insurerDocumentDue says whether the insurer document applies, and insurerDocumentCommand builds
 * its command, where a field's meaning is its position.
 */
#include "engine/print/buyer.h"

#include "engine/print/insurer_document.h"
#include "fiscal/command_text.h"

namespace korvex::engine::print {

using namespace fiscal;

bool hasInsurer(const LoadedPresale& p) {
    return p.cdmu != kNoInsurer;
}
bool hasCoinsurer(const LoadedPresale& p) {
    return p.cdmu2 != kNoInsurer;
}

table::Decimal coinsurerShare(const LoadedPresale& p) {
    return hasCoinsurer(p) ? p.wvmtos2 : table::Decimal();
}

table::Decimal lineInsurerShare(const SaleLine& l) {
    // Multiplies in full and divides once, so only the final result is cut to 2 decimals: 10.00 *
    // 3 * 40 / 100 gives 12.00.
    return table::Decimal::divide(l.movpun * l.movcant * l.movequ, table::Decimal::fromInt(100), 2);
}

int pharmacyCopies(const LoadedPresale& p) {
    return (hasInsurer(p) ? p.placopi : 0) + (p.hasCustomer() ? p.wclicopi : 0);
}

namespace {
std::string line(std::string_view prefix, std::string_view name, const table::Decimal& porc) {
    std::string s(prefix);
    s += padCut(name, 15);
    s += '-';
    s += growingFormat(porc, 6, 2);
    s += '%';
    // 7 + 15 + 1 + 6 + 1 is exactly 30, so the cut only bites when the percent outgrows its 6
    // characters.
    return cut(s, 30);
}
}  // namespace

std::string insurerLine(const LoadedPresale& p, std::string_view none) {
    return hasInsurer(p) ? line("1-O.S.:", p.nommut, p.porc) : std::string(none);
}

std::string coinsurerLine(const LoadedPresale& p, std::string_view none) {
    return hasCoinsurer(p) ? line("2-O.S.:", p.nommut2, p.porc2) : std::string(none);
}

int buyerCategory(const LoadedPresale& p) {
    if (!p.hasCustomer() || !p.contado.isZero())
        return 4;
    return p.wcliiva;
}

std::string habDnfh(const LoadedPresale& p) {
    return p.placopi >= 1 ? "G" : "C";
}

bool insurerDocumentDue(const LoadedPresale& p) {
    return hasInsurer(p) && p.placopi >= 1;
}

std::string insurerDocumentCommand(const LoadedPresale& p, std::int64_t number) {
    auto percent = [](const table::Decimal& d) { return growingFormat(d.rescaled(0), 3, 0); };
    Command c("@DNFHOBRASOCIAL");
    c.field(p.cdmu + " " + padCut(p.nommut, 15));
    c.field(padCut(p.vist, 16) + " " + percent(p.porc));
    if (hasCoinsurer(p)) {
        c.field(p.cdmu2 + " " + padCut(p.nommut2, 15));
        c.field(padCut(p.vist2, 16) + " " + percent(p.porc2));
    } else {
        // Two empty fields stand in for the co-insurer, so the fields after them keep their
        // positions.
        c.field(kDelField).field(kDelField);
    }
    c.field(cut(p.numero1, 20)).field(cut(p.nombre1, 20));
    // The counter is the field position: six fields come before, and 7 to 10 go out empty.
    for (int i = 7; i <= 10; ++i)
        c.field(kDelField);
    c.field(growingFormat(table::Decimal::fromInt(number), 8, 0));
    c.field("Nro.Aut:" + ltrimmed(p.nroaut));
    c.field(kDelField);
    for (const char* f : {"P", "N", "P", "N", "P"})
        c.field(f);
    return c.text();
}

}  // namespace korvex::engine::print
