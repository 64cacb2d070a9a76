/*
 * Turns command texts into calls of the frame builders. A handler gets the driver and the command
 * text, reads its fields by number, counting from 1, and returns the builder's result; handlers
 * whose command takes no fields ignore the text. ponePreferencia is the exception: it fills the
 * frame itself, because its number of fields is open. The handlers keep no state between calls and
 * are reached through the table that commandTable() hands out, so a new command needs both a
 * handler and an entry there.
 */
#include "driver/epson/command_table.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "driver/epson/builders.h"

namespace korvex::driver::epson {

namespace {

// Field n of a command text becomes argument n of the builder. ParamString's
// result lives only until its next call, so every text field is copied into
// storage of its own before the next one is read; the copies die with the
// handler, after its builder returned.
// Reads text field n into storage of its own.
std::string textField(Driver& d, const char* text, int n) {
    return d.ParamString(text, n);
}

int estado(Driver& d, const char* t) {
    return StatusRequest(d, d.ParamByte(t, 1));
}

int cierre(Driver& d, const char* t) {
    // C++ leaves the order in which arguments are evaluated open. That does no harm here, since
    // each read names its field number and yields a plain byte.
    return DailyClose(d, d.ParamByte(t, 1), d.ParamByte(t, 2));
}

int auditoriaF(Driver& d, const char* t) {
    std::string from = textField(d, t, 1);
    std::string to = textField(d, t, 2);
    // The pointers lead into from and to, which stay alive until the builder has returned. Passing
    // two ParamString results directly would leave the first one overwritten by the second.
    return DailyCloseByDate(d, from.c_str(), to.c_str(), d.ParamByte(t, 3));
}

int auditoriaZ(Driver& d, const char* t) {
    return DailyCloseByNumber(d, d.ParamInt(t, 1), d.ParamInt(t, 2), d.ParamByte(t, 3));
}

int tiqueAbre(Driver& d, const char* t) {
    return OpenFiscalReceipt(d, d.ParamByte(t, 1));
}

int tiqueTexto(Driver& d, const char* t) {
    std::string text = textField(d, t, 1);
    return PrintFiscalText(d, text.c_str());
}

int tiqueItem(Driver& d, const char* t) {
    std::string description = textField(d, t, 1);
    return PrintLineItem(d, description.c_str(), d.ParamDouble(t, 2), d.ParamDouble(t, 3),
                         d.ParamDouble(t, 4), d.ParamByte(t, 5), d.ParamInt(t, 6),
                         d.ParamDouble(t, 7), d.ParamDouble(t, 8));
}

int tiqueSubtotal(Driver& d, const char* t) {
    Byte print = d.ParamByte(t, 1);
    std::string text = textField(d, t, 2);
    return Subtotal(d, print, text.c_str());
}

int tiquePago(Driver& d, const char* t) {
    std::string description = textField(d, t, 1);
    return ReturnRecharge(d, description.c_str(), d.ParamDouble(t, 2), d.ParamByte(t, 3));
}

int tiqueCierra(Driver& d, const char* t) {
    return CloseFiscalReceipt(d, d.ParamByte(t, 1));
}

// Serves both @TIQUECANCEL and @TIQUECANCELA. Any fields in the text are ignored, as the builder
// supplies the description, amount and kind.
int tiqueCancela(Driver& d, const char*) {
    return TiqueCancel(d);
}

int noFisAbre(Driver& d, const char*) {
    return OpenNonFiscalReceipt(d);
}

int noFisItem(Driver& d, const char* t) {
    std::string text = textField(d, t, 1);
    return PrintNonFiscalText(d, text.c_str());
}

int noFisCierra(Driver& d, const char* t) {
    return CloseNonFiscalReceipt(d, d.ParamByte(t, 1));
}

// Field layout: 1 to 9 are the first texts, 10 the amount, 11 to 18 the second texts and 19 to 21
// the flags. The second loop, for example, ends with i = 7 and field 18.
int dnfhTarjeta(Driver& d, const char* t) {
    std::string texts1[9], texts2[8];
    VoucherData v{};
    for (int i = 0; i < 9; ++i) {
        texts1[i] = textField(d, t, 1 + i);
        // The pointer is taken after the assignment and the string is not changed again. A later
        // assignment to the same element could move its storage and leave v pointing at freed
        // memory.
        v.texts1[i] = texts1[i].c_str();
    }
    v.amount = d.ParamDouble(t, 10);
    for (int i = 0; i < 8; ++i) {
        texts2[i] = textField(d, t, 11 + i);
        v.texts2[i] = texts2[i].c_str();
    }
    for (int i = 0; i < 3; ++i)
        v.flags[i] = d.ParamByte(t, 19 + i);
    return SetVoucherData(d, v);
}

// Fields 1 to 13 are the texts and 14 to 18 the flags, so the last flag, i = 4, comes from field
// 18.
int dnfhObraSocial(Driver& d, const char* t) {
    std::string texts[13];
    PharmacyDocument p{};
    for (int i = 0; i < 13; ++i) {
        texts[i] = textField(d, t, 1 + i);
        p.texts[i] = texts[i].c_str();
    }
    for (int i = 0; i < 5; ++i)
        p.flags[i] = d.ParamByte(t, 14 + i);
    return DNFHFarmacias(d, p);
}

int preferencia(Driver& d, const char* t) {
    std::string texts[7];
    // The builder takes a reference to an array of seven pointers, so a different size here would
    // not compile. The strings in texts own what these pointers lead to.
    const char* args[7];
    for (int i = 0; i < 7; ++i) {
        texts[i] = textField(d, t, 1 + i);
        args[i] = texts[i].c_str();
    }
    return SetUserPreferences(d, args);
}

// Field 1 is the command byte in hexadecimal, every further field up to the
// first absent one a text of at most 16. Without a command byte there is no
// frame to send at all: the command is refused and the reply state stays.
int ponePreferencia(Driver& d, const char* t) {
    std::vector<std::string> fields;
    // There is no upper limit on n: the first field that is empty or starts with DEL ends the
    // list. If fields 1, 2 and 4 are filled and 3 is empty, field 4 is not sent.
    for (int n = 1;; ++n) {
        std::string f = textField(d, t, n);
        // Only the first byte is compared, so a field that has more text after a leading DEL ends
        // the list as well.
        if (f.empty() || static_cast<Byte>(f[0]) == 0x7F)
            break;
        fields.push_back(std::move(f));
    }
    // Tested before d.frame() is touched, so a refused command does not begin a frame.
    if (fields.empty())
        return -1;
    FrameBuilder& f = d.frame();
    // Base 16 accepts digits with or without a leading 0x, and the mask keeps the low byte: "1A5"
    // reads as 0x1A5 and gives command byte 0xA5.
    f.NewFrame(static_cast<Byte>(std::strtoul(fields[0].c_str(), nullptr, 16) & 0xFF));
    int r = 0;
    // Starts at 1 because fields[0] has already gone out as the command byte. A failed field is
    // recorded in r and the loop carries on with the next.
    for (std::size_t i = 1; i < fields.size(); ++i)
        r |= f.CampoString(fields[i].c_str(), 16);
    // The bitwise OR evaluates both sides, so the frame is ended and sent even when r is already
    // -1. A logical || would skip the exchange in that case.
    return r | d.endSendExchange();
}

int leePreferencia(Driver& d, const char* t) {
    return ReadUserPreferences(d, d.ParamByte(t, 1), d.ParamByte(t, 2), d.ParamByte(t, 3));
}

int eligeEstacion(Driver& d, const char* t) {
    // The array starts out uninitialised; the loop fills all five elements from fields 1 to 5
    // before the builder reads them.
    Byte stations[5];
    for (int i = 0; i < 5; ++i)
        stations[i] = d.ParamByte(t, 1 + i);
    return PrepareMainStation(d, stations);
}

int cortaPapel(Driver& d, const char*) {
    return PaperCut(d);
}

// This and the next three handlers differ only in the builder they call; field 1 is the number of
// lines in each.
int avanzaTique(Driver& d, const char* t) {
    return FeedReceipt(d, d.ParamInt(t, 1));
}
int avanzaAudit(Driver& d, const char* t) {
    return FeedJournal(d, d.ParamInt(t, 1));
}
int avanzaAmbos(Driver& d, const char* t) {
    return FeedReceiptJournal(d, d.ParamInt(t, 1));
}
int avanzaHoja(Driver& d, const char* t) {
    return FeedSlip(d, d.ParamInt(t, 1));
}

int poneFecHora(Driver& d, const char* t) {
    std::string date = textField(d, t, 1);
    std::string time = textField(d, t, 2);
    return SetDateTime(d, date.c_str(), time.c_str());
}

int pideFecHora(Driver& d, const char*) {
    return GetDateTime(d);
}

// Serves both @ENCABEZADO and @PONEENCABEZADO, with the line number in field 1 and the text in
// field 2.
int encabezado(Driver& d, const char* t) {
    int line = d.ParamInt(t, 1);
    std::string text = textField(d, t, 2);
    return SetHeaderTrailer(d, line, text.c_str());
}

int pideEncabezado(Driver& d, const char* t) {
    return GetHeaderTrailer(d, d.ParamInt(t, 1));
}

int abreCajon1(Driver& d, const char*) {
    return OpenDrawer1(d);
}
int abreCajon2(Driver& d, const char*) {
    return OpenDrawer2(d);
}

// Reads 19 fields in the order of InvoiceOpening: the five extra texts are fields 14 to 18 and the
// mark is field 19. The texts go into local strings first, and the pointers in o are set once
// these are filled.
int factAbre(Driver& d, const char* t) {
    InvoiceOpening o{};
    o.kind = d.ParamByte(t, 1);
    o.station = d.ParamByte(t, 2);
    o.letter = d.ParamByte(t, 3);
    o.copies = d.ParamByte(t, 4);
    o.format = d.ParamByte(t, 5);
    std::string lines = textField(d, t, 6);
    o.sellerVat = d.ParamByte(t, 7);
    o.buyerVat = d.ParamByte(t, 8);
    std::string name = textField(d, t, 9);
    std::string address = textField(d, t, 10);
    std::string docKind = textField(d, t, 11);
    std::string docNumber = textField(d, t, 12);
    o.goods = d.ParamByte(t, 13);
    std::string extra[5];
    for (int i = 0; i < 5; ++i)
        extra[i] = textField(d, t, 14 + i);
    o.mark = d.ParamByte(t, 19);
    o.lines = lines.c_str();
    o.name = name.c_str();
    o.address = address.c_str();
    o.docKind = docKind.c_str();
    o.docNumber = docNumber.c_str();
    for (int i = 0; i < 5; ++i)
        o.extra[i] = extra[i].c_str();
    return OpenFiscalReceiptEx(d, o);
}

// Reads 12 fields. The three extra texts are fields 8 to 10, between the coefficient and the rate,
// so rate and amount are fields 11 and 12.
int factItem(Driver& d, const char* t) {
    InvoiceItem item{};
    std::string description = textField(d, t, 1);
    item.quantity = d.ParamDouble(t, 2);
    item.price = d.ParamDouble(t, 3);
    item.vatRate = d.ParamDouble(t, 4);
    item.qualifier = d.ParamByte(t, 5);
    item.internalTaxes = d.ParamInt(t, 6);
    item.coefficient = d.ParamDouble(t, 7);
    std::string extra[3];
    for (int i = 0; i < 3; ++i)
        extra[i] = textField(d, t, 8 + i);
    item.rate = d.ParamDouble(t, 11);
    item.amount = d.ParamDouble(t, 12);
    item.description = description.c_str();
    for (int i = 0; i < 3; ++i)
        item.extra[i] = extra[i].c_str();
    return PrintLineItemEx(d, item);
}

int factSubtotal(Driver& d, const char* t) {
    Byte print = d.ParamByte(t, 1);
    std::string text = textField(d, t, 2);
    return SubtotalEx(d, print, text.c_str());
}

int factPago(Driver& d, const char* t) {
    std::string description = textField(d, t, 1);
    return ReturnRechargeEx(d, description.c_str(), d.ParamDouble(t, 2), d.ParamByte(t, 3));
}

// The kind is field 2 and the amount field 3, the reverse of factPago. Byte and double convert
// into each other silently, so the compiler would not report a swap.
int factPercep(Driver& d, const char* t) {
    std::string description = textField(d, t, 1);
    return PerceptionsEx(d, description.c_str(), d.ParamByte(t, 2), d.ParamDouble(t, 3));
}

int factCierra(Driver& d, const char* t) {
    Byte kind = d.ParamByte(t, 1);
    Byte letter = d.ParamByte(t, 2);
    std::string text = textField(d, t, 3);
    return CloseFiscalReceiptEx(d, kind, letter, text.c_str());
}

int cierreZ(Driver& d, const char*) {
    return CierreZ(d);
}
int cierreX(Driver& d, const char*) {
    return CierreX(d);
}

int pause(Driver& d, const char* t) {
    return Pause(d, d.ParamInt(t, 1));
}

int sincro(Driver& d, const char*) {
    return Sincro(d);
}

int factCancela(Driver& d, const char*) {
    return FactCancel(d);
}

// Three handlers are listed under two names each. Some names begin with another entry's name, such
// as @CIERREZ with @CIERRE, so a name must be compared as a whole: a match on the beginning alone
// would stop at the earlier, shorter entry. The last entry, with a null name, must stay last.
const CommandEntry kTable[] = {
    {"@ESTADO", &estado},
    {"@CIERRE", &cierre},
    {"@AUDITORIAF", &auditoriaF},
    {"@AUDITORIAZ", &auditoriaZ},
    {"@TIQUEABRE", &tiqueAbre},
    {"@TIQUETEXTO", &tiqueTexto},
    {"@TIQUEITEM", &tiqueItem},
    {"@TIQUESUBTOTAL", &tiqueSubtotal},
    {"@TIQUEPAGO", &tiquePago},
    {"@TIQUECIERRA", &tiqueCierra},
    {"@TIQUECANCEL", &tiqueCancela},
    {"@TIQUECANCELA", &tiqueCancela},
    {"@NOFISABRE", &noFisAbre},
    {"@NOFISITEM", &noFisItem},
    {"@NOFISCIERRA", &noFisCierra},
    {"@DNFHTARJETADECREDITO", &dnfhTarjeta},
    {"@DNFHOBRASOCIAL", &dnfhObraSocial},
    {"@PREFERENCIA", &preferencia},
    {"@PONEPREFERENCIA", &ponePreferencia},
    {"@LEEPREFERENCIA", &leePreferencia},
    {"@ELIGEESTACION", &eligeEstacion},
    {"@CORTAPAPEL", &cortaPapel},
    {"@AVANZATIQUE", &avanzaTique},
    {"@AVANZAAUDIT", &avanzaAudit},
    {"@AVANZAAMBOS", &avanzaAmbos},
    {"@AVANZAHOJA", &avanzaHoja},
    {"@PONEFECHORA", &poneFecHora},
    {"@PIDEFECHORA", &pideFecHora},
    {"@ENCABEZADO", &encabezado},
    {"@PONEENCABEZADO", &encabezado},
    {"@PIDEENCABEZADO", &pideEncabezado},
    {"@ABRECAJON1", &abreCajon1},
    {"@ABRECAJON2", &abreCajon2},
    {"@FACTABRE", &factAbre},
    {"@FACTITEM", &factItem},
    {"@FACTSUBTOTAL", &factSubtotal},
    {"@FACTPAGO", &factPago},
    {"@FACTPERCEP", &factPercep},
    {"@FACTCIERRA", &factCierra},
    {"@CIERREZ", &cierreZ},
    {"@CIERREX", &cierreX},
    {"@PAUSE", &pause},
    {"@SINCRO", &sincro},
    {"@FACTCANCEL", &factCancela},
    {"@FACTCANCELA", &factCancela},
    {nullptr, nullptr},
};

}  // namespace

// The span covers a static array, so it stays valid as long as the module is loaded. Its size
// counts the end entry too: 46 for 45 names.
std::span<const CommandEntry> commandTable() {
    return kTable;
}

}  // namespace korvex::driver::epson
