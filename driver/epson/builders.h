#pragma once
// The epsonlink command builders: one per printer command. Each starts a
// frame with its command byte, adds one field per argument in order (after
// the fields it adds itself), ends and sends the frame and runs the reply
// exchange. The result is the OR of every step: 0, or -1 when any failed;
// every step runs even after a failure, so the printer always gets a frame.
//
// Texts are NUL-terminated byte strings sent as they stand (a null text is a
// failed field, left out of the frame); bytes go out unchanged even when
// they are outside the field's valid set (logged: the printer decides).
#include <cstdint>

#include "driver/common/driver.h"

namespace korvex::driver::epson {

using Byte = std::uint8_t;

int StatusRequest(Driver& d, Byte kind);
int DailyClose(Driver& d, Byte kind, Byte mode);
int DailyCloseByDate(Driver& d, const char* from, const char* to, Byte mode);
int DailyCloseByNumber(Driver& d, int from, int to, Byte mode);

int OpenFiscalReceipt(Driver& d, Byte kind);
int PrintFiscalText(Driver& d, const char* text);
int PrintLineItem(Driver& d, const char* description, double quantity, double price, double vatRate,
                  Byte qualifier, int internalTaxes, double coefficient, double amount);
int Subtotal(Driver& d, Byte print, const char* text);
int ReturnRecharge(Driver& d, const char* description, double amount, Byte kind);
int CloseFiscalReceipt(Driver& d, Byte kind);

int OpenNonFiscalReceipt(Driver& d);
int PrintNonFiscalText(Driver& d, const char* text);
int CloseNonFiscalReceipt(Driver& d, Byte kind);
int NonFiscalDoc(Driver& d, Byte first, Byte second);
int PaperCut(Driver& d);

// The homologated documents of command 0x4F, form "01" (card voucher) and
// form "02" (pharmacy insurer document).
struct VoucherData {
    const char* texts1[9];  // S20, S20, S23, S6, then five S20
    double amount;          // D 11/2
    const char* texts2[8];  // S20 each
    Byte flags[3];          // P or DEL
};
int SetVoucherData(Driver& d, const VoucherData& v);
struct PharmacyDocument {
    const char* texts[13];  // S20 each
    Byte flags[5];          // P or DEL
};
int DNFHFarmacias(Driver& d, const PharmacyDocument& p);

int FeedReceipt(Driver& d, int lines);
int FeedJournal(Driver& d, int lines);
int FeedReceiptJournal(Driver& d, int lines);
int FeedSlip(Driver& d, int lines);

int SetDateTime(Driver& d, const char* date, const char* time);
int GetDateTime(Driver& d);

int SetUserPreferences(Driver& d, const char* const (&texts)[7]);
// The command byte is `commandHex` read as a hexadecimal number (its low
// byte); without one (null, empty or starting with DEL) nothing is sent: -1.
int SetUserPreferencesEx(Driver& d, const char* commandHex, const char* const (&texts)[6]);
int ReadUserPreferences(Driver& d, Byte first, Byte second, Byte third);
int PrepareMainStation(Driver& d, const Byte (&stations)[5]);

int SetHeaderTrailer(Driver& d, int line, const char* text);
int GetHeaderTrailer(Driver& d, int line);

int OpenDrawer1(Driver& d);
int OpenDrawer2(Driver& d);

// Invoices and credit notes. The document kind F goes out as T.
struct InvoiceOpening {
    Byte kind;              // FTRM
    Byte station;           // CS
    Byte letter;            // ABC
    Byte copies;            // 12345
    Byte format;            // FPA
    const char* lines;      // S2
    Byte sellerVat;         // IRNEM
    Byte buyerVat;          // IRNEMF
    const char* name;       // S80
    const char* address;    // S80
    const char* docKind;    // S6
    const char* docNumber;  // S11
    Byte goods;             // BN
    const char* extra[5];   // S80 each
    Byte mark;              // CG
};
int OpenFiscalReceiptEx(Driver& d, const InvoiceOpening& o);
struct InvoiceItem {
    const char* description;  // S80
    double quantity;          // D 8/3
    double price;             // D 9/2
    double vatRate;           // D 4/4, a fraction
    Byte qualifier;           // MmRr
    int internalTaxes;        // I 5
    double coefficient;       // D 8/8
    const char* extra[3];     // S40 each
    double rate;              // D 4/4
    double amount;            // D 17/8
};
int PrintLineItemEx(Driver& d, const InvoiceItem& item);
int SubtotalEx(Driver& d, Byte print, const char* text);
int ReturnRechargeEx(Driver& d, const char* description, double amount, Byte kind);
int CloseFiscalReceiptEx(Driver& d, Byte kind, Byte letter, const char* text);
int PerceptionsEx(Driver& d, const char* description, Byte kind, double amount);

// Fixed-value commands.
int CierreZ(Driver& d);      // DailyClose Z, P
int CierreX(Driver& d);      // DailyClose X, P
int FactCancel(Driver& d);   // ReturnRechargeEx "CANCELADO", 0, C
int TiqueCancel(Driver& d);  // ReturnRecharge "CANCELADO", 0, C

// Suspends the caller; nothing is sent and the reply state stays. Always 0.
int Pause(Driver& d, int milliseconds);

// The recovery sent before a document opens: asks for the status and, when a
// document is open, cancels it by its kind. The result is that of the status
// requests; the cancel's outcome is left in the status words and the reply.
int Sincro(Driver& d);

}  // namespace korvex::driver::epson
