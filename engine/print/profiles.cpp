/*
 * Builds the Epson profiles and the opening commands they point to, and picks the profile for a
 * printer code and pre-sale. Most profiles start as a copy of another and override what differs:
 * TM-2000 and TM-U220A from invoice A, the TM-U220 invoice B from TM-2000, and its ticket from
 * that invoice B. A value changed in a base therefore reaches the profiles below it unless they
 * set it again. The openings turn the pre-sale into one command text, or nullopt when the buyer's
 * category has none.
 */
#include <array>

#include "engine/print/buyer.h"
#include "engine/print/profile.h"
#include "fiscal/buyer.h"
#include "fiscal/command_text.h"

namespace korvex::engine::print {

using namespace fiscal;

namespace {

bool nonZero(const table::Decimal& d) {
    return !d.isZero();
}

// ---- invoice A: a registered customer, with the sale condition.
std::optional<std::string> openInvoiceA(const Sale& s) {
    const LoadedPresale& p = s.presale;
    // The tests run from weakest to strongest and a later match overwrites an earlier one. A sale
    // with both ctacte and contado above zero reads CONTADO, a card replaces either, and an
    // insurer wins over all of them.
    std::string condition =
        (!p.wclieme.empty() && p.wclieme[0] == 'S') ? "VTA.CTA.CTE." : "VTA. CONTADO";
    if (nonZero(p.ctacte))
        condition = kF4 + "CTA.CTE";
    if (nonZero(p.contado))
        condition = kF4 + "CONTADO";
    if (p.wcodtar != kNoCard)
        condition = "VTA.TARJETAS";
    if (hasInsurer(p))
        condition = "VTA.OBRA SOCIAL";
    std::string buyer = padCut(p.wclinom, 25) + "-" + p.cdcl;
    std::string seller = "Ven.:" + p.wvencod + "-" + padCut(p.wvennom, 10);
    // The fields are told apart by position alone, so one that has nothing to say is still sent;
    // leaving it out would shift those after it.
    Command c("@FACTABRE");
    for (const char* f : {"T", "C", "A", "1", "P", "17", "I", "I"})
        c.field(f);
    c.field(trimmed(buyer)).field(trimmed(seller));
    c.field("CUIT").field(trimmed(cut(p.idiacui, 11))).field("N");
    c.field(trimmed(cut(p.wclidom, 40))).field(trimmed(cut(p.wclitrab, 40)));
    c.field(trimmed(insurerLine(p, std::string(24, '-'))));
    c.field(trimmed(coinsurerLine(p, std::string(25, '-'))));
    c.field(trimmed(condition));
    c.field(habDnfh(p));
    return c.closed().text();
}

// ---- the invoices B with a buyer block of eight lines, opened by the
// buyer category. Classes 1 and 2 (and a customer without a class) have no
// opening on these models.
std::optional<std::string> openByCategory(const Sale& s, const std::array<std::string, 8>& line,
                                          bool dashForFinalConsumer) {
    int category = buyerCategory(s.presale);
    std::optional<CategoryOpening> o = openingForCategory(category);
    // Returns before any command text is built; the document is then refused with nothing sent.
    if (!o)
        return std::nullopt;
    Command c("@FACTABRE");
    for (const char* f : {"F", "C", "B", "1", "P"})
        c.field(f);
    c.field(o->field6).field("I").field(o->field8);
    c.field(line[0]).field(line[1]);
    c.field(o->docKind).field(trimmed(cut(line[2], 11))).field("N");
    for (int i = 3; i < 8; ++i)
        c.field(i == 3 && dashForFinalConsumer && category == 4 ? std::string("-")
                                                                : trimmed(cut(line[i], 40)));
    c.field("G");
    return c.closed().text();
}

std::string sellerLine(const LoadedPresale& p) {
    return "Vendedor: " + p.wvencod + " " + padCut(p.wvennom, 15);
}

std::optional<std::string> openTm2000(const Sale& s) {
    const LoadedPresale& p = s.presale;
    std::array<std::string, 8> l;
    l.fill(std::string(39, ' '));
    if (p.hasCustomer()) {
        l[0] = padCut(p.wclinom, 25) + "-" + p.cdcl;
        l[1] = padCut(p.wclidom, 25);
        l[2] = taxDigits(p.wclicuit);
        l[3] = p.wcliloc;
        l[4] = p.wclitrab;
    } else {
        bool typed = !blankFirst(p.nomb);
        l[0] = typed ? p.nomb : "CONSUMIDOR FINAL";
        l[1] = typed && !blankFirst(p.domi) ? p.domi : kDelField;
        l[2] = "00000000000";
        l[3] = kDelField;
        l[4] = kDelField;
        l[6] = kDelField;
    }
    l[5] = sellerLine(p);
    if (hasInsurer(p))
        l[6] = insurerLine(p, "");
    if (hasCoinsurer(p))
        l[7] = coinsurerLine(p, "");
    // The last amount that is not zero wins: ctacte 50.00 with tarjeta 30.00 gives TARJETAS, and
    // any osocial amount overrides both.
    std::optional<std::string> mark;
    if (nonZero(p.ctacte))
        mark = kF4 + "CTA.CTE";
    if (nonZero(p.contado))
        mark = kF4 + "CONTADO";
    if (nonZero(p.tarjeta))
        mark = kF4 + "TARJETAS";
    if (nonZero(p.osocial))
        mark = kF4 + "OBRA SOCIAL";
    if (mark)
        l[3] = *mark;
    return openByCategory(s, l, false);
}

// Gives an empty text both when the sale has no site reader and when the reader has no such line,
// so callers need no test of their own.
std::string site(const Sale& s, int n) {
    if (!s.siteLine)
        return {};
    return trimmed(s.siteLine(n).value_or(""));
}

std::optional<std::string> openTmU220B(const Sale& s) {
    const LoadedPresale& p = s.presale;
    std::array<std::string, 8> l;
    if (p.hasCustomer()) {
        l[0] = padCut(p.wclinom, 25) + "-" + p.cdcl;
        l[1] = padCut(p.wclidom, 25);
        l[2] = taxDigits(p.wclicuit);
        l[3] = p.wcliloc;
        l[4] = p.wclitrab;
    } else {
        bool typed = !blankFirst(p.nomb);
        l[0] = typed ? p.nomb : "Consumidor Final";
        l[1] = typed ? p.domi : site(s, 2);
        l[2] = "00000000000";
        l[4] = site(s, 5);
    }
    l[5] = sellerLine(p);
    l[6] = insurerLine(p, "Sin Obra Social");
    l[7] = coinsurerLine(p, "Sin Co-Seguro");
    return openByCategory(s, l, true);
}

// A ticket names no buyer, so this opening ignores the sale and is never refused.
std::optional<std::string> openTicket(const Sale&) {
    return std::string("@TIQUEABRE|C");
}

// ---- TM-U220A: every buyer as a final consumer, the name in the text lines.
std::optional<std::string> openTmU220A(const Sale& s) {
    const LoadedPresale& p = s.presale;
    bool customer = p.hasCustomer();
    std::string buyerLine = customer ? padCut(p.wclinom, 25) + "-" + p.cdcl : "CONSUMIDOR FINAL";
    std::string buyerName = customer ? p.wclinom : "CONSUMIDOR FINAL";
    std::string second = customer ? "" : "-";
    // Only one mark is sent: the card comes before cash and cash before the current account.
    std::string payment;
    if (nonZero(p.tarjeta))
        payment = kF4 + "TARJETAS";
    else if (nonZero(p.contado))
        payment = kF4 + "CONTADO";
    else if (nonZero(p.ctacte))
        payment = kF4 + "CTA.CTE";
    Command c("@FACTABRE");
    for (const char* f : {"F", "C", "B", "1", "P", "17", "I", "F"})
        c.field(f);
    c.field(buyerLine).field("-").field("DNI").field("00000000").field("N");
    c.field(trimmed(cut(buyerName, 40))).field(trimmed(cut(second, 40)));
    c.field(trimmed(cut(insurerLine(p, "Sin Obra social"), 40)));
    c.field(trimmed(cut(coinsurerLine(p, "Sin Coberturas"), 40)));
    c.field(trimmed(payment)).field("G");
    return c.closed().text();
}

// Field keeps a view, not a copy, so the text must live as long as the profile: pass literals or
// constants, never a temporary string.
Field L(std::string_view s) {
    return {Tok::Lit, s};
}
constexpr std::string_view kDelSv{"\x7F", 1};

// The invoices' item line: 11 fields, the last one left to the driver.
// (Built when a profile is made: profiles may be made during static
// initialisation of other units.)
std::vector<Field> invoiceItem() {
    return {{Tok::PresentaTrim20},
            {Tok::Quantity},
            {Tok::Price},
            {Tok::Rate},
            L("M"),
            L("0001"),
            L("0.000000\x7F"),
            {Tok::Legend},
            {Tok::NombreTrim20},
            L(kDelSv),
            L("00000000")};
}

// Mirrors the item line, since a bonus goes out under the item command when bonusCommand is empty:
// the quantity is fixed at 1, the bonus amount stands where the price does, and "R" replaces "M".
// `first` is kept as a view too.
std::vector<Field> invoiceBonus(std::string_view first) {
    return {L(first),      L("1"),    {Tok::Amount}, {Tok::Rate}, L("R"),    L("0001"),
            L("0.000000"), L(kDelSv), {Tok::Legend}, L(kDelSv),   L(kDelSv), L("00000000")};
}

Profile makeInvoiceA() {
    Profile p;
    p.name = "factura_a";
    p.library = "c:\\korvex\\motorEpson\\epsonlink";
    p.logPath = "c:\\korvex\\include\\DEBUG.LOG";
    p.blankHeaderLine5 = true;
    p.opening = openInvoiceA;
    p.itemCommand = "@FACTITEM";
    p.itemFields = invoiceItem();
    // Invoice A carries prices without VAT: a taxed line at 121.00 is sent as 100.00 with rate
    // .2100. Profiles copied from this one that print a B must switch it off.
    p.netPrice = true;
    p.rateTaxed = ".2100";
    p.rateUntaxed = ".0000";
    p.legend = Legend::LineDiscount;
    // The first bonus is worked on the price as sent, so 121.00 taxed with movequ 10 gives 10.000,
    // not 12.10. The two rules exclude each other, as cdmu cannot be both "999" and "WCO".
    p.bonuses = {{BonusWhen::NoInsurerWithDiscount, BonusAmount::NetPriceTimesCoverage},
                 {BonusWhen::Wco, BonusAmount::LineDiscount}};
    p.bonusFields = invoiceBonus(kDelSv);
    p.rowSubtotal = "@FACTSUBTOTAL|N|SUB TOTAL";
    p.subtotal = "@FACTSUBTOTAL|N|SUB TOTAL";
    p.payCommand = "@FACTPAGO";
    p.discountText = "Dto Farmacia";
    p.insurerPayments = InsurerPayments::ShareAffiliateCoinsurerAtZero;
    p.close = "@FACTCIERRA|T|A|FINAL";
    p.pointPrefix = "A00";
    p.cancel = "@FACTCANCELA";
    p.notPrinted = "FACTURA NO GENERADA";
    p.drawers = {1};
    p.insurerDocument = true;
    return p;
}

Profile makeTm2000() {
    Profile p = makeInvoiceA();
    p.name = "factura_b2000";
    p.library = "c:\\korvex\\include\\epsonlink";
    p.logPath = "\\korvex\\include\\DEBUG.LOG";
    p.opening = openTm2000;
    p.netPrice = false;
    p.legend = Legend::CoveredAmount;
    p.bonuses = {{BonusWhen::Wco, BonusAmount::LineDiscount}};
    p.bonusFields = invoiceBonus("Dto Fcia");
    // Turns off only the subtotal after each row; the one after all the rows is still inherited.
    p.rowSubtotal = "";
    p.insurerPayments = InsurerPayments::ShareCoinsurerNetAffiliate;
    // The letter in the close and the point prefix belong together: change one and the number is
    // booked under the wrong letter.
    p.close = "@FACTCIERRA|T|B|FINAL";
    p.pointPrefix = "B00";
    return p;
}

Profile makeTmU220B() {
    Profile p = makeTm2000();
    p.name = "factura_bb";
    p.library = "c:\\korvex\\motorEpson\\epsonlink";
    p.logPath = "c:\\korvex\\motorEpson\\DEBUG.LOG";
    p.blankHeaderLine5 = false;
    p.opening = openTmU220B;
    p.bonuses = {{BonusWhen::NoInsurerWithDiscount, BonusAmount::LineDiscount},
                 {BonusWhen::Wco, BonusAmount::LineDiscount}};
    // Item bonuses need idiatipdto "I" and the discount on the whole document needs "G", so one
    // sale never gets both.
    p.bonusesOnlyForItemDiscountKind = true;
    p.discountWhen = DiscountWhen::KindG;
    return p;
}

Profile makeTmU220TicketB() {
    Profile p = makeTmU220B();
    p.name = "factura_bb";
    p.opening = openTicket;
    // The ticket commands take 8 fields where the invoice item takes 11, so the item and bonus
    // lists must be replaced together with the command. Neither list has a legend field, which
    // leaves the inherited legend unused.
    p.itemCommand = "@TIQUEITEM";
    p.itemFields = {{Tok::PresentaTrim20}, {Tok::Quantity}, {Tok::Price},
                    {Tok::Rate},           L("M"),          L("1"),
                    L("00000000"),         L("0")};
    p.quantityWidth = 5;
    p.bonusFields = {L("Dto Fcia"), L("1"), {Tok::Amount}, {Tok::Rate},
                     L("R"),        L("1"), L("00000000"), L("0")};
    p.subtotal = "@TIQUESUBTOTAL|P|SUBTOTAL";
    p.payCommand = "@TIQUEPAGO";
    p.discountWidth = 8;
    p.surchargeWidth = 8;
    p.close = "@TIQUECIERRA|T";
    p.cancel = "@TiqueCANCELA";
    return p;
}

Profile makeTicket() {
    // Starts from an empty profile, so changes to the invoices do not reach it; what is not set
    // here, such as the subtotal after the rows, is not sent.
    Profile p;
    p.name = "ticket";
    p.library = "c:\\korvex\\motorEpson\\epsonlink";
    p.logPath = "c:\\korvex\\motorEpson\\DEBUG.LOG";
    p.opening = openTicket;
    p.rowText = "@TIQUETEXTO";
    p.itemCommand = "@TIQUEITEM";
    p.itemFields = {{Tok::Presenta20}, {Tok::Quantity}, {Tok::Price}, {Tok::Rate}, L("M"), L("1"),
                    L("0.00"),         L("0.00")};
    p.rateTaxed = "0.2100";
    p.rateUntaxed = "0.0000";
    p.legend = Legend::Del;
    p.bonuses = {{BonusWhen::NoInsurerWithDiscount, BonusAmount::LineDiscount}};
    p.bonusFields = {{Tok::PercentMark}, L("1"),   {Tok::Amount}, {Tok::Rate}, L("R"), L("1"),
                     L("0.00"),          L("0.00")};
    p.discountWhen = DiscountWhen::NonZeroNoLinePercents;
    p.payCommand = "@TIQUEPAGO";
    p.discountText = "Dto FCIA ";
    p.insurerPayments = InsurerPayments::None;
    p.close = "@TIQUECIERRA|T";
    p.pointPrefix = "T00";
    p.cancel = "@TIQUECANCELA";
    p.notPrinted = "TICKET NO GENERADA";
    p.drawers = {1, 2};
    p.insurerDocument = false;
    return p;
}

Profile makeTmU220A() {
    // Copied from invoice A rather than from an invoice B, so the net price, the subtotal after
    // each row, the closing letter and the prefix all have to be undone here.
    Profile p = makeInvoiceA();
    p.name = "factura_tm220a";
    p.logPath = "c:\\korvex\\motorEpson\\DEBUG.LOG";
    p.blankHeaderLine5 = false;
    p.opening = openTmU220A;
    p.netPrice = false;
    p.legend = Legend::LineDiscount;
    // Prices go with VAT here, so the bonus is worked on movpun itself: 121.00 with movequ 10
    // gives 12.10.
    p.bonuses = {{BonusWhen::NoInsurerWithDiscount, BonusAmount::PriceTimesCoverage},
                 {BonusWhen::Wco, BonusAmount::LineDiscount}};
    p.bonusFields = invoiceBonus(kDelSv);
    p.rowSubtotal = "";
    p.close = "@FACTCIERRA|T|B|FINAL";
    p.pointPrefix = "B00";
    return p;
}

}  // namespace

// Built on the first call and kept for the whole run, so the reference, and the pointers
// profileFor hands out, stay valid.
const Profile& invoiceA() {
    static const Profile p = makeInvoiceA();
    return p;
}
const Profile& tm2000Invoice() {
    static const Profile p = makeTm2000();
    return p;
}
const Profile& tmU220InvoiceB() {
    static const Profile p = makeTmU220B();
    return p;
}
const Profile& tmU220TicketB() {
    static const Profile p = makeTmU220TicketB();
    return p;
}
const Profile& epsonTicket() {
    static const Profile p = makeTicket();
    return p;
}
const Profile& tmU220AInvoice() {
    static const Profile p = makeTmU220A();
    return p;
}

// Keep in step with the codes tested in profileFor.
const std::vector<std::string_view>& epsonCodes() {
    static const std::vector<std::string_view> codes{"EPU220", "EP2000", "EPU220A", "EPU220T"};
    return codes;
}

const Profile* profileFor(std::string_view sigla, const LoadedPresale& p) {
    if (sigla == "EPU220") {
        // Class 1 is tested before the ticket request, so such a customer gets invoice A even when
        // idiafac is "T". Without a customer the class is not looked at.
        if (p.hasCustomer() && p.wcliiva == 1)
            return &invoiceA();
        return p.idiafac == "T" ? &tmU220TicketB() : &tmU220InvoiceB();
    }
    if (sigla == "EP2000")
        return &tm2000Invoice();
    if (sigla == "EPU220A")
        return &tmU220AInvoice();
    if (sigla == "EPU220T")
        return &epsonTicket();
    return nullptr;
}

}  // namespace korvex::engine::print
