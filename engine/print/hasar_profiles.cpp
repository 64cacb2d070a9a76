// The Hasar 615 and 715 procedures through hasarlink7: one profile per
// model, the ticket and the invoices A and B told apart by the opening.
#include "engine/print/buyer.h"
#include "engine/print/profile.h"
#include "fiscal/command_text.h"

namespace korvex::engine::print {

using namespace fiscal;

namespace {

using table::Decimal;

Field L(std::string_view s) {
    return {Tok::Lit, s};
}

bool ticket(const LoadedPresale& p) {
    return p.idiafac == "T";
}

std::string buyerName(const LoadedPresale& p) {
    return cut(trimmed(p.idianom), 28);
}

// The opening, by the buyer's VAT class; a class the models have no
// document for is refused before anything is sent, rather than sending its
// items with no document open. The 715 opens class 2 (registered, not
// enrolled) as the 615 does, as an invoice B.
std::optional<std::string> openReceipt(const Sale& s) {
    const LoadedPresale& p = s.presale;
    std::string_view letter;
    if (ticket(p))
        letter = "T";
    else if (p.idiativa == "1")
        letter = "A";
    else if (p.idiativa == "2" || p.idiativa == "3" || p.idiativa == "4" || p.idiativa == "6")
        letter = "B";
    else
        return std::nullopt;
    return Command("@OpenFiscalReceipt").field(letter).field("T").closed().text();
}

// The printer numbers invoices A apart from invoices B, so an invoice A
// under "B00" would share its identity with the invoice B of the same
// number: a class-A document takes "A00" on every model.
std::string_view pointPrefix(const LoadedPresale& p) {
    return !ticket(p) && p.idiativa == "1" ? "A00" : "B00";
}

std::string vatClass(const LoadedPresale& p) {
    return "\"" + p.idiativa + "\"";
}

// The VAT responsibility the printer is told, by class; none for final
// consumers, whose identity number the pre-sale does not hold.
std::string_view responsibility(const LoadedPresale& p) {
    if (p.idiativa == "1")
        return "I";
    if (p.idiativa == "2")
        return "A";
    if (p.idiativa == "3")
        return "E";
    if (p.idiativa == "6")
        return "M";
    return {};
}

std::optional<std::string> customer615(const Sale& s) {
    const LoadedPresale& p = s.presale;
    std::string_view r = responsibility(p);
    if (ticket(p) || r.empty())
        return std::nullopt;
    Command c("@setCustomerData");
    c.field(buyerName(p)).field(p.idiacui).field(r).field("C");
    if (p.idiativa == "1")
        c.closed();
    return c.text();
}

// The pharmacy's own locality stands for every buyer's address.
std::optional<std::string> customer715(const Sale& s) {
    const LoadedPresale& p = s.presale;
    std::string_view r = responsibility(p);
    if (ticket(p) || r.empty())
        return std::nullopt;
    std::size_t width = p.idiativa == "1" ? 40 : 25;
    return Command("@setCustomerData")
        .field(buyerName(p))
        .field(p.idiacui)
        .field(r)
        .field("C")
        .field(cut(trimmed(s.siteLocality), width))
        .text();
}

// Lines 11 to 15 (insurer, co-insurer, shares, seller), then for a
// customer lines 16 to 20: cleared again, or the account and signature
// lines.
std::vector<NumberedLine> trailerWith(const Sale& s, bool accountLines) {
    const LoadedPresale& p = s.presale;
    std::vector<NumberedLine> out;
    if (hasInsurer(p)) {
        Decimal gross, share;
        for (const SaleLine& l : s.lines) {
            gross += (l.movpun * l.movcant).rescaled(2);
            share += lineInsurerShare(l);
        }
        out.push_back({11, "1-O.S.:" + padCut(p.nommut, 15) + "-" + growingFormat(p.porc, 6, 2)});
        // Whole, percent sign included: a cut line would show half the
        // co-insurer's percent.
        if (hasCoinsurer(p))
            out.push_back(
                {12, "2-O.S.:" + padCut(p.nommut2, 20) + "-" + growingFormat(p.porc2, 6, 2) + "%"});
        out.push_back({13, "T.O/Social :" + fittingFormat(p.porc, 6, 2) +
                               "% :" + fittingFormat(share, 9, 2)});
        out.push_back({14, "T.Afiliado :" + fittingFormat(gross - share, 9, 2)});
    } else {
        for (int n = 11; n <= 14; ++n)
            out.push_back({n, std::string(39, ' ')});
    }
    out.push_back({15, "Vendedor:" + p.wvencod + " " + cut(p.wvennom, 15)});
    if (!p.hasCustomer())
        return out;
    if (!accountLines) {
        for (int n = 16; n <= 20; ++n)
            out.push_back({n, kDelField});
        return out;
    }
    out.push_back({16, "Cta.Cte. :" + p.cdcl + "-" + cut(p.wclinom, 24)});
    out.push_back({17, "FIRMA" + std::string(19, '.')});
    out.push_back({18, "ACLARACION" + std::string(14, '.')});
    out.push_back({19, "DOCUMENTO" + std::string(15, '.')});
    out.push_back({20, "DOMICILIO" + std::string(15, '.')});
    return out;
}

std::vector<NumberedLine> trailer615(const Sale& s) {
    return trailerWith(s, false);
}
std::vector<NumberedLine> trailer715(const Sale& s) {
    return trailerWith(s, true);
}

Profile make615() {
    Profile p;
    p.name = "factura_b_has615";
    p.library = "c:\\korvex\\motorEpson\\hasarlink7";
    p.logPath = "c:\\korvex\\motorEpson\\DEBUG.LOG";
    p.sync = "@Cancel";
    p.clearedHeaderLines = {3, 4, 5};
    p.closedFields = true;
    p.opening = openReceipt;
    p.buyerClass = vatClass;
    p.customerData = customer615;
    p.clearedTrailerLines = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    p.rowLineCommand = "@PrintFiscalText";
    p.rowLines = {{true, {{Tok::Coverage}, L("1")}}, {false, {{Tok::Nombre25}, L("0")}}};
    p.itemCommand = "@PrintLineItem";
    p.itemFields = {{Tok::PresentaTrim15},
                    {Tok::Quantity},
                    {Tok::Price},
                    {Tok::Rate},
                    L("M"),
                    L("0.0"),
                    L("1"),
                    L("T")};
    p.rateTaxed = "21.00";
    p.rateUntaxed = "0.00";
    p.quantityWidth = 5;
    p.quantityDecimals = 2;
    p.bonuses = {{BonusWhen::PharmacyDiscount, BonusAmount::LineDiscount}};
    p.bonusCommand = "@LastItemDiscount";
    p.bonusFields = {L("Descuento Item "), {Tok::Amount}, L("m"), L("2"), L("T")};
    p.subtotal = "@SubTotal|P|A|1|";
    p.trailer = trailer615;
    p.close = "@CloseFiscalReceipt";
    p.pointPrefix = "B00";
    p.pointPrefixFor = pointPrefix;
    p.cancel = "@cancel";
    p.notPrinted = "FACTURA NO GENERADA";
    p.copiesCommand = "@DNFHFarmacias";
    p.closeWithoutHandle = true;
    return p;
}

Profile make715() {
    Profile p = make615();
    p.name = "factura_b_has715";
    p.customerData = customer715;
    p.itemFields[0] = {Tok::PresentaTrim25};
    p.quantityWidth = 14;
    p.trailer = trailer715;
    return p;
}

}  // namespace

const Profile& hasar615() {
    static const Profile p = make615();
    return p;
}
const Profile& hasar715() {
    static const Profile p = make715();
    return p;
}

const std::vector<std::string_view>& hasarCodes() {
    static const std::vector<std::string_view> codes{"HAS615", "HAS715"};
    return codes;
}

const Profile* hasarProfileFor(std::string_view sigla) {
    if (sigla == "HAS615")
        return &hasar615();
    if (sigla == "HAS715")
        return &hasar715();
    return nullptr;
}

}  // namespace korvex::engine::print
