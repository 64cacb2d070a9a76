#pragma once
// The Epson print procedures as data. Each model's document follows one road
// (open, buyer block, items with their bonus lines, subtotal, pharmacy
// discount and surcharge, insurer payments, close, drawers, insurer
// document); a profile says what differs on that road. Only the openings,
// whose buyer blocks differ too much to be tables, are functions.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/print/sale.h"

namespace korvex::engine::print {

// What fills a field of an item or bonus line.
enum class Tok {
    Lit,             // the text given
    PresentaTrim20,  // the first 20 characters of the trimmed presentation
    Presenta20,      // the first 20 characters of the presentation as stored
    NombreTrim20,    // the first 20 characters of the trimmed product name
    Quantity,        // movcant in the profile's width and decimals, trimmed
    Price,           // the unit price in 9 with 2, trimmed
    Rate,            // the VAT rate text
    Legend,          // the item legend
    Amount,          // the bonus line's amount
    PercentMark,     // movdrfcia in 9 with 2 and "%" (not trimmed)
};
struct Field {
    Tok tok;
    std::string_view lit = {};
};

enum class Legend {
    Del,            // no legend (DEL), whatever the insurer
    LineDiscount,   // " O.S. " movequ "%" movdto
    CoveredAmount,  // " O.S. " movequ "%" movpun * movequ / 100
};

// A bonus line after an item, and when it is sent.
enum class BonusWhen {
    NoInsurerWithDiscount,  // cdmu "999" and movdto not 0
    Wco,                    // cdmu "WCO", also when movdto is 0
};
enum class BonusAmount {
    NetPriceTimesCoverage,  // the line's unit price * movequ / 100, 9 with 3
    PriceTimesCoverage,     // movpun * movequ / 100, 9 with 2
    LineDiscount,           // movdto, 9 with 2
};
struct BonusRule {
    BonusWhen when;
    BonusAmount amount;
};

enum class DiscountWhen {
    NonZero,                // descuento not 0
    KindG,                  // idiatipdto "G", also with descuento 0
    NonZeroNoLinePercents,  // descuento not 0 and no line carries a percent
};

enum class InsurerPayments {
    None,
    // "T.O Social:", "T.Afiliado:" when not 0, then "Coseguro  :" at 0.00
    // for any co-insurer.
    ShareAffiliateCoinsurerAtZero,
    // "T.O Social:", "T.Coseguro:" for a co-insurer, "T.Afiliado:" less the
    // co-insurer's share.
    ShareCoinsurerNetAffiliate,
};

struct Profile {
    std::string_view name;     // the procedure, for the error log
    std::string_view library;  // Windows-style path of the driver library
    std::string_view logPath;  // FP_SETLOG
    bool blankHeaderLine5 = false;

    // The opening command; nullopt: the buyer's category has no opening on
    // this model, and the document is refused before anything is sent.
    std::optional<std::string> (*opening)(const Sale&) = nullptr;

    std::string_view rowText;  // a text line before each item ("" none)
    std::string_view itemCommand;
    std::vector<Field> itemFields;
    bool netPrice = false;  // taxed lines go at movpun / 1.21
    std::string_view rateTaxed, rateUntaxed;
    int quantityWidth = 4, quantityDecimals = 3;
    Legend legend = Legend::Del;
    std::vector<BonusRule> bonuses;
    bool bonusesOnlyForItemDiscountKind = false;  // idiatipdto "I"
    std::vector<Field> bonusFields;
    std::string_view rowSubtotal;  // after each row ("" none)
    std::string_view subtotal;     // after the rows ("" none)

    DiscountWhen discountWhen = DiscountWhen::NonZero;
    std::string_view payCommand;  // discount, surcharge, insurer payments
    std::string_view discountText;
    int discountWidth = 7;
    int surchargeWidth = 7;
    InsurerPayments insurerPayments = InsurerPayments::None;

    std::string_view close;
    std::string_view pointPrefix;  // "A00", "B00", "T00"
    std::string_view cancel;
    std::string_view notPrinted;  // the failure message
    std::vector<int> drawers;
    bool insurerDocument = false;
};

// The profiles, one per Epson procedure.
const Profile& invoiceA();        // EPU220, customer of class 1
const Profile& tm2000Invoice();   // EP2000
const Profile& tmU220InvoiceB();  // EPU220, every other buyer
const Profile& tmU220TicketB();   // EPU220, ticket asked for ("T")
const Profile& epsonTicket();     // EPU220T
const Profile& tmU220AInvoice();  // EPU220A

// The profile the printer code gives for this pre-sale; nullptr for a code
// that is not an Epson one. Compared exactly, letter case included.
const Profile* profileFor(std::string_view sigla, const LoadedPresale& p);

// The Epson printer codes.
const std::vector<std::string_view>& epsonCodes();

}  // namespace korvex::engine::print
