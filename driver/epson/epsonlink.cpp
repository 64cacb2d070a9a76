// The epsonlink module: the framework with the Epson command table and
// exchange, its registration (kx_library_info) and the operations it exports
// by name as C symbols. No program of the system calls the exports; they
// act on the same one library state as the host functions.
//
// Argument kinds: texts are NUL-terminated, bytes single characters, doubles
// 64-bit, integers 32-bit; every operation returns an int unless noted.
// No exception (memory running out) crosses into a C caller: the operation
// then fails as a refused one would.
#include <cstdint>

#include "driver/common/exchange.h"
#include "driver/common/host_functions.h"
#include "driver/epson/builders.h"
#include "driver/epson/command_table.h"

namespace {

namespace kd = korvex::driver;
namespace ke = korvex::driver::epson;
using ke::Byte;

// The one definition behind both ways into the module: the registration macro below and drv(). It
// has static storage, so references to it hold for as long as the module is loaded. The entries
// are matched by position, so their order must follow ModuleDefinition.
const kd::ModuleDefinition kModule{&kd::epsonTraits(),
                                   ke::commandTable(),
                                   &kd::epsonExchange,
                                   "SWATCHI",
                                   &kd::hooks::nothing,
                                   nullptr,
                                   nullptr};

// A program may load the module and call an export without going through
// the registration first; moduleDriver() needs the definition it records.
kd::Driver& drv() {
    // Runs at each drv() call, not just the first, so libraryInfo() has to accept being called
    // again with the same definition.
    kd::libraryInfo(kModule);
    return kd::moduleDriver();
}

// Plain char is signed on many platforms. The cast brings the value into 0 to 255 without changing
// its bits: a char of -31 becomes 0xE1.
Byte b(char c) {
    return static_cast<Byte>(c);
}

// Neither buffer export takes a size. A reply never exceeds the reply
// buffer, so a destination that holds one reply holds any of its fields and
// any run of waiting bytes the exchange reads at once.
constexpr std::size_t kCallerBuffer = kd::Reply::kReplySize;

}  // namespace

// Uses the same kModule as drv(), so a program that registers the module and one that calls an
// export directly end up with the same definition.
KORVEX_DRIVER_MODULE(kModule)

extern "C" {

// Checksum (frames).
KX_EXPORT unsigned int CalculaCRC(const unsigned char* buffer, int length) try {
    // The length is checked while it is still signed: cast to size_t, -1 would become the largest
    // possible size and the checksum would run far past the buffer.
    if (!buffer || length <= 0)
        return 0;
    // Needs no driver state, so unlike the other frame functions it does not go through drv().
    return kd::CalculaCRC(buffer, static_cast<std::size_t>(length));
} catch (...) {
    return 0;
}

KX_EXPORT int VerificaCRC(const unsigned char* buffer, int length) try {
    if (!buffer || length <= 0)
        return -1;
    // Goes through drv() only to get the log that the check is given.
    return kd::VerificaCRC(buffer, static_cast<std::size_t>(length), &drv().log());
} catch (...) {
    return -1;
}

// Command dispatch.
KX_EXPORT int ProcessCommand(const char* text) try {
    // The try covers the whole body, so an exception thrown while drv() sets up the library state
    // is caught here too. The same form is used by the exports below.
    return drv().ProcessCommand(text);
} catch (...) {
    return -1;
}

// Builders.
KX_EXPORT int CierreX(void) try { return ke::CierreX(drv()); } catch (...) {
    return -1;
}
KX_EXPORT int CierreZ(void) try { return ke::CierreZ(drv()); } catch (...) {
    return -1;
}
KX_EXPORT int CloseFiscalReceipt(char kind) try {
    // The ke:: prefix is needed: inside this function the bare name means the export itself, which
    // takes different arguments. The same holds for the other exports named like their builder.
    return ke::CloseFiscalReceipt(drv(), b(kind));
} catch (...) {
    return -1;
}
KX_EXPORT int CloseFiscalReceiptEx(char kind, char letter, const char* text) try {
    // The text goes on unchecked. The builder counts a null one as a failed field, so the call
    // returns -1 although a frame without that field is still sent.
    return ke::CloseFiscalReceiptEx(drv(), b(kind), b(letter), text);
} catch (...) {
    return -1;
}
KX_EXPORT int CloseNonFiscalReceipt(char kind) try {
    return ke::CloseNonFiscalReceipt(drv(), b(kind));
} catch (...) {
    return -1;
}
KX_EXPORT int DNFHFarmacias(const char* t1, const char* t2, const char* t3, const char* t4,
                            const char* t5, const char* t6, const char* t7, const char* t8,
                            const char* t9, const char* t10, const char* t11, const char* t12,
                            const char* t13, char f1, char f2, char f3, char f4, char f5) try {
    // The arguments are placed by position, so they must follow the member order of
    // PharmacyDocument. The texts are not copied, as dnfhObraSocial has to do, because the
    // caller's pointers stay good until this call returns.
    ke::PharmacyDocument p{{t1, t2, t3, t4, t5, t6, t7, t8, t9, t10, t11, t12, t13},
                           {b(f1), b(f2), b(f3), b(f4), b(f5)}};
    return ke::DNFHFarmacias(drv(), p);
} catch (...) {
    return -1;
}
KX_EXPORT int DailyClose(char kind, char mode) try {
    return ke::DailyClose(drv(), b(kind), b(mode));
} catch (...) {
    return -1;
}
KX_EXPORT int DailyCloseByDate(const char* from, const char* to, char mode) try {
    // A null date does not stop the command: it is left out of the frame, which is sent all the
    // same, and the result is -1.
    return ke::DailyCloseByDate(drv(), from, to, b(mode));
} catch (...) {
    return -1;
}
KX_EXPORT int DailyCloseByNumber(int from, int to, char mode) try {
    return ke::DailyCloseByNumber(drv(), from, to, b(mode));
} catch (...) {
    return -1;
}
KX_EXPORT int FactCancel(void) try { return ke::FactCancel(drv()); } catch (...) {
    return -1;
}
KX_EXPORT int FeedJournal(int lines) try { return ke::FeedJournal(drv(), lines); } catch (...) {
    return -1;
}
KX_EXPORT int FeedReceipt(int lines) try { return ke::FeedReceipt(drv(), lines); } catch (...) {
    return -1;
}
KX_EXPORT int FeedReceiptJournal(int lines) try {
    return ke::FeedReceiptJournal(drv(), lines);
} catch (...) {
    return -1;
}
KX_EXPORT int FeedSlip(int lines) try { return ke::FeedSlip(drv(), lines); } catch (...) {
    return -1;
}
KX_EXPORT int GetDateTime(void) try { return ke::GetDateTime(drv()); } catch (...) {
    return -1;
}
KX_EXPORT int GetHeaderTrailer(int line) try {
    return ke::GetHeaderTrailer(drv(), line);
} catch (...) {
    return -1;
}
// The command table has no entry that leads to this builder, so it is not reached through
// ProcessCommand.
KX_EXPORT int NonFiscalDoc(char first, char second) try {
    return ke::NonFiscalDoc(drv(), b(first), b(second));
} catch (...) {
    return -1;
}
KX_EXPORT int OpenDrawer1(void) try { return ke::OpenDrawer1(drv()); } catch (...) {
    return -1;
}
KX_EXPORT int OpenDrawer2(void) try { return ke::OpenDrawer2(drv()); } catch (...) {
    return -1;
}
KX_EXPORT int OpenFiscalReceipt(char kind) try {
    return ke::OpenFiscalReceipt(drv(), b(kind));
} catch (...) {
    return -1;
}
KX_EXPORT int OpenFiscalReceiptEx(char kind, char station, char letter, char copies, char format,
                                  const char* lines, char sellerVat, char buyerVat,
                                  const char* name, const char* address, const char* docKind,
                                  const char* docNumber, char goods, const char* extra1,
                                  const char* extra2, const char* extra3, const char* extra4,
                                  const char* extra5, char mark) try {
    // Filled by position, in the same order as the 19 fields of @FACTABRE. Neighbours often share
    // a type, for example sellerVat and buyerVat, so exchanging two of them would compile and send
    // the values in the wrong places.
    ke::InvoiceOpening o{b(kind),      b(station),
                         b(letter),    b(copies),
                         b(format),    lines,
                         b(sellerVat), b(buyerVat),
                         name,         address,
                         docKind,      docNumber,
                         b(goods),     {extra1, extra2, extra3, extra4, extra5},
                         b(mark)};
    return ke::OpenFiscalReceiptEx(drv(), o);
} catch (...) {
    return -1;
}
KX_EXPORT int OpenNonFiscalReceipt(void) try {
    return ke::OpenNonFiscalReceipt(drv());
} catch (...) {
    return -1;
}
KX_EXPORT int PaperCut(void) try { return ke::PaperCut(drv()); } catch (...) {
    return -1;
}
// The builder's own result is 0 for any duration, so a -1 here can only come from the catch.
KX_EXPORT int Pause(int milliseconds) try { return ke::Pause(drv(), milliseconds); } catch (...) {
    return -1;
}
// The kind comes before the amount here, while ReturnRecharge and ReturnRechargeEx take the amount
// first. C callers convert between char and double silently, so a mix-up goes unnoticed at compile
// time.
KX_EXPORT int PerceptionsEx(const char* description, char kind, double amount) try {
    return ke::PerceptionsEx(drv(), description, b(kind), amount);
} catch (...) {
    return -1;
}
KX_EXPORT int PrepareMainStation(char s1, char s2, char s3, char s4, char s5) try {
    // The builder accepts only a reference to an array of exactly five bytes, so the compiler
    // checks the count.
    const Byte stations[5] = {b(s1), b(s2), b(s3), b(s4), b(s5)};
    return ke::PrepareMainStation(drv(), stations);
} catch (...) {
    return -1;
}
KX_EXPORT int PrintFiscalText(const char* text) try {
    return ke::PrintFiscalText(drv(), text);
} catch (...) {
    return -1;
}
KX_EXPORT int PrintLineItem(const char* description, double quantity, double price, double vatRate,
                            char qualifier, int internalTaxes, double coefficient,
                            double amount) try {
    return ke::PrintLineItem(drv(), description, quantity, price, vatRate, b(qualifier),
                             internalTaxes, coefficient, amount);
} catch (...) {
    return -1;
}
KX_EXPORT int PrintLineItemEx(const char* description, double quantity, double price,
                              double vatRate, char qualifier, int internalTaxes, double coefficient,
                              const char* extra1, const char* extra2, const char* extra3,
                              double rate, double amount) try {
    // Filled by position, in the order of the 12 fields of @FACTITEM: the extra texts stand
    // between the coefficient and the rate.
    ke::InvoiceItem item{description,  quantity,      price,       vatRate,
                         b(qualifier), internalTaxes, coefficient, {extra1, extra2, extra3},
                         rate,         amount};
    return ke::PrintLineItemEx(drv(), item);
} catch (...) {
    return -1;
}
// Takes the same byte texts as PrintLineItemEx and passes every argument on unchanged, so the two
// exports give the same frame. Their parameter lists must be kept alike.
KX_EXPORT int PrintLineItemExW(const char* description, double quantity, double price,
                               double vatRate, char qualifier, int internalTaxes,
                               double coefficient, const char* extra1, const char* extra2,
                               const char* extra3, double rate, double amount) try {
    return PrintLineItemEx(description, quantity, price, vatRate, qualifier, internalTaxes,
                           coefficient, extra1, extra2, extra3, rate, amount);
} catch (...) {
    return -1;
}
KX_EXPORT int PrintNonFiscalText(const char* text) try {
    return ke::PrintNonFiscalText(drv(), text);
} catch (...) {
    return -1;
}
KX_EXPORT int ReadUserPreferences(char first, char second, char third) try {
    return ke::ReadUserPreferences(drv(), b(first), b(second), b(third));
} catch (...) {
    return -1;
}
KX_EXPORT int ReturnRecharge(const char* description, double amount, char kind) try {
    return ke::ReturnRecharge(drv(), description, amount, b(kind));
} catch (...) {
    return -1;
}
KX_EXPORT int ReturnRechargeEx(const char* description, double amount, char kind) try {
    return ke::ReturnRechargeEx(drv(), description, amount, b(kind));
} catch (...) {
    return -1;
}
KX_EXPORT int SetDateTime(const char* date, const char* time) try {
    return ke::SetDateTime(drv(), date, time);
} catch (...) {
    return -1;
}
KX_EXPORT int SetHeaderTrailer(int line, const char* text) try {
    return ke::SetHeaderTrailer(drv(), line, text);
} catch (...) {
    return -1;
}
KX_EXPORT int SetUserPreferences(const char* t1, const char* t2, const char* t3, const char* t4,
                                 const char* t5, const char* t6, const char* t7) try {
    const char* const texts[7] = {t1, t2, t3, t4, t5, t6, t7};
    // All seven texts are handed over whether given or not; a null one makes the result -1 but
    // does not stop the frame.
    return ke::SetUserPreferences(drv(), texts);
} catch (...) {
    return -1;
}
// Takes a fixed six texts, whereas @PONEPREFERENCIA sends as many as its command text holds. The
// two paths do not share code: the handler fills its frame without this builder.
KX_EXPORT int SetUserPreferencesEx(const char* commandHex, const char* t1, const char* t2,
                                   const char* t3, const char* t4, const char* t5,
                                   const char* t6) try {
    const char* const texts[6] = {t1, t2, t3, t4, t5, t6};
    return ke::SetUserPreferencesEx(drv(), commandHex, texts);
} catch (...) {
    return -1;
}
KX_EXPORT int SetVoucherData(const char* t1, const char* t2, const char* t3, const char* t4,
                             const char* t5, const char* t6, const char* t7, const char* t8,
                             const char* t9, double amount, const char* u1, const char* u2,
                             const char* u3, const char* u4, const char* u5, const char* u6,
                             const char* u7, const char* u8, char f1, char f2, char f3) try {
    // The t texts come before the amount and the u texts after it, the order of the fields of
    // @DNFHTARJETADECREDITO: the amount is argument 10 and f1 argument 19.
    ke::VoucherData v{{t1, t2, t3, t4, t5, t6, t7, t8, t9},
                      amount,
                      {u1, u2, u3, u4, u5, u6, u7, u8},
                      {b(f1), b(f2), b(f3)}};
    return ke::SetVoucherData(drv(), v);
} catch (...) {
    return -1;
}
KX_EXPORT int Sincro(void) try { return ke::Sincro(drv()); } catch (...) {
    return -1;
}
KX_EXPORT int StatusRequest(char kind) try {
    return ke::StatusRequest(drv(), b(kind));
} catch (...) {
    return -1;
}
KX_EXPORT int Subtotal(char print, const char* text) try {
    return ke::Subtotal(drv(), b(print), text);
} catch (...) {
    return -1;
}
KX_EXPORT int SubtotalEx(char print, const char* text) try {
    return ke::SubtotalEx(drv(), b(print), text);
} catch (...) {
    return -1;
}

// The exchange and the last reply.
KX_EXPORT int FTStatusEx(void* /*unread*/) try { return drv().FTStatusEx(); } catch (...) {
    return -1;
}
// Sends nothing: this and the getters below read what the last exchange left in the reply, so they
// must be called before another command replaces it.
KX_EXPORT int GetPrinterCode(void) try { return drv().reply().printerStatus(); } catch (...) {
    return -1;
}
KX_EXPORT int GetFiscalCode(void) try { return drv().reply().fiscalStatus(); } catch (...) {
    return -1;
}
// `destination` must hold kCallerBuffer bytes (see above).
KX_EXPORT int GetResultField(int field, char* destination) try {
    if (!destination)
        return -1;
    // The cast keeps the low 16 bits, so -1 asks for field 65535 and 65537 for field 1. The limit
    // passed on is the size that the caller is required to provide, as the real one is unknown
    // here.
    return drv().reply().GetResultField(static_cast<std::uint16_t>(field), destination,
                                        kCallerBuffer);
} catch (...) {
    return -1;
}
KX_EXPORT const char* GetResultString(void) try {
    // c_str() makes no copy, so the pointer lasts no longer than the string behind it. A caller
    // that needs the text after another command has to copy it first.
    return drv().reply().text().c_str();
} catch (...) {
    // An empty literal instead of null lets a C caller use the result as a string without testing
    // it.
    return "";
}
KX_EXPORT const char* TMGetLastError(void) try { return drv().reply().lastError(); } catch (...) {
    return "";
}

// Serial port.
KX_EXPORT int OpenSerialPort(const char* name, int speed) try {
    if (!name)
        return -1;
    // The result is the handle that the other serial exports take as their first argument.
    return drv().serial().openSerialPort(name, speed);
} catch (...) {
    return -1;
}
KX_EXPORT int CloseSerialPort(int handle) try {
    return drv().serial().closeSerialPort(handle);
} catch (...) {
    return -1;
}
KX_EXPORT int Serial_Read(int handle, int* status) try {
    // Starts at -1 so that the caller sees a failure if serialRead() leaves the status unset.
    int st = -1;
    int byte = drv().serial().serialRead(handle, &st);
    // The status is optional. It is written only after the read has returned, so when an exception
    // is caught below, the caller's variable keeps its old value.
    if (status)
        *status = st;
    return byte;
} catch (...) {
    return -1;
}
// `buffer` must hold kCallerBuffer bytes; bytes beyond stay waiting.
KX_EXPORT int Serial_ReadStr(int handle, unsigned char* buffer) try {
    // A null buffer counts as nothing read and gives 0, while a caught exception gives -1.
    if (!buffer)
        return 0;
    return drv().serial().serialReadStr(handle, buffer, kCallerBuffer);
} catch (...) {
    return -1;
}
KX_EXPORT int Serial_Send(int handle, const unsigned char* buffer, int count) try {
    // A null buffer is accepted with a count of 0, since no byte is then read from it. A negative
    // count must be refused before the cast below, which would turn it into a huge size.
    if (count < 0 || (!buffer && count > 0))
        return -1;
    return drv().serial().serialSend(handle, buffer, static_cast<std::size_t>(count));
} catch (...) {
    return -1;
}
KX_EXPORT int Serial_Write(int handle, char byte) try {
    return drv().serial().serialWrite(handle, b(byte));
} catch (...) {
    return -1;
}
KX_EXPORT int Serial_WriteStr(int handle, const char* text) try {
    if (!text)
        return -1;
    // No length is passed, so the text ends at its first NUL. Data that contains zero bytes has to
    // go through Serial_Send or Serial_Write.
    return drv().serial().serialWriteStr(handle, text);
} catch (...) {
    return -1;
}

// Trace log and sequence file.
KX_EXPORT unsigned char LoadLastSeq(const char* path) try {
    return drv().frame().LoadLastSeq(path);
} catch (...) {
    // The return type is an unsigned byte, in which -1 would arrive as 255, so the usual failure
    // value cannot be used. SaveLastSeq gives the same 0x20 when it catches an exception.
    return 0x20;
}
KX_EXPORT unsigned char SaveLastSeq(const char* path) try {
    return drv().frame().SaveLastSeq(path);
} catch (...) {
    return 0x20;
}
KX_EXPORT void SetLogFile(const char* path) try { drv().log().setLogFile(path); } catch (...) {
    // With no return value, a failure to set the log file is swallowed here and the caller does
    // not learn of it.
    return;
}
KX_EXPORT int Trace(int flag) try { return drv().log().trace(flag); } catch (...) {
    return -1;
}

}  // extern "C"
