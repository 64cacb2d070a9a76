/*
 * Turns a text command such as "@PLI|...|" into a printer frame by way of constant tables. Each
 * row names a code, its alias, the command byte and the list of fields; runRow reads the fields
 * from the text, builds the frame in the driver's FrameBuilder and runs the exchange. makeTable
 * expands the rows at compile time into the name and handler entries that the driver searches,
 * with four hand-written entries between codes and aliases. Handlers keep no state of their own:
 * the frame and the reply live in the Driver passed in. The order of the rows matters, since some
 * are also reached by index.
 */
#include "driver/hasar/command_table.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/os/clock.h"

namespace korvex::driver::hasar {
namespace {

// How a command-text field is read, and how it goes into the frame.
enum class Read : std::uint8_t { Text, Byte, Integer, Number };
// Kept apart from Read because one way of reading feeds several encodings: Integer goes out as Int
// with a width or as Long without one, Text as String with a maximum or as RawText without.
enum class Encode : std::uint8_t { String, Byte, RawByte, RawText, Int, Long, Double };

// One frame field, in frame order. `field` is the command-text field it comes
// from. A fixed item still reads its field (it is part of the command text the
// callers write) but sends its constant instead.
struct Item {
    // Counted from 1, the first field after the command name.
    int field;
    Read read;
    Encode encode;
    int width = 0;     // String: maximum length; Int, Double: width
    int decimals = 0;  // Double
    // The accepted letters, handed to CampoByte and used by Encode::Byte alone; null for the other
    // encodings.
    const char* set = nullptr;
    // When not null it replaces the value read. For Encode::Byte only its first character is sent.
    const char* fixed = nullptr;
};

constexpr Item text(int n, int max) {
    return {n, Read::Text, Encode::String, max};
}
constexpr Item rawText(int n) {
    return {n, Read::Text, Encode::RawText};
}
constexpr Item byteOf(int n, const char* set) {
    return {n, Read::Byte, Encode::Byte, 0, 0, set};
}
constexpr Item rawByte(int n) {
    return {n, Read::Byte, Encode::RawByte};
}
// The width pads with zeros: 12 with width 4 goes out as "0012", and 3 with width 2 as "03".
constexpr Item integer(int n, int width) {
    return {n, Read::Integer, Encode::Int, width};
}
constexpr Item longInt(int n) {
    return {n, Read::Integer, Encode::Long};
}
// The decimals are filled up but the width does not pad: 1234.5 with 11 and 2 goes out as
// "1234.50", and 3 with 7 and 4 as "3.0000".
constexpr Item number(int n, int width, int decimals) {
    return {n, Read::Number, Encode::Double, width, decimals};
}
// The set is still passed to CampoByte, so the constant should be one of its letters.
constexpr Item fixedByte(int n, const char* byte, const char* set) {
    return {n, Read::Byte, Encode::Byte, 0, 0, set, byte};
}
constexpr Item fixedText(int n, const char* t, int max) {
    return {n, Read::Text, Encode::String, max, 0, nullptr, t};
}

// One command with both its names. An empty items list means a frame with the command byte and no
// fields. The span only points at its array, so the arrays must be static like those below.
struct Row {
    const char* code;
    const char* alias;
    std::uint8_t command;
    std::span<const Item> items;
};

constexpr Item kCCB[] = {number(1, 11, 2),   number(2, 11, 2),       number(3, 4, 2),
                         byteOf(4, "01234"), fixedByte(5, "S", "S"), fixedByte(6, "S", "S"),
                         rawByte(7)};
constexpr Item kGCF[] = {rawByte(1),
                         rawByte(2),
                         number(3, 11, 2),
                         number(4, 11, 2),
                         number(5, 4, 2),
                         byteOf(6, "01234"),
                         fixedByte(7, "S", "S"),
                         fixedByte(8, "S", "S"),
                         byteOf(9, "FPN"),
                         rawByte(10),
                         rawByte(11),
                         text(12, 80),
                         rawByte(13)};
constexpr Item kCCO[] = {byteOf(1, "45679:;"), text(2, 80)};
constexpr Item kCIR[] = {byteOf(1, "INEAM")};
constexpr Item kSLD[] = {byteOf(1, "ICF"), text(2, 128)};
constexpr Item kSCS[] = {longInt(1)};
constexpr Item kDCL[] = {rawByte(1)};
constexpr Item kDCD[] = {text(1, 6), text(2, 6), rawByte(3)};
constexpr Item kDCN[] = {integer(1, 4), integer(2, 4), rawByte(3)};
constexpr Item kGDR[] = {text(1, 6), byteOf(2, "ZF")};
constexpr Item kOFR[] = {byteOf(1, "ABabDE"), byteOf(2, "TS")};
constexpr Item kPFT[] = {text(1, 50), byteOf(2, "012")};
// Field 6 goes out as written, so "0.0" stays "0.0", while the number fields are reformatted: a
// quantity of 2.0 becomes "2.00000".
constexpr Item kPLI[] = {text(1, 50),     number(2, 9, 5), number(3, 11, 4), number(4, 4, 2),
                         byteOf(5, "Mm"), rawText(6),      byteOf(7, "012"), rawByte(8)};
// Used by both "@LID" and "@GDI"; a change here alters both frames.
constexpr Item kLID[] = {text(1, 50), number(2, 12, 2), byteOf(3, "Mm"), byteOf(4, "012"),
                         rawByte(5)};
constexpr Item kRRE[] = {text(1, 50), number(2, 12, 2), number(3, 4, 2), byteOf(4, "Mm"),
                         rawText(5),  byteOf(6, "012"), rawByte(7),      rawByte(8)};
constexpr Item kCNR[] = {number(1, 11, 2)};
constexpr Item kPER[] = {text(1, 5), text(2, 20), number(3, 11, 2)};
// The printer takes only "A" here; the callers' text in field 2 is not sent.
constexpr Item kSUB[] = {rawByte(1), fixedText(2, "A", 4), byteOf(3, "012")};
constexpr Item kRTX[] = {text(1, 106)};
constexpr Item kTTD[] = {text(1, 50), number(2, 11, 2), byteOf(3, "CT"), byteOf(4, "012")};
constexpr Item kPNT[] = {text(1, 120), byteOf(2, "012")};
constexpr Item kODN[] = {byteOf(1, "RSrstUux"), byteOf(2, "TS"), text(3, 20)};
constexpr Item kPET[] = {text(1, 108), number(2, 7, 4), byteOf(3, "012")};
constexpr Item kPAT[] = {text(1, 6),       text(2, 20),      text(3, 60),
                         number(4, 11, 2), number(5, 11, 2), byteOf(6, "012")};
constexpr Item kPQT[] = {text(1, 120), byteOf(2, "012")};
constexpr Item kBAR[] = {byteOf(1, "1234"), text(2, 32), rawByte(3), rawByte(4)};
constexpr Item kSDT[] = {text(1, 6), text(2, 6)};
constexpr Item kSFN[] = {byteOf(1, "12"), text(2, 50)};
constexpr Item kLine12[] = {byteOf(1, "12")};
constexpr Item kSHT[] = {integer(1, 2), text(2, 120)};
constexpr Item kGHT[] = {integer(1, 2)};
// The document-kind set ends with a blank.
constexpr Item kSCD[] = {text(1, 50), text(2, 11), byteOf(3, "INEABMTC"), byteOf(4, "C01234 "),
                         text(5, 50)};
constexpr Item kSEN[] = {byteOf(1, "12"), text(2, 20)};

// kCodeCount must equal the number of rows. One row too many does not compile, but one too few
// leaves a last row with null names, which would look like the end entry. A row put in the middle
// also moves the indexes below.
constexpr Row kRows[kCodeCount] = {
    {"@KEF", "@KillEpromFiscal", 0xB1, {}},
    {"@CCB", "@ConfigureControllerByBlock", 0x65, kCCB},
    {"@GCF", "@GeneralConfiguration", 0x95, kGCF},
    {"@CCO", "@ConfigureControllerByOne", 0x64, kCCO},
    {"@CIR", "@ChangeIVAResponsability", 0x63, kCIR},
    {"@SLD", "@StoreLogoData", 0x90, kSLD},
    {"@RLD", "@ResetLogoData", 0x91, {}},
    {"@SCS", "@SetComSpeed", 0xA0, kSCS},
    {"@SRQ", "@StatusRequest", 0x2A, {}},
    {"@SPR", "@STATPRN", 0xA1, {}},
    {"@GCD", "@GetConfigurationData", 0x66, {}},
    {"@GGC", "@GetGeneralConfigurationData", 0x96, {}},
    {"@GID", "@GetInitData", 0x73, {}},
    {"@GPV", "@GetPrinterVersion", 0x7F, {}},
    {"@HCP", "@HistoryCapacity", 0x37, {}},
    {"@DCL", "@DailyClose", 0x39, kDCL},
    {"@DCD", "@DailyCloseByDate", 0x3A, kDCD},
    {"@DCN", "@DailyCloseByNumber", 0x3B, kDCN},
    {"@GDR", "@GetDailyReport", 0x3C, kGDR},
    {"@GWM", "@GetWorkingMemory", 0x67, {}},
    {"@SFI", "@SendFirstIVA", 0x70, {}},
    {"@NIT", "@NextIVATransmission", 0x71, {}},
    {"@OFR", "@OpenFiscalReceipt", 0x40, kOFR},
    {"@PFT", "@PrintFiscalText", 0x41, kPFT},
    {"@PLI", "@PrintLineItem", 0x42, kPLI},
    {"@LID", "@LastItemDiscount", 0x55, kLID},
    {"@GDI", "@GeneralDiscount", 0x54, kLID},
    {"@RRE", "@ReturnRecharge", 0x6D, kRRE},
    {"@CNR", "@ChargeNonRegisteredTax", 0x61, kCNR},
    {"@PER", "@Perceptions", 0x60, kPER},
    {"@SUB", "@Subtotal", 0x43, kSUB},
    {"@RTX", "@ReceiptText", 0x97, kRTX},
    {"@TTD", "@TotalTender", 0x44, kTTD},
    {"@CFR", "@CloseFiscalReceipt", 0x45, {}},
    {"@ONR", "@OpenNonFiscalReceipt", 0x48, {}},
    {"@ONS", "@OpenNonFiscalSlip", 0x47, {}},
    {"@PNT", "@PrintNonFiscalText", 0x49, kPNT},
    {"@CNF", "@CloseNonFiscalReceipt", 0x4A, {}},
    {"@ODN", "@OpenDNFH", 0x80, kODN},
    {"@PET", "@PrintEmbarkItem", 0x82, kPET},
    {"@PAT", "@PrintAccountItem", 0x83, kPAT},
    {"@PQT", "@PrintQuotationItem", 0x84, kPQT},
    {"@CDN", "@CloseDNFH", 0x81, {}},
    {"@CAN", "@Cancel", 0x98, {}},
    {"@REP", "@Reprint", 0x99, {}},
    {"@BAR", "@BarCode", 0x5A, kBAR},
    {"@SDT", "@SetDateTime", 0x58, kSDT},
    {"@GDT", "@GetDateTime", 0x59, {}},
    {"@SFN", "@SetFantasyName", 0x5F, kSFN},
    {"@GFN", "@GetFantasyName", 0x92, kLine12},
    {"@SHT", "@SetHeaderTrailer", 0x5D, kSHT},
    {"@GHT", "@GetHeaderTrailer", 0x5E, kGHT},
    {"@SCD", "@SetCustomerData", 0x62, kSCD},
    {"@SEN", "@SetEmbarkNumber", 0x93, kSEN},
    {"@GEN", "@GetEmbarkNumber", 0x94, kLine12},
};

// Positions in kRows for the commands that code here runs directly. The asserts on the command
// bytes stop the build if a row is inserted or moved without these being updated.
constexpr std::size_t kStatusRequest = 8;
constexpr std::size_t kCancel = 43;
constexpr std::size_t kReprint = 44;
static_assert(kRows[kStatusRequest].command == 0x2A);
static_assert(kRows[kCancel].command == 0x98);
static_assert(kRows[kReprint].command == 0x99);

// The size of the value array in runRow, set by the longest list, the 13 items of kGCF. The assert
// below keeps a longer list from writing past that array.
constexpr std::size_t kMaxItems = 13;
constexpr bool fitsValues() {
    for (const Row& r : kRows)
        if (r.items.size() > kMaxItems)
            return false;
    return true;
}
static_assert(fitsValues());

// A field as read from the command text, before the frame is started.
struct Value {
    // Only the member that matches the item's Read is filled; the others keep their defaults.
    std::string text;
    std::uint8_t byte = 0;
    int integer = 0;
    double number = 0.0;
};

// Adds one field to the frame and returns the builder's result, which runRow merges into its own.
int encode(FrameBuilder& f, const Item& item, const Value& v) {
    switch (item.encode) {
        case Encode::String:
            return f.CampoString(item.fixed ? item.fixed : v.text.c_str(), item.width);
        case Encode::Byte:
            return f.CampoByte(item.fixed ? static_cast<std::uint8_t>(item.fixed[0]) : v.byte,
                               item.set);
        case Encode::RawByte:
            return f.CampoRawByte(v.byte);
        case Encode::RawText:
            return f.CampoRawText(v.text.c_str());
        case Encode::Int:
            return f.CampoInt(v.integer, item.width);
        case Encode::Long:
            return f.CampoLong(v.integer);
        case Encode::Double:
            return f.CampoDouble(v.number, item.width, item.decimals);
    }
    // Reached only with a value outside the enumeration, since every enumerator returns above.
    return -1;
}

// Runs one command in three steps: read all fields, build the frame, exchange it. With an empty
// items list neither loop runs and text is never looked at, so it may then be null.
int runRow(Driver& d, const char* text, const Row& row) {
    // Every field is read before the frame starts. Each text is copied, since
    // the next ParamString call reuses the accessor's buffer.
    std::array<Value, kMaxItems> values;
    for (std::size_t i = 0; i < row.items.size(); ++i) {
        const Item& item = row.items[i];
        Value& v = values[i];
        switch (item.read) {
            case Read::Text:
                v.text = d.ParamString(text, item.field);
                break;
            case Read::Byte:
                v.byte = d.ParamByte(text, item.field);
                break;
            case Read::Integer:
                v.integer = d.ParamInt(text, item.field);
                break;
            case Read::Number:
                v.number = d.ParamDouble(text, item.field);
                break;
        }
    }
    FrameBuilder& f = d.frame();
    f.NewFrame(row.command);
    int r = 0;
    for (std::size_t i = 0; i < row.items.size(); ++i)
        r |= encode(f, row.items[i], values[i]);
    // The bitwise OR does not short-circuit, so the exchange runs even when a field reported an
    // error. Results of 0 and -1 combine to -1 if either failed, as in 0 | -1 = -1.
    return r | d.endSendExchange();
}

// One handler per code, shared with its alias.
template <std::size_t I>
int rowHandler(Driver& d, const char* text) {
    // The index is a template argument, so each row gets a plain function whose address fits the
    // table with no data beside it.
    return runRow(d, text, kRows[I]);
}

// Recovery before a document: a document left open by a broken sequence
// (fiscal bits 12 to 14) is cancelled.
int sincro(Driver& d, const char* text) {
    // The status request comes first because its reply supplies the fiscal status tested below. If
    // it fails, that status cannot be relied on and nothing is cancelled.
    int r = runRow(d, text, kRows[kStatusRequest]);
    if (r != 0)
        return r;
    // 0x7000 covers bits 12, 13 and 14. A status of 0x2600 leaves 0x2000 and leads to a cancel;
    // 0x0600 leaves 0 and ends here.
    if ((d.reply().fiscalStatus() & 0x7000) == 0)
        return 0;
    return runRow(d, text, kRows[kCancel]);
}

int sleep(Driver& d, const char* text) {
    // A negative wait would become a wait of weeks as an unsigned count.
    int ms = d.ParamInt(text, 1);
    if (ms > 0)
        os::clock().sleepMs(static_cast<std::uint32_t>(ms));
    return 0;
}

int isBitOn(Driver& d, const char* text) {
    // Unsigned, so that bit 31 can be tested and the shift brings in zeros: -2147483648 becomes
    // 0x80000000.
    auto value = static_cast<std::uint32_t>(d.ParamInt(text, 1));
    // Keeps the shift within 0 to 31, as a shift by 32 or more is undefined. Bit 32 therefore
    // means bit 0.
    int bit = d.ParamInt(text, 2) & 31;
    // The answer is a command result: 0 for a set bit, -1 for a clear one. 4096 has only bit 12
    // set, so 12 gives 0 and 11 gives -1.
    return ((value >> bit) & 1u) ? 0 : -1;
}

// Lays out codes at 0 to 54, the four frameless entries at 55 to 58, aliases at 59 to 113 and the
// end entry at 114. A code at i and its alias at 59 + i take the same rowHandler<i>.
template <std::size_t... I>
constexpr std::array<CommandEntry, kEntryCount + 1> makeTable(std::index_sequence<I...>) {
    return {{
        {kRows[I].code, &rowHandler<I>}...,
        {"@SINCRO", &sincro},
        {"@Sleep", &sleep},
        {"@Pause", &sleep},
        {"@IsBitOn", &isBitOn},
        {kRows[I].alias, &rowHandler<I>}...,
        {nullptr, nullptr},
    }};
}

constexpr std::array<CommandEntry, kEntryCount + 1> kTable =
    makeTable(std::make_index_sequence<kCodeCount>{});

}  // namespace

// Leaves the end entry off so that another table can copy these entries and add its own after
// them.
std::span<const CommandEntry> entries() {
    return std::span<const CommandEntry>(kTable).first(kEntryCount);
}

std::span<const CommandEntry> commandTable() {
    return kTable;
}

int reprint(Driver& driver) {
    // Null is allowed as the text only because this row has no items.
    return runRow(driver, nullptr, kRows[kReprint]);
}

}  // namespace korvex::driver::hasar
