#include "engine/print/buyer.h"

#include "engine/print/command_text.h"
#include "engine/print/insurer_document.h"

namespace korvex::engine::print {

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
    return table::Decimal::divide(l.movpun * l.movcant * l.movequ, table::Decimal::fromInt(100), 2);
}

int pharmacyCopies(const LoadedPresale& p) {
    return (hasInsurer(p) ? p.placopi : 0) + (p.hasCustomer() ? p.wclicopi : 0);
}

namespace {
std::string line(std::string_view prefix, std::string_view name, const table::Decimal& porc) {
    std::string s(prefix);
    s += leftPadded(name, 15);
    s += '-';
    s += fixed(porc, 6, 2);
    s += '%';
    return left(s, 30);
}
}  // namespace

std::string insurerLine(const LoadedPresale& p, std::string_view none) {
    return hasInsurer(p) ? line("1-O.S.:", p.nommut, p.porc) : std::string(none);
}

std::string coinsurerLine(const LoadedPresale& p, std::string_view none) {
    return hasCoinsurer(p) ? line("2-O.S.:", p.nommut2, p.porc2) : std::string(none);
}

std::string taxDigits(std::string_view cuit) {
    std::string out;
    for (std::size_t i : {0, 1, 3, 4, 6, 7, 8, 10, 11, 12, 14})
        if (i < cuit.size())
            out += cuit[i];
    return trimmed(out);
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
    auto percent = [](const table::Decimal& d) { return fixed(d.rescaled(0), 3, 0); };
    Command c("@DNFHOBRASOCIAL");
    c.field(p.cdmu + " " + leftPadded(p.nommut, 15));
    c.field(leftPadded(p.vist, 16) + " " + percent(p.porc));
    if (hasCoinsurer(p)) {
        c.field(p.cdmu2 + " " + leftPadded(p.nommut2, 15));
        c.field(leftPadded(p.vist2, 16) + " " + percent(p.porc2));
    } else {
        c.field(kDelField).field(kDelField);
    }
    c.field(left(p.numero1, 20)).field(left(p.nombre1, 20));
    for (int i = 7; i <= 10; ++i)
        c.field(kDelField);
    c.field(fixed(table::Decimal::fromInt(number), 8, 0));
    c.field("Nro.Aut:" + ltrimmed(p.nroaut));
    c.field(kDelField);
    for (const char* f : {"P", "N", "P", "N", "P"})
        c.field(f);
    return c.text();
}

}  // namespace korvex::engine::print
