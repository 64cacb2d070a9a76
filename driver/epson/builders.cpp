/*
 * Turns each call into one printer command: NewFrame starts the frame with the command byte, the
 * Campo encoders add the fields in order, and finish() ends it and runs the exchange. All builders
 * share the driver's one frame and one reply, so a command has to be finished before the next
 * begins, and its reply must be read before then. Sincro depends on this, choosing its next
 * command from the last reply. The results are OR-ed together, and 0 means that every step
 * succeeded.
 */
#include "driver/epson/builders.h"

#include <cstdlib>

#include "platform/os/clock.h"

namespace korvex::driver::epson {

namespace {

// Fiscal status bits 12-14: a ticket, invoice or non-fiscal document is open.
constexpr std::uint16_t kDocumentOpen = 0x7000;

// The printer knows invoices and credit notes as T, R and M; the callers'
// F (invoice to a final consumer) is the same document.
Byte invoiceKind(Byte kind) {
    return kind == 'F' ? Byte{'T'} : kind;
}

// Runs the end of every builder and folds in the encoders' results.
int finish(Driver& d, int fields) {
    // Both sides of | are evaluated, so the exchange runs even when an encoder reported a failure.
    // The sum is 0 only if both are 0; a field result of -1 has all bits set and stays -1 whatever
    // the exchange gives.
    return fields | d.endSendExchange();
}

// With no encoder to fail, the result is that of the exchange alone.
int noFields(Driver& d, Byte command) {
    d.frame().NewFrame(command);
    return finish(d, 0);
}

// The four feed commands differ only in their command byte. NewFrame stands in a statement of its
// own because it must run before CampoInt adds to the frame.
int feed(Driver& d, Byte command, int lines) {
    FrameBuilder& f = d.frame();
    f.NewFrame(command);
    return finish(d, f.CampoInt(lines, 2));
}

}  // namespace

// The answer is left in d.reply(), where Sincro picks it up after asking with 'N' and 'D'.
int StatusRequest(Driver& d, Byte kind) {
    FrameBuilder& f = d.frame();
    f.NewFrame(0x2A);
    return finish(d, f.CampoByte(kind, "NPCAD"));
}

int DailyClose(Driver& d, Byte kind, Byte mode) {
    FrameBuilder& f = d.frame();
    f.NewFrame(0x39);
    int r = f.CampoByte(kind, "ZX");
    // The |= form keeps calling the encoders after one has failed, where || would skip the rest.
    // The mode goes in raw, without a set of accepted letters.
    r |= f.CampoRawByte(mode);
    return finish(d, r);
}

int DailyCloseByDate(Driver& d, const char* from, const char* to, Byte mode) {
    FrameBuilder& f = d.frame();
    f.NewFrame(0x3A);
    int r = f.CampoString(from, 6);
    r |= f.CampoString(to, 6);
    r |= f.CampoRawByte(mode);
    return finish(d, r);
}

int DailyCloseByNumber(Driver& d, int from, int to, Byte mode) {
    FrameBuilder& f = d.frame();
    f.NewFrame(0x3B);
    int r = f.CampoInt(from, 4);
    r |= f.CampoInt(to, 4);
    r |= f.CampoRawByte(mode);
    return finish(d, r);
}

int OpenFiscalReceipt(Driver& d, Byte kind) {
    FrameBuilder& f = d.frame();
    f.NewFrame(0x40);
    return finish(d, f.CampoByte(kind, "CG"));
}

int PrintFiscalText(Driver& d, const char* text) {
    FrameBuilder& f = d.frame();
    f.NewFrame(0x41);
    return finish(d, f.CampoString(text, 30));
}

// The sequence of calls is the layout of the frame, so a field cannot be moved without changing
// the command.
int PrintLineItem(Driver& d, const char* description, double quantity, double price, double vatRate,
                  Byte qualifier, int internalTaxes, double coefficient, double amount) {
    FrameBuilder& f = d.frame();
    f.NewFrame(0x42);
    int r = f.CampoString(description, 20);
    r |= f.CampoDouble(quantity, 8, 3);
    r |= f.CampoDouble(price, 9, 2);
    r |= f.CampoDouble(vatRate, 4, 4);
    r |= f.CampoByte(qualifier, "MmRr");
    r |= f.CampoInt(internalTaxes, 5);
    r |= f.CampoDouble(coefficient, 8, 8);
    r |= f.CampoDouble(amount, 17, 8);
    return finish(d, r);
}

int Subtotal(Driver& d, Byte print, const char* text) {
    FrameBuilder& f = d.frame();
    f.NewFrame(0x43);
    int r = f.CampoRawByte(print);
    r |= f.CampoString(text, 25);
    return finish(d, r);
}

// ReturnRechargeEx takes the same arguments under another command byte, but with other limits: the
// description has 35 here and 25 there, the amount 9 here and 12 there.
int ReturnRecharge(Driver& d, const char* description, double amount, Byte kind) {
    FrameBuilder& f = d.frame();
    f.NewFrame(0x44);
    int r = f.CampoString(description, 35);
    r |= f.CampoDouble(amount, 9, 2);
    r |= f.CampoByte(kind, "CTtDR");
    return finish(d, r);
}

int CloseFiscalReceipt(Driver& d, Byte kind) {
    FrameBuilder& f = d.frame();
    f.NewFrame(0x45);
    return finish(d, f.CampoByte(kind, "TP"));
}

int OpenNonFiscalReceipt(Driver& d) {
    return noFields(d, 0x48);
}

int PrintNonFiscalText(Driver& d, const char* text) {
    FrameBuilder& f = d.frame();
    f.NewFrame(0x49);
    return finish(d, f.CampoString(text, 40));
}

int CloseNonFiscalReceipt(Driver& d, Byte kind) {
    FrameBuilder& f = d.frame();
    f.NewFrame(0x4A);
    return finish(d, f.CampoByte(kind, "TP"));
}

// Shares command byte 0x48 with OpenNonFiscalReceipt; the two raw fields are what sets this form
// apart.
int NonFiscalDoc(Driver& d, Byte first, Byte second) {
    FrameBuilder& f = d.frame();
    f.NewFrame(0x48);
    int r = f.CampoRawByte(first);
    r |= f.CampoRawByte(second);
    return finish(d, r);
}

int PaperCut(Driver& d) {
    return noFields(d, 0x4B);
}

// The flag fields of both 0x4F forms: P, or DEL for an empty one.
static const char kFlagSet[] = "P\x7F";

int SetVoucherData(Driver& d, const VoucherData& v) {
    // Runs parallel to texts1: the third text has a width of 23, the fourth 6 and the others 20. A
    // change of order in one needs the same change in the other.
    static constexpr int kFirstWidths[9] = {20, 20, 23, 6, 20, 20, 20, 20, 20};
    FrameBuilder& f = d.frame();
    f.NewFrame(0x4F);
    // The first field tells the two 0x4F forms apart: "01" here, "02" in DNFHFarmacias.
    int r = f.CampoRawText("01");
    for (int i = 0; i < 9; ++i)
        r |= f.CampoString(v.texts1[i], kFirstWidths[i]);
    r |= f.CampoDouble(v.amount, 11, 2);
    for (const char* t : v.texts2)
        r |= f.CampoString(t, 20);
    for (Byte b : v.flags)
        r |= f.CampoByte(b, kFlagSet);
    return finish(d, r);
}

int DNFHFarmacias(Driver& d, const PharmacyDocument& p) {
    FrameBuilder& f = d.frame();
    f.NewFrame(0x4F);
    int r = f.CampoRawText("02");
    for (const char* t : p.texts)
        r |= f.CampoString(t, 20);
    for (Byte b : p.flags)
        r |= f.CampoByte(b, kFlagSet);
    return finish(d, r);
}

int FeedReceipt(Driver& d, int lines) {
    return feed(d, 0x50, lines);
}
int FeedJournal(Driver& d, int lines) {
    return feed(d, 0x51, lines);
}
int FeedReceiptJournal(Driver& d, int lines) {
    return feed(d, 0x52, lines);
}
int FeedSlip(Driver& d, int lines) {
    return feed(d, 0x53, lines);
}

int SetDateTime(Driver& d, const char* date, const char* time) {
    FrameBuilder& f = d.frame();
    f.NewFrame(0x58);
    int r = f.CampoString(date, 6);
    r |= f.CampoString(time, 6);
    return finish(d, r);
}

int GetDateTime(Driver& d) {
    return noFields(d, 0x59);
}

// The array is taken by reference with its size, so a caller with another number of texts does not
// compile.
int SetUserPreferences(Driver& d, const char* const (&texts)[7]) {
    FrameBuilder& f = d.frame();
    f.NewFrame(0x5A);
    int r = 0;
    for (const char* t : texts)
        r |= f.CampoString(t, 16);
    return finish(d, r);
}

int SetUserPreferencesEx(Driver& d, const char* commandHex, const char* const (&texts)[6]) {
    // Checked before NewFrame, so a null or empty command, or one that starts with DEL, gives -1
    // with no frame begun and nothing sent.
    if (!commandHex || !*commandHex || static_cast<Byte>(*commandHex) == 0x7F)
        return -1;
    // Read as hexadecimal, with or without "0x", and cut to the low byte: "5A" gives 0x5A, and
    // "15A" gives 0x5A too.
    auto command = static_cast<Byte>(std::strtoul(commandHex, nullptr, 16) & 0xFF);
    FrameBuilder& f = d.frame();
    f.NewFrame(command);
    int r = 0;
    for (const char* t : texts)
        r |= f.CampoString(t, 16);
    return finish(d, r);
}

int ReadUserPreferences(Driver& d, Byte first, Byte second, Byte third) {
    FrameBuilder& f = d.frame();
    f.NewFrame(0x5B);
    int r = f.CampoByte(first, "P");
    r |= f.CampoByte(second, "DP");
    r |= f.CampoRawByte(third);
    return finish(d, r);
}

int PrepareMainStation(Driver& d, const Byte (&stations)[5]) {
    // One set per position, each a single letter; stations[i] is held against kSets[i], so the
    // order of the caller's array matters.
    static const char* const kSets[5] = {"D", "P", "P", "U", "O"};
    FrameBuilder& f = d.frame();
    f.NewFrame(0x5C);
    int r = 0;
    for (int i = 0; i < 5; ++i)
        r |= f.CampoByte(stations[i], kSets[i]);
    return finish(d, r);
}

int SetHeaderTrailer(Driver& d, int line, const char* text) {
    FrameBuilder& f = d.frame();
    f.NewFrame(0x5D);
    int r = f.CampoInt(line, 5);
    r |= f.CampoString(text, 40);
    return finish(d, r);
}

int GetHeaderTrailer(Driver& d, int line) {
    FrameBuilder& f = d.frame();
    f.NewFrame(0x5E);
    return finish(d, f.CampoInt(line, 5));
}

int OpenDrawer1(Driver& d) {
    return noFields(d, 0x7B);
}
int OpenDrawer2(Driver& d) {
    return noFields(d, 0x7C);
}

int OpenFiscalReceiptEx(Driver& d, const InvoiceOpening& o) {
    FrameBuilder& f = d.frame();
    f.NewFrame(0x60);
    // The kind is mapped before the encoder sees it, so a caller's 'F' enters the frame as 'T'.
    int r = f.CampoByte(invoiceKind(o.kind), "FTRM");
    r |= f.CampoByte(o.station, "CS");
    r |= f.CampoByte(o.letter, "ABC");
    r |= f.CampoByte(o.copies, "12345");
    r |= f.CampoByte(o.format, "FPA");
    r |= f.CampoString(o.lines, 2);
    r |= f.CampoByte(o.sellerVat, "IRNEM");
    // The buyer's set has one letter more than the seller's, 'F'.
    r |= f.CampoByte(o.buyerVat, "IRNEMF");
    r |= f.CampoString(o.name, 80);
    r |= f.CampoString(o.address, 80);
    r |= f.CampoString(o.docKind, 6);
    r |= f.CampoString(o.docNumber, 11);
    r |= f.CampoByte(o.goods, "BN");
    for (const char* t : o.extra)
        r |= f.CampoString(t, 80);
    r |= f.CampoByte(o.mark, "CG");
    return finish(d, r);
}

// Begins with the same seven fields as PrintLineItem, with 80 instead of 20 for the description.
// The extra texts and the second rate come before the amount, which stays last.
int PrintLineItemEx(Driver& d, const InvoiceItem& item) {
    FrameBuilder& f = d.frame();
    f.NewFrame(0x62);
    int r = f.CampoString(item.description, 80);
    r |= f.CampoDouble(item.quantity, 8, 3);
    r |= f.CampoDouble(item.price, 9, 2);
    r |= f.CampoDouble(item.vatRate, 4, 4);
    r |= f.CampoByte(item.qualifier, "MmRr");
    r |= f.CampoInt(item.internalTaxes, 5);
    r |= f.CampoDouble(item.coefficient, 8, 8);
    for (const char* t : item.extra)
        r |= f.CampoString(t, 40);
    r |= f.CampoDouble(item.rate, 4, 4);
    r |= f.CampoDouble(item.amount, 17, 8);
    return finish(d, r);
}

int SubtotalEx(Driver& d, Byte print, const char* text) {
    FrameBuilder& f = d.frame();
    f.NewFrame(0x63);
    int r = f.CampoRawByte(print);
    r |= f.CampoString(text, 29);
    return finish(d, r);
}

int ReturnRechargeEx(Driver& d, const char* description, double amount, Byte kind) {
    FrameBuilder& f = d.frame();
    f.NewFrame(0x64);
    int r = f.CampoString(description, 25);
    r |= f.CampoDouble(amount, 12, 2);
    r |= f.CampoByte(kind, "CTtDR");
    return finish(d, r);
}

int CloseFiscalReceiptEx(Driver& d, Byte kind, Byte letter, const char* text) {
    FrameBuilder& f = d.frame();
    f.NewFrame(0x65);
    // The same mapping as in OpenFiscalReceiptEx, so a document opened with 'F' is also closed as
    // 'T'.
    int r = f.CampoByte(invoiceKind(kind), "FTRM");
    r |= f.CampoByte(letter, "ABC");
    r |= f.CampoString(text, 15);
    return finish(d, r);
}

int PerceptionsEx(Driver& d, const char* description, Byte kind, double amount) {
    FrameBuilder& f = d.frame();
    f.NewFrame(0x66);
    int r = f.CampoString(description, 25);
    r |= f.CampoRawByte(kind);
    r |= f.CampoDouble(amount, 10, 2);
    return finish(d, r);
}

int CierreZ(Driver& d) {
    return DailyClose(d, 'Z', 'P');
}
int CierreX(Driver& d) {
    return DailyClose(d, 'X', 'P');
}
// A cancel is a return/recharge with amount 0 and kind 'C'. This one goes out as command 0x64 and
// TiqueCancel as 0x44, so the caller has to know which sort of document is open.
int FactCancel(Driver& d) {
    return ReturnRechargeEx(d, "CANCELADO", 0, 'C');
}
int TiqueCancel(Driver& d) {
    return ReturnRecharge(d, "CANCELADO", 0, 'C');
}

// Sends nothing to the printer and gives 0 in every case. It sleeps on the installed os clock, so
// a test clock can make the wait vanish.
int Pause(Driver&, int milliseconds) {
    // A negative wait would become a wait of weeks once taken as unsigned.
    if (milliseconds > 0)
        korvex::os::clock().sleepMs(static_cast<std::uint32_t>(milliseconds));
    return 0;
}

// Clears away a document left open, so that a new one can be started. Only a failed status request
// gives a non-zero result; 0 does not promise that the document is gone.
int Sincro(Driver& d) {
    if (int r = StatusRequest(d, 'N'); r != 0)
        return r;
    // Any one of the three bits counts as open: a status of 0x3000 masks to 0x3000 and goes on,
    // 0x0600 masks to 0 and ends here. This must be read now, as the next request replaces the
    // reply.
    if ((d.reply().fiscalStatus() & kDocumentOpen) == 0)
        return 0;
    if (int r = StatusRequest(d, 'D'); r != 0)
        return r;
    // Sized for a whole reply, so that a single field of it fits.
    char kind[Reply::kReplySize];
    // With field 3 missing or empty there is no way to tell which command would end the document,
    // so none is sent.
    if (d.reply().GetResultField(3, kind, sizeof kind) != 0 || kind[0] == '\0')
        return 0;
    // The cancel's own result stays out: the callers go on and open their
    // document, and its refusal is what they test.
    switch (kind[0]) {
        // The first letter of the field selects the command: 'F' and 'I' are cancelled through
        // 0x64 and 'T' through 0x44.
        case 'F':
        case 'I':
            FactCancel(d);
            break;
        // These two are ended by an ordinary close of the non-fiscal document, not by a cancel.
        case 'H':
        case 'O':
            CloseNonFiscalReceipt(d, 'T');
            break;
        case 'T':
            TiqueCancel(d);
            break;
        // An unknown letter sends nothing and still ends in 0.
        default:
            break;
    }
    return 0;
}

}  // namespace korvex::driver::epson
