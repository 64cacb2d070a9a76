#include "engine/print/facta.h"

#include "fiscal/command_text.h"

namespace korvex::engine::print {

namespace {

const Decimal kRate21 = Decimal::fromInt(21);
// DIARIO's amounts are N 8,2: 99,999.99 at most, and a credit note's
// negated figures -9,999.99 at least.
const Decimal kMaxBooked(9999999, 2);
const Decimal kMaxBookedCredit(999999, 2);

std::string money(const Decimal& v) {
    return v.rescaled(2).toString();
}

}  // namespace

Decimal factaVat(const Decimal& taxed) {
    return Decimal::divide(taxed * kRate21, Decimal::fromInt(100), 2);
}

void factaAfterTaxed(FactaEntry& e) {
    e.rate = kRate21.rescaled(2);
}

void factaAfterRate(FactaEntry& e) {
    if (!e.rate.isZero())
        e.vat = Decimal::divide(e.taxed * e.rate, Decimal::fromInt(100), 2);
    e.total = (e.exempt + e.taxed + e.vat).rescaled(2);
}

std::optional<FactaRefusal> checkFacta(const FactaEntry& e) {
    using fiscal::blankFirst;
    if (blankFirst(e.name))
        return FactaRefusal{FactaBox::Name, "Tiene que ingresar la Razon Social"};
    if (blankFirst(e.address))
        return FactaRefusal{FactaBox::Address, "Tiene que ingresar el Domicilio"};
    if (blankFirst(e.locality))
        return FactaRefusal{FactaBox::Locality, "Tiene que ingresar La Localidad"};
    if (blankFirst(e.cuit))
        return FactaRefusal{FactaBox::Cuit, "Tiene que ingresar el Numero de Cuit"};
    if (blankFirst(e.detail1))
        return FactaRefusal{FactaBox::Detail1,
                            "Tiene que ingresar por lo menos el 1er detalle de la factura"};
    if (e.total.isZero())
        return FactaRefusal{FactaBox::Total, "Tiene que ingresar el Importe de la Factura"};

    const std::pair<FactaBox, const Decimal*> amounts[] = {{FactaBox::Exempt, &e.exempt},
                                                           {FactaBox::Taxed, &e.taxed},
                                                           {FactaBox::Rate, &e.rate},
                                                           {FactaBox::Vat, &e.vat},
                                                           {FactaBox::Total, &e.total}};
    for (const auto& [box, v] : amounts)
        if (v->isNegative())
            return FactaRefusal{box, "Los importes no pueden ser negativos"};
    if (!e.taxed.isZero() && e.rate != kRate21)
        return FactaRefusal{FactaBox::Rate, "El Iva del importe gravado tiene que ser 21 %"};
    const Decimal vat = factaVat(e.taxed);
    if (e.vat != vat)
        return FactaRefusal{FactaBox::Vat,
                            "El Iva tiene que ser " + money(vat) +
                                " (el 21 % del importe gravado, el que cobra la impresora)"};
    const Decimal total = e.exempt + e.taxed + vat;
    if (e.total != total)
        return FactaRefusal{FactaBox::Total, "El Total tiene que ser " + money(total) +
                                                 " (Excento + Gravado + Iva)"};
    const bool credit = !factaIsInvoice(e);
    const Decimal& limit = credit ? kMaxBookedCredit : kMaxBooked;
    if (total > limit)
        return FactaRefusal{FactaBox::Total,
                            std::string("El Total no puede pasar de ") +
                                (credit ? "9,999.99 en una nota de credito" : "99,999.99")};
    return std::nullopt;
}

namespace {

const std::string kInvoiceTip = "04";
const std::string kCreditTip = "11";

std::optional<std::string> opening(const Sale& s) {
    using fiscal::cut;
    using fiscal::kDel;
    using fiscal::trimmed;
    const LoadedPresale& p = s.presale;
    fiscal::Command c("@FACTABRE");
    c.field(p.tip == kInvoiceTip ? "F" : "M")
        .field("C")
        .field("A")
        .field("1")
        .field("P")
        .field("12");
    c.field("I")
        .field("I")
        .field(trimmed(p.wclinom))
        .field(kDel)
        .field("CUIT")
        .field(trimmed(p.wclicuit));
    c.field("N").field(trimmed(p.wclidom)).field(trimmed(cut(p.wcliloc, 40))).field(kDel);
    c.field("S/remito").field(kDel).field("C");
    return c.text();
}

Profile makeProfile(bool invoice) {
    Profile p;
    p.name = "frm_facta";
    p.library = "c:\\korvex\\motorEpson\\epsonlink";
    p.logPath = "c:\\korvex\\include\\DEBUG.LOG";
    p.blankHeaderLine5 = true;
    p.headerLine5Blanks = 20;
    p.opening = opening;
    p.itemCommand = "@FACTITEM";
    static const std::string kDiscountDel = "0.000000" + std::string(fiscal::kDel);
    p.itemFields = {{Tok::PresentaTrim20},
                    {Tok::Lit, "1.00"},
                    {Tok::Price},
                    {Tok::Rate},
                    {Tok::Lit, "M"},
                    {Tok::Lit, "0001"},
                    {Tok::Lit, kDiscountDel},
                    {Tok::Lit, fiscal::kDel},
                    {Tok::NombreTrim20},
                    {Tok::Lit, fiscal::kDel},
                    {Tok::Lit, "00000000"}};
    p.rateTaxed = ".2100";
    p.rateUntaxed = ".0000";
    p.subtotal = kFactaSubtotal;
    p.close = invoice ? "@FACTCIERRA|F|A|FINAL" : "@FACTCIERRA|M|A|FINAL";
    p.pointPrefix = "A00";
    p.cancel = kFactaCancel;
    p.notPrinted = kFactaNotGenerated;
    return p;
}

}  // namespace

FactaDocument factaDocument(const FactaEntry& e, std::string comn, std::string puntov) {
    FactaDocument d;
    d.presale.tip = factaIsInvoice(e) ? kInvoiceTip : kCreditTip;
    d.presale.wclinom = e.name;
    d.presale.wclicuit = e.cuit;
    d.presale.wclidom = e.address;
    d.presale.wcliloc = e.locality;
    auto line = [&](const Decimal& amount, const Decimal& rate) {
        SaleLine l;
        l.presenta = e.detail1;
        l.nombre = e.detail2;
        l.movcant = Decimal::fromInt(1);
        l.movpun = amount;
        l.moviva = rate;
        d.lines.push_back(l);
    };
    if (!e.exempt.isZero())
        line(e.exempt, Decimal::fromInt(0));
    if (!e.taxed.isZero())
        line(e.taxed, kRate21);
    d.comn = std::move(comn);
    d.puntov = std::move(puntov);
    return d;
}

const Profile& factaProfile(bool invoice) {
    static const Profile kInvoice = makeProfile(true);
    static const Profile kCredit = makeProfile(false);
    return invoice ? kInvoice : kCredit;
}

PrintOutcome printFacta(const FactaEntry& e, const std::string& comn, const std::string& puntov,
                        const extlib::PrinterLoader& loader, EngineUi& ui, shell::ErrorLog& log) {
    FactaDocument d = factaDocument(e, comn, puntov);
    return runDocument(factaProfile(factaIsInvoice(e)), d.sale(), loader, ui, log);
}

}  // namespace korvex::engine::print

namespace korvex::engine::print {

FactaRecorded recordFacta(const FactaEntry& e, const PrintOutcome& o, const accounts::Shift& shift,
                          const FactaClock& clock, table::Table& diario, table::Table& movim,
                          const table::LockWait& wait) {
    const bool invoice = factaIsInvoice(e);
    const std::string tip = invoice ? "04" : "11";
    auto sign = [&](const Decimal& v) { return invoice ? v : -v; };
    const Decimal zero = Decimal::fromInt(0);

    try {
        table::Record h = diario.blankRecord();
        h.setDate("DIAFEC", clock.date);
        h.setString("DIAHORA", clock.time);
        h.setString("DIATIP", tip);
        h.setString("DIAPTEM", o.point);
        h.setInt("DIANRO", o.number);
        accounts::stampHeader(h, shift);
        h.setDecimal("DIATEXE", sign(e.exempt));
        h.setDecimal("DIATGRA", sign(e.taxed));
        h.setDecimal("DIATIVA1", sign(e.vat));
        for (const char* f : {"DIATIVA2", "DIATDTO", "DIAREC", "DIACAJ02", "DIACAJ03", "DIACAJ04",
                              "DIACAJ05", "DIACAJ06", "DIACAJ07"})
            h.setDecimal(f, zero);
        h.setDecimal("DIACAJ01", sign(e.total));
        h.setString("DIANOM", fiscal::cut(fiscal::trimmed(e.name), 20));
        h.setString("DIACUI", fiscal::trimmed(e.cuit));
        diario.setLockWait(wait);
        diario.append(h);
    } catch (const table::TableError&) {
        return FactaRecorded::NoHeader;
    }

    try {
        table::Record m = movim.blankRecord();
        m.setString("MOVTIP", tip);
        m.setString("MOVTIPREF", tip);
        m.setString("MOVPTEM", o.point);
        m.setString("MOVPTEMREF", o.point);
        m.setInt("MOVNRO", o.number);
        m.setInt("MOVNROREF", o.number);
        m.setInt("MOVREN", 1);
        m.setDate("MOVFEC", clock.date);
        m.setString("MOVHOR", clock.time);
        m.setString("MOVCLI", "0000");
        m.setString("MOVCAUS", "1");
        m.setString("MOVART", std::string(7, ' '));
        m.setInt("MOVCAN", 1);
        m.setInt("MOVFRA", 0);
        m.setDecimal("MOVPUN", sign(e.total));
        m.setDecimal("MOVIVA", sign(e.vat));
        m.setDecimal("MOVDTO", zero);
        m.setDecimal("MOVEQU", zero);
        m.setDecimal("MOVDRFCIA", zero);
        m.setString("MOVPART", "D");
        m.setString("MOVVEND", "01");
        m.setString("MOVEST", "H");
        m.setInt("MOVACTSTO", 0);
        m.setString("MOVNOM", fiscal::cut(e.detail1, 30));
        m.setString("MOVPRE", fiscal::cut(e.detail2, 24));
        movim.setLockWait(wait);
        movim.append(m);
    } catch (const table::TableError&) {
        return FactaRecorded::HeaderOnly;
    }
    return FactaRecorded::Both;
}

}  // namespace korvex::engine::print
