#pragma once
// The fiscal side of the simulated printer: document numbers, the open
// document and what may follow it, the day's totals, X and Z closings and the
// fiscal memory, for the Epson and the Hasar command sets.
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/fiscalsim/amount.h"
#include "tools/fiscalsim/frame.h"
#include "tools/fiscalsim/journal.h"

namespace korvex::fiscalsim {

// Status bits (bit n of each word).
namespace bits {
inline constexpr std::uint16_t kPrinterError = 1u << 2;
inline constexpr std::uint16_t kOffline = 1u << 3;
inline constexpr std::uint16_t kJournalPaperLow = 1u << 4;
inline constexpr std::uint16_t kPaperLow = 1u << 5;
inline constexpr std::uint16_t kBufferEmpty = 1u << 7;
inline constexpr std::uint16_t kDrawerOpen = 1u << 12;
inline constexpr std::uint16_t kNoPaper = 1u << 14;
inline constexpr std::uint16_t kPrinterOr = 1u << 15;

inline constexpr std::uint16_t kUnknownCommand = 1u << 3;
inline constexpr std::uint16_t kInvalidField = 1u << 4;
inline constexpr std::uint16_t kInvalidState = 1u << 5;
inline constexpr std::uint16_t kMemoryFull = 1u << 7;
inline constexpr std::uint16_t kCertified = 1u << 9;
inline constexpr std::uint16_t kFiscalized = 1u << 10;
inline constexpr std::uint16_t kDayCloseNeeded = 1u << 11;
inline constexpr std::uint16_t kFiscalDocOpen = 1u << 12;
inline constexpr std::uint16_t kDocOpen = 1u << 13;
inline constexpr std::uint16_t kSlipOpen = 1u << 14;
inline constexpr std::uint16_t kFiscalOr = 1u << 15;
}  // namespace bits

struct PrinterOptions {
    std::function<std::time_t()> clock;               // defaults to time()
    std::function<void(const std::string&)> journal;  // one JSON object per call
    std::string statePath;                            // "" keeps nothing between runs
};

// What one command did: the bits its answer adds and its data fields.
struct Outcome {
    std::uint16_t printerBits = 0;
    std::uint16_t fiscalBits = 0;
    std::vector<std::string> fields;
    int lines = 0;         // lines printed, for the printing time
    bool zClosed = false;  // a Z closing ran: the day no longer needs closing
};

struct ZRecord {
    long number = 0;
    std::string date;  // yymmdd
    Cents total = 0, vat = 0, creditTotal = 0;
    long documents = 0;
};

class Printer {
  public:
    Printer(Family family, PrinterOptions options);

    // Runs one frame. `conditionPrinter`/`conditionFiscal` are the bits the
    // control interface has set; the ones that stop the printer keep the
    // command from running.
    Outcome execute(const Frame& frame, std::uint16_t conditionPrinter,
                    std::uint16_t conditionFiscal);

    // The words for an answer, with the open-document bits and the summary bit 15.
    std::uint16_t printerWord(std::uint16_t extra) const;
    std::uint16_t fiscalWord(std::uint16_t extra) const;

    // For tests and the README's journal examples.
    long lastNumber(const std::string& counter) const;
    // Sets the last number a counter gave (the next document of that kind
    // takes last + 1). False for a name that is no counter.
    bool presetCounter(const std::string& counter, long last);
    bool documentOpen() const { return doc_.has_value(); }
    const std::vector<ZRecord>& fiscalMemory() const { return memory_; }

  private:
    struct Buyer {
        std::string name, vatClass, docKind, docNumber, address;
        std::vector<std::string> lines;
        bool present = false;
    };
    struct Doc {
        std::string kind;    // ticket, invoice, credit_note, non_fiscal
        std::string letter;  // A, B, C or ""
        std::string counter;
        long number = 0;
        bool net = false;  // unit prices without VAT (class A)
        bool slip = false;
        bool fiscal = true;  // sets the fiscal-document bit while open
        bool paying = false;
        bool hasItem = false;
        Buyer buyer;
        std::string reference;
        std::vector<std::string> header, trailer;
        std::vector<JsonObject> lines, payments;
        Cents total = 0, vat = 0, paid = 0;
        std::string date, time;
    };
    struct Day {
        std::map<std::string, long> documents;
        Cents total = 0, vat = 0, creditTotal = 0, creditVat = 0;
    };

    Outcome epson(const Frame& f, std::uint16_t condFiscal);
    Outcome hasar(const Frame& f, std::uint16_t condFiscal);

    // Shared steps of both command sets.
    Outcome open(const std::string& kind, const std::string& letter, bool net, bool slip,
                 std::uint16_t condFiscal);
    Outcome item(const std::string& description, const std::vector<std::string>& extra,
                 std::optional<Micro> qty, std::optional<Micro> price, std::optional<Micro> rate,
                 char qualifier, bool net);
    Outcome text(const std::string& t);
    Outcome adjust(const std::string& t, std::optional<Micro> amount, bool discount);
    Outcome pay(const std::string& t, std::optional<Micro> amount, char kind);
    Outcome subtotal(bool print);
    Outcome close();
    Outcome cancel();
    Outcome dailyClose(char kind, std::uint16_t condFiscal);
    Outcome auditByDate(const std::string& from, const std::string& to, char mode);
    Outcome auditByNumber(std::optional<long> from, std::optional<long> to, char mode);
    Outcome setHeader(std::optional<long> line, const std::string& t);
    Outcome getHeader(std::optional<long> line);
    Outcome setDateTime(const std::string& date, const std::string& time);
    Outcome getDateTime();
    Outcome drawer(int n);
    Outcome reprint();
    Outcome statusD();

    bool inKinds(std::initializer_list<const char*> kinds) const;
    std::string renderDoc(const Doc& d, const char* status, int copy) const;
    void record(const JsonObject& o);
    JsonObject closingJson(char kind, long number) const;
    std::time_t now() const;
    std::string stamp(const char* fmt) const;
    void loadState();
    void saveState() const;

    Family family_;
    PrinterOptions opt_;
    std::optional<Doc> doc_;
    std::optional<Doc> last_;  // the last document ended, for reprints
    int copies_ = 0;
    std::map<std::string, long> counters_;
    std::map<long, std::string> headerLines_;
    Buyer pendingBuyer_;
    std::string pendingReference_;
    long xNumber_ = 0, zNumber_ = 0;
    Day day_;
    std::vector<ZRecord> memory_;
    std::time_t offset_ = 0;
};

}  // namespace korvex::fiscalsim
