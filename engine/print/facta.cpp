/*
 * Checks, prints and books an invoice or credit note typed by hand, and settles one whose close
 * was left in doubt. readFactaSetup gathers the printer, data folder, kinds and shift; checkFacta
 * has to pass before issueFacta, which does not call it. issueFacta turns the entry into a made-up
 * pre-sale, prints it, and then either books it in DIARIO and MOVIM or keeps a record of unknown
 * state. unsettledFacta finds those records later, and the operator's answer leads to
 * settleFactaPrinted, which books without printing, or to clearFactaForReprint, which drops the
 * record.
 */
#include "engine/print/facta.h"

#include <filesystem>

#include "engine/core/data_tables.h"
#include "fiscal/command_text.h"
#include "invoicing/core/tables.h"
#include "invoicing/core/unknown_documents.h"
#include "platform/os/clock.h"

namespace korvex::engine::print {

namespace {

// The same rate is written as ".2100" in the profile and as "21 %" in the refusal texts, so a
// change has to reach those too.
const Decimal kRate21 = Decimal::fromInt(21);
// DIARIO's amounts are N 8,2: 99,999.99 at most, and a credit note's
// negated figures -9,999.99 at least.
const Decimal kMaxBooked(9999999, 2);
// The minus sign takes one of the 8 characters, which is why a credit note's limit is ten times
// smaller.
const Decimal kMaxBookedCredit(999999, 2);

std::string money(const Decimal& v) {
    return v.rescaled(2).toString();
}

}  // namespace

// The one VAT figure checkFacta accepts for a taxed amount: 150.00 gives 31.50.
Decimal factaVat(const Decimal& taxed) {
    return Decimal::divide(taxed * kRate21, Decimal::fromInt(100), 2);
}

// Sets the rate only, even for a taxed amount of zero; the VAT and total stay stale until
// factaAfterRate runs.
void factaAfterTaxed(FactaEntry& e) {
    e.rate = kRate21.rescaled(2);
}

void factaAfterRate(FactaEntry& e) {
    // A zero rate leaves the VAT as it was typed, but the total below is still worked out again.
    // Exempt 20.00 and taxed 100.00 at 21 give VAT 21.00 and total 141.00.
    if (!e.rate.isZero())
        e.vat = Decimal::divide(e.taxed * e.rate, Decimal::fromInt(100), 2);
    e.total = (e.exempt + e.taxed + e.vat).rescaled(2);
}

// Returns the first refusal found, with the box it belongs to, or nullopt when the entry can be
// printed. The order matters: the arithmetic checks further down count on the amounts not being
// negative.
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

    // The order here decides which box is named when several amounts are negative.
    const std::pair<FactaBox, const Decimal*> amounts[] = {{FactaBox::Exempt, &e.exempt},
                                                           {FactaBox::Taxed, &e.taxed},
                                                           {FactaBox::Rate, &e.rate},
                                                           {FactaBox::Vat, &e.vat},
                                                           {FactaBox::Total, &e.total}};
    for (const auto& [box, v] : amounts)
        if (v->isNegative())
            return FactaRefusal{box, "Los importes no pueden ser negativos"};
    // The rate matters only with a taxed amount; an exempt-only entry passes with a rate of 0, and
    // its VAT must then be zero by the next check.
    if (!e.taxed.isZero() && e.rate != kRate21)
        return FactaRefusal{FactaBox::Rate, "El Iva del importe gravado tiene que ser 21 %"};
    // Worked out again from the taxed amount, so a VAT changed by hand is refused: 100.00 needs
    // 21.00, and 20.99 does not pass.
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
    // Checking the total is enough for the other amounts too: with no negative parts, none of them
    // can exceed it. The limit itself is still accepted.
    const Decimal& limit = credit ? kMaxBookedCredit : kMaxBooked;
    if (total > limit)
        return FactaRefusal{FactaBox::Total,
                            std::string("El Total no puede pasar de ") +
                                (credit ? "9,999.99 en una nota de credito" : "99,999.99")};
    return std::nullopt;
}

namespace {

// recordFacta writes the same two types as literals, so these values and those have to change
// together.
const std::string kInvoiceTip = "04";
const std::string kCreditTip = "11";

// Builds the opening command from the pre-sale factaDocument filled in. The fields are positional,
// so an empty one is sent as DEL instead of being left out.
std::optional<std::string> opening(const Sale& s) {
    using fiscal::cut;
    using fiscal::kDel;
    using fiscal::trimmed;
    const LoadedPresale& p = s.presale;
    fiscal::Command c("@FACTABRE");
    // This letter has to agree with the one in the profile's close command. Both come from
    // factaIsInvoice on the same entry, here by way of the tip and there by way of the profile
    // chosen.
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
    // The locality is cut before it is trimmed, so leading blanks use up part of the 40.
    c.field("N").field(trimmed(p.wclidom)).field(trimmed(cut(p.wcliloc, 40))).field(kDel);
    c.field("S/remito").field(kDel).field("C");
    return c.text();
}

// The invoice and credit-note profiles differ only in the close command; the shared name lets
// unsettledFacta find both kinds with one comparison.
Profile makeProfile(bool invoice) {
    Profile p;
    p.name = "frm_facta";
    p.library = "c:\\korvex\\motorEpson\\epsonlink";
    p.logPath = "c:\\korvex\\include\\DEBUG.LOG";
    p.blankHeaderLine5 = true;
    p.headerLine5Blanks = 20;
    p.opening = opening;
    p.itemCommand = "@FACTITEM";
    // Static, because the profile lives on after this call and its tokens may need the text for as
    // long.
    static const std::string kDiscountDel = "0.000000" + std::string(fiscal::kDel);
    // One entry per field of the item command, in sending order. The quantity is a fixed 1.00,
    // which matches the movcant of 1 that factaDocument puts on its lines.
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
    // recordUnknownFacta and unsettledFacta build the point from the same "A00" and the configured
    // digit, for example "A003"; with a different prefix here, pending documents would not be
    // found.
    p.pointPrefix = "A00";
    p.cancel = kFactaCancel;
    p.notPrinted = kFactaNotGenerated;
    return p;
}

}  // namespace

// Dresses the typed entry as a pre-sale, so that the common document runner can print it. The
// exempt and taxed amounts become separate lines because each line carries a single rate.
FactaDocument factaDocument(const FactaEntry& e, std::string comn, std::string puntov) {
    FactaDocument d;
    d.presale.tip = factaIsInvoice(e) ? kInvoiceTip : kCreditTip;
    d.presale.wclinom = e.name;
    d.presale.wclicuit = e.cuit;
    d.presale.wclidom = e.address;
    d.presale.wcliloc = e.locality;
    auto line = [&](const Decimal& amount, const Decimal& rate) {
        SaleLine l;
        // Both lines carry the same two details, in the columns that the item fields
        // PresentaTrim20 and NombreTrim20 are named for.
        l.presenta = e.detail1;
        l.nombre = e.detail2;
        l.movcant = Decimal::fromInt(1);
        // The price is the amount before VAT; the rate goes beside it and the VAT itself is not
        // put on the line.
        l.movpun = amount;
        l.moviva = rate;
        d.lines.push_back(l);
    };
    // A zero amount gets no line: exempt 20.00 with taxed 100.00 gives two lines, taxed 100.00
    // alone gives one. An entry with neither would have no lines, but checkFacta refuses its zero
    // total.
    if (!e.exempt.isZero())
        line(e.exempt, Decimal::fromInt(0));
    if (!e.taxed.isZero())
        line(e.taxed, kRate21);
    d.comn = std::move(comn);
    d.puntov = std::move(puntov);
    return d;
}

// Both profiles are built once, on the first call, and live until the program ends, so the
// returned reference can be kept.
const Profile& factaProfile(bool invoice) {
    static const Profile kInvoice = makeProfile(true);
    static const Profile kCredit = makeProfile(false);
    return invoice ? kInvoice : kCredit;
}

PrintOutcome printFacta(const FactaEntry& e, const std::string& comn, const std::string& puntov,
                        const extlib::PrinterLoader& loader, EngineUi& ui, shell::ErrorLog& log) {
    // Held in a local so that anything d.sale() refers to stays alive until the run is over.
    FactaDocument d = factaDocument(e, comn, puntov);
    return runDocument(factaProfile(factaIsInvoice(e)), d.sale(), loader, ui, log);
}

}  // namespace korvex::engine::print

namespace korvex::engine::print {

// Appends the DIARIO header first and the MOVIM line second, as two separate writes with no undo.
// The return value says how far it got: after NoHeader the movim table has not been touched, and
// after HeaderOnly the header stays. `why` may be null and is set only on failure.
FactaRecorded recordFacta(const FactaEntry& e, const PrintOutcome& o, const accounts::Shift& shift,
                          const FactaClock& clock, table::Table& diario, table::Table& movim,
                          const table::LockWait& wait, std::string* why) {
    const bool invoice = factaIsInvoice(e);
    const std::string tip = invoice ? "04" : "11";
    // Credit notes are booked with the sign turned: a total of 121.00 goes in as -121.00.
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
        // Written as explicit zeros, so the DIACAJ fields add up to the total that DIACAJ01 holds
        // alone.
        for (const char* f : {"DIATIVA2", "DIATDTO", "DIAREC", "DIACAJ02", "DIACAJ03", "DIACAJ04",
                              "DIACAJ05", "DIACAJ06", "DIACAJ07"})
            h.setDecimal(f, zero);
        h.setDecimal("DIACAJ01", sign(e.total));
        // Trimmed before the cut, so leading blanks do not use up the 20 characters.
        h.setString("DIANOM", fiscal::cut(fiscal::trimmed(e.name), 20));
        h.setString("DIACUI", fiscal::trimmed(e.cuit));
        diario.setLockWait(wait);
        diario.append(h);
    } catch (const table::TableError& error) {
        if (why)
            *why = error.what();
        return FactaRecorded::NoHeader;
    }

    try {
        table::Record m = movim.blankRecord();
        // The document refers to itself: the REF fields repeat its own type, point and number.
        m.setString("MOVTIP", tip);
        m.setString("MOVTIPREF", tip);
        m.setString("MOVPTEM", o.point);
        m.setString("MOVPTEMREF", o.point);
        m.setInt("MOVNRO", o.number);
        m.setInt("MOVNROREF", o.number);
        // A single row stands for the whole document, even when an exempt and a taxed item were
        // printed.
        m.setInt("MOVREN", 1);
        m.setDate("MOVFEC", clock.date);
        m.setString("MOVHOR", clock.time);
        m.setString("MOVCLI", "0000");
        m.setString("MOVCAUS", "1");
        m.setString("MOVART", std::string(7, ' '));
        m.setInt("MOVCAN", 1);
        m.setInt("MOVFRA", 0);
        // One unit at the full total, VAT included. The sign goes on the amounts and not on the
        // quantity: a credit note of 121.00 has MOVCAN 1, MOVPUN -121.00 and MOVIVA -21.00.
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
    } catch (const table::TableError& error) {
        if (why)
            *why = error.what();
        return FactaRecorded::HeaderOnly;
    }
    return FactaRecorded::Both;
}

}  // namespace korvex::engine::print

// ---- Set-up and one document.
namespace korvex::engine::print {

namespace {

const char* const kCannotPrint = ": NO SE PUEDE FACTURAR";

// Leading blanks stay; only the padding at the end of a table field goes.
std::string trimmedRight(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Exactly one character, so an empty, blank or two-digit point of sale fails.
bool oneDigit(const std::string& s) {
    return s.size() == 1 && s[0] >= '0' && s[0] <= '9';
}

// Only the data folder is filled in, so the result serves to locate tables and not as the engine's
// full settings.
EngineSettings dataFolder(const FactaSetup& setup) {
    EngineSettings s;
    s.rdbf = setup.rutadbf;
    return s;
}

// The documents of unknown state are keyed by a pre-sale's identity; a
// manual document has none, so it is recorded under today's date, the type
// and point it was sent as, and the first number from 1 up that no record of
// that day holds: two manual documents in doubt on one day keep a row each.
void recordUnknownFacta(const FactaEntry& e, const FactaSetup& setup, const PrintOutcome& o,
                        const os::PathMapper& mapper, EngineUi& ui, shell::ErrorLog& log,
                        const table::LockWait& wait) {
    const os::DateTime now = os::clock().now();
    const invoicing::VoucherFolder folder{&mapper, setup.rutadbf};
    invoicing::UnknownDocument d;
    d.presale.date = now.yyyymmdd();
    d.presale.id.type = factaIsInvoice(e) ? kInvoiceTip : kCreditTip;
    // When the run left no point, it is put together as unsettledFacta will look for it: digit 2
    // gives "A002".
    d.presale.id.point = o.point.empty() ? "A00" + setup.puntov : o.point;
    d.printer = fiscal::trimmed(setup.sigla);
    d.letter = 'A';
    d.kind = std::string(factaProfile(factaIsInvoice(e)).name);
    d.sentDate = now.yyyymmdd();
    d.sentTime = now.hhmmss();
    d.program = std::string(invoicing::kProgramEngine);
    d.words = o.words;
    try {
        // This number is only a key and not the fiscal one, which is unknown here. With 1 and 2
        // taken today, the loop stops at 3.
        std::int64_t n = 1;
        while (invoicing::findUnknown(folder, d.presale.date,
                                      {d.presale.id.type, d.presale.id.point, n}))
            ++n;
        d.presale.id.number = n;
        invoicing::recordUnknown(folder, d, wait);
    } catch (const std::exception& error) {
        // The printer may have issued the document, so a failure to record it is told to the
        // operator and logged instead of thrown; issueFacta still ends as Unknown.
        const std::string text =
            "EL COMPROBANTE QUEDO EN ESTADO DESCONOCIDO Y NO SE PUDO REGISTRAR: VERIFIQUE EN LA "
            "IMPRESORA ANTES DE VOLVER A FACTURARLO";
        ui.tell(text);
        log.log("frm_facta.Facturar", kErrUnknownState, text + " (" + error.what() + ")");
    }
}

// The header and the line of a printed document; what could not be
// appended is told with the fiscal point and number, and logged.
FactaEnd recordPrinted(const FactaEntry& e, const FactaSetup& setup, const PrintOutcome& o,
                       const os::PathMapper& mapper, EngineUi& ui, shell::ErrorLog& log,
                       const table::LockWait& wait) {
    FactaEnd end = FactaEnd::NotRecorded;
    const std::string voucher = o.point + "-" + std::to_string(o.number);
    // Read once, so the header and the line carry the same date and time.
    const os::DateTime now = os::clock().now();
    std::string why;
    // The starting value covers a table that cannot be opened: the exception skips recordFacta,
    // and the switch below reports that nothing was booked.
    FactaRecorded recorded = FactaRecorded::NoHeader;
    try {
        const EngineSettings folder = dataFolder(setup);
        // Both tables are opened before anything is written, so a MOVIM that does not open leaves
        // DIARIO without a header that lacks its line.
        table::Table diario = openDataTable(mapper, folder, invoicing::tables::diario());
        table::Table movim = openDataTable(mapper, folder, invoicing::tables::movim());
        recorded = recordFacta(e, o, setup.shift, {now.yyyymmdd(), now.hhmmss()}, diario, movim,
                               wait, &why);
    } catch (const std::exception& error) {
        why = error.what();
    }
    // The paper is already out, so a failed write ends in a message with the voucher number that
    // warns against printing it again.
    switch (recorded) {
        case FactaRecorded::Both:
            end = FactaEnd::Recorded;
            break;
        case FactaRecorded::NoHeader: {
            end = FactaEnd::NotRecorded;
            const std::string text = "EL COMPROBANTE " + voucher +
                                     " SE IMPRIMIO Y NO SE PUDO GRABAR EN DIARIO NI EN MOVIM: NO "
                                     "LO VUELVA A IMPRIMIR";
            ui.tell(text);
            log.log("frm_facta.Facturar", kErrWriteBack, text + " (" + why + ")");
            break;
        }
        case FactaRecorded::HeaderOnly: {
            end = FactaEnd::HeaderOnly;
            const std::string text = "EL COMPROBANTE " + voucher +
                                     " SE IMPRIMIO Y SE GRABO EN DIARIO, PERO NO SU DETALLE EN "
                                     "MOVIM: NO LO VUELVA A IMPRIMIR";
            ui.tell(text);
            log.log("frm_facta.Facturar", kErrWriteBack, text + " (" + why + ")");
            break;
        }
    }
    return end;
}

}  // namespace

// Reads the set-up step by step and stops at the first failure with its text in `problem`; what
// comes after that step keeps its defaults, so the rest is usable only when `problem` is empty.
FactaSetup readFactaSetup(const os::PathMapper& mapper) {
    FactaSetup s;
    std::optional<tables::PrinterSetup> row;
    try {
        row = tables::readConffis(mapper.mapFile(tables::kEngineConffisPath, ".dbf"),
                                  tables::ConffisRow::FirstMarked);
    } catch (const std::exception& error) {
        s.problem = std::string("NO SE PUDO LEER conffis (") + error.what() + ")" + kCannotPrint;
        return s;
    }
    if (!row) {
        s.problem = std::string("NO HAY IMPRESOR FISCAL MARCADO CON X EN conffis") + kCannotPrint;
        return s;
    }
    s.comn = row->puerto;
    s.puntov = row->puntovText;
    // Trimmed before the test below, so a path made of blanks counts as missing.
    s.rutadbf = fiscal::trimmed(row->rutadbf);
    s.sigla = row->sigla;
    if (s.rutadbf.empty()) {
        s.problem = std::string("conffis SIN RUTA DE LA BASE DE DATOS (rutadbf)") + kCannotPrint;
        return s;
    }
    // A blank digit would put the document at "A00" + blank.
    if (!oneDigit(s.puntov)) {
        s.problem = "conffis CON PUNTO DE VENTA (puntov) \"" + s.puntov +
                    "\" INVALIDO, DEBE SER UN DIGITO DE 0 A 9" + kCannotPrint;
        return s;
    }
    try {
        const std::filesystem::path file = mapper.mapFile(tables::kComprobPath, ".dbf");
        // A missing file is not an exception here: it leaves the list empty, and the check for no
        // kinds reports it.
        if (std::filesystem::exists(file)) {
            table::Table t = table::Table::open(file);
            for (bool on = t.first(); on; on = t.next())
                s.kinds.push_back(
                    {trimmedRight(t.getString("DETALLE")), std::string(t.getString("ID"))});
        }
    } catch (const std::exception& error) {
        s.problem = std::string("NO SE PUDO LEER comprob (") + error.what() + ")" + kCannotPrint;
        return s;
    }
    if (s.kinds.empty()) {
        s.problem = std::string("NO HAY TIPOS DE COMPROBANTE EN comprob") + kCannotPrint;
        return s;
    }
    try {
        // Needs rutadbf, which dataFolder takes from the set-up being filled, so it cannot move
        // above the conffis step.
        s.shift = accounts::leoturnos(mapper.mapFile(dataFolder(s).dataTable("TURNOS"), ".dbf"));
    } catch (const std::exception& error) {
        s.problem = std::string("NO SE PUDO LEER TURNOS (") + error.what() + ")" + kCannotPrint;
        return s;
    }
    return s;
}

// Prints once and lets the outcome decide the rest: in doubt, it is kept as an unknown document;
// with a number to book, it goes to DIARIO and MOVIM; otherwise nothing is written.
FactaIssued issueFacta(const FactaEntry& e, const FactaSetup& setup, const os::PathMapper& mapper,
                       const extlib::PrinterLoader& loader, EngineUi& ui, shell::ErrorLog& log,
                       const table::LockWait& wait) {
    FactaIssued r;
    r.outcome = printFacta(e, setup.comn, setup.puntov, loader, ui, log);
    // Handled before any booking: without a confirmed number there is nothing to put in DIARIO,
    // and the record left here is what unsettledFacta later offers for settling.
    if (r.outcome.state == PrintOutcome::State::Unknown) {
        recordUnknownFacta(e, setup, r.outcome, mapper, ui, log, wait);
        r.end = FactaEnd::Unknown;
        return r;
    }
    // Nothing to book, so the end keeps the default it has in FactaIssued.
    if (!r.outcome.rekey())
        return r;

    r.end = recordPrinted(e, setup, r.outcome, mapper, ui, log, wait);
    return r;
}

}  // namespace korvex::engine::print

// ---- Settling a document whose close was in doubt.
namespace korvex::engine::print {

namespace {

invoicing::VoucherFolder voucherFolder(const FactaSetup& setup, const os::PathMapper& mapper) {
    return invoicing::VoucherFolder{&mapper, setup.rutadbf};
}

std::string described(const invoicing::UnknownDocument& d) {
    return d.presale.id.type + " " + d.presale.id.point + " enviado el " + d.sentDate + " " +
           d.sentTime;
}

}  // namespace

std::vector<invoicing::UnknownDocument> unsettledFacta(const FactaSetup& setup,
                                                       const os::PathMapper& mapper) {
    std::vector<invoicing::UnknownDocument> out;
    const std::string point = "A00" + setup.puntov;
    // Other programs and printers can have rows in the same store, so a row counts only with this
    // program, this document kind and the configured point. Comparing with the invoice profile's
    // name covers credit notes too, as both profiles share it.
    for (invoicing::UnknownDocument& d : invoicing::allUnknown(voucherFolder(setup, mapper)))
        if (d.program == invoicing::kProgramEngine && d.kind == factaProfile(true).name &&
            d.presale.id.point == point)
            out.push_back(std::move(d));
    return out;
}

// Books a document the operator says was printed, under the number read from the paper, and then
// removes its record of unknown state. The booking comes first: if it fails, the record is still
// there for another try. The entry is taken by value, so changing its kind does not touch the
// caller's.
FactaSettled settleFactaPrinted(FactaEntry e, const FactaSetup& setup,
                                const invoicing::UnknownDocument& held, std::string_view typed,
                                const os::PathMapper& mapper, EngineUi& ui, shell::ErrorLog& log,
                                const table::LockWait& wait) {
    FactaSettled r;
    r.number = fiscal::documentNumber(typed);
    // Turned down before anything is logged or written, so the operator can simply type the number
    // again.
    if (r.number <= 0) {
        r.badNumber = true;
        return r;
    }
    // Booked as what was sent, whatever the kind box shows now.
    const bool invoice = held.presale.id.type == kInvoiceTip;
    // factaIsInvoice reads the kind from the entry, and the booking depends on it for type and
    // sign. A kind that already means a credit note is left alone.
    if (invoice)
        e.kindId = "F";
    else if (factaIsInvoice(e))
        e.kindId = "C";
    // An outcome made up as if the printer had just answered lets recordPrinted do the booking as
    // after a normal print.
    const PrintOutcome o = PrintOutcome::printed(r.number, held.presale.id.point);
    const std::string voucher = o.point + "-" + std::to_string(o.number);
    // Logged before the booking, so the operator's answer is on file even if the booking fails.
    log.log("frm_facta.Facturar", kErrUnknownState,
            "comprobante en estado desconocido " + described(held) +
                ": el operador dice que salio impreso con el numero " + voucher);

    bool already = false;
    try {
        table::Table diario = openDataTable(mapper, dataFolder(setup), invoicing::tables::diario());
        // Guards against a second booking: if an earlier try wrote the header but could not clear
        // the record, answering again with the same number finds the header and goes straight to
        // clearing. The search uses today's date, the one recordPrinted would write.
        already = invoicing::findHeader(diario, os::clock().now().yyyymmdd(),
                                        {invoice ? kInvoiceTip : kCreditTip, o.point, o.number})
                      .has_value();
    } catch (const std::exception&) {
        // Unreadable: the append below says why.
    }
    r.end = already ? FactaEnd::Recorded : recordPrinted(e, setup, o, mapper, ui, log, wait);
    // Only NotRecorded stops here. HeaderOnly goes on to clear the record, since the header is
    // already in DIARIO.
    if (r.end == FactaEnd::NotRecorded)
        return r;  // still in doubt for the programs: the row stays

    // A row already gone (settled elsewhere meanwhile) is as good as cleared.
    try {
        // The key is the one the record was stored under, with its provisional number, and not the
        // number just typed.
        invoicing::clearUnknown(voucherFolder(setup, mapper), held.presale.date, held.presale.id,
                                wait);
        r.cleared = true;
    } catch (const std::exception& error) {
        const std::string text =
            "EL COMPROBANTE " + voucher +
            " SE GRABO, PERO NO SE PUDO BORRAR DE LOS COMPROBANTES EN ESTADO DESCONOCIDO "
            "(CPBTDESC): AL VOLVER A FACTURAR RESPONDA SI CON EL MISMO NUMERO";
        ui.tell(text);
        log.log("frm_facta.Facturar", kErrWriteBack, text + " (" + error.what() + ")");
    }
    return r;
}

// For a document the operator says did not come out: removes its record of unknown state. On false
// the record may still be there, and the operator has been told that invoicing again is not
// possible yet.
bool clearFactaForReprint(const FactaSetup& setup, const invoicing::UnknownDocument& held,
                          const os::PathMapper& mapper, EngineUi& ui, shell::ErrorLog& log,
                          const table::LockWait& wait) {
    try {
        invoicing::clearUnknown(voucherFolder(setup, mapper), held.presale.date, held.presale.id,
                                wait);
    } catch (const std::exception& error) {
        const std::string text =
            "NO SE PUDO BORRAR EL COMPROBANTE EN ESTADO DESCONOCIDO DE CPBTDESC: NO SE PUEDE "
            "FACTURAR DE NUEVO TODAVIA";
        ui.tell(text);
        log.log("frm_facta.Facturar", kErrWriteBack, text + " (" + error.what() + ")");
        return false;
    }
    // Logged only once the record is gone, because the text says the document may be invoiced
    // again.
    log.log("frm_facta.Facturar", kErrUnknownState,
            "comprobante en estado desconocido " + described(held) +
                ": el operador dice que no salio impreso; se puede facturar de nuevo");
    return true;
}

}  // namespace korvex::engine::print
