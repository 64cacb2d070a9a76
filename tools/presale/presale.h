#pragma once
// The counter-sale stand-in: writes pending pre-sales ("0X") into a site's
// shared tables as the outside counter program does, for the tests and the
// demo. Not shipped.
//
// One pre-sale is a DIARIO header stamped with the current shift, its MOVIM
// lines numbered from 1, a CTACLI debit for a current-account customer, one
// or two VTAMUT insurer rows, a VENTAR card row, a tmpdia row, a DIADATOS row
// for a typed cash buyer and, when asked, the trigger file FISCA001.FIS.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "invoicing/core/voucher_rows.h"
#include "platform/os/paths.h"
#include "platform/table/decimal.h"

namespace korvex::presale {

using table::Decimal;

// The legacy data folder, where the shared tables live.
inline constexpr std::string_view kDataFolder = "\\oldsys\\prg\\dbf";

struct Line {
    std::string product;  // STOCK codigo; name, presentation, section and VAT come from STOCK
    int quantity = 1;
    bool loose = false;  // loose units (movest "F", quantity in movfra)
    Decimal price;       // unit price with VAT; 0 takes STOCK's precio
    Decimal insurerPercent;
    Decimal insurerDiscount;  // insurer discount amount of the line
    Decimal pharmacyPercent;  // pharmacy discount percent
    std::string seller = "01";
    int lineNumber = 0;  // 0: the next number; another value writes that number as is
};

struct InsurerShare {
    std::string insurer;  // MUTUAL codmut
    std::string plan;     // vmtcob
    Decimal total, insurerAmount, affiliateAmount;
    std::string affiliate, cardNumber, authorisation;
    std::int64_t prescription = 0;
};

struct CardPayment {
    std::string card;  // TARJETAS codigo
    Decimal amount;
};

struct PresaleSpec {
    int pointDigit = 0;  // the pre-sale point is "000" + this digit
    std::int64_t number = 0;
    std::string date;      // yyyymmdd; empty: today
    std::string time;      // hh:mm:ss; empty: now
    std::string customer;  // CLIENTE clicod; empty: an anonymous buyer
    std::vector<Line> lines;
    std::vector<InsurerShare> insurers;  // the insurer, then the co-insurer
    std::optional<CardPayment> card;
    char diafac = ' ';     // "T": the engine prints a ticket
    char diatipdto = 'I';  // discount per item
    // Name and address typed at the counter for a cash buyer (DIADATOS).
    std::optional<std::pair<std::string, std::string>> typedBuyer;
};

struct WriteOptions {
    // false: append to the table files as a writer that does not know our
    // index files (the engine then catches the indexes up by itself).
    bool maintainIndexes = true;
    // Writes FISCA001.FIS naming the pre-sale into `triggerFolder`
    // (Windows-style, ending with a backslash, as conffis holds it).
    bool writeTrigger = false;
    std::string triggerFolder;
};

struct Site {
    os::PathMapper mapper;
    std::string dataFolder = std::string(kDataFolder);
    invoicing::VoucherFolder folder() const { return {&mapper, dataFolder}; }
};

// Writes one pending pre-sale; returns it as the invoicing rules name it.
// TableError when a table cannot be written, std::invalid_argument for a
// pre-sale that no counter would write (no lines, a number out of
// range, a customer or product unknown to the site...).
invoicing::Presale writePresale(const Site& site, const PresaleSpec& wanted,
                                const WriteOptions& options = {});

// FISCA001.FIS in `folder`: the number on its first line. Written under
// another name and renamed, so that the engine never reads half a number.
void writeTrigger(const os::PathMapper& mapper, std::string_view folder, std::int64_t number);

// The shapes of pre-sale the fixture site supports (its customers, insurers,
// cards and products): a walk-in cash sale, a sale on a current-account
// customer, a sale covered by an insurer (and a co-insurer), a card sale.
PresaleSpec walkIn(std::int64_t number, int pointDigit);
PresaleSpec onAccount(std::int64_t number, int pointDigit);
PresaleSpec insured(std::int64_t number, int pointDigit, bool coInsurer);
PresaleSpec cardSale(std::int64_t number, int pointDigit);

}  // namespace korvex::presale
