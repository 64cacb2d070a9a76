#pragma once
// The print procedures as data. Each model's document follows one road
// (sync, opening with the buyer's data, items with their text and bonus
// lines, subtotal, pharmacy discount and surcharge, insurer payments,
// trailer lines, close, drawers, insurer document or pharmacy copies); a
// profile says what differs on that road. Only the openings, whose buyer
// blocks differ too much to be tables, and the Hasar trailer lines are
// functions.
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
    PresentaTrim15,  // the first 15 characters of the trimmed presentation
    PresentaTrim25,  // the first 25 characters of the trimmed presentation
    Nombre25,        // the first 25 characters of the product name, padded to 25
    Coverage,        // movpun, "  O.S.", movequ "% " and the line's insurer share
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
    PharmacyDiscount,       // movdrfcia not 0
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

// A text line before each item.
struct RowLine {
    bool coveredFormOnly = false;  // only with an insurer of form M, D or P
    std::vector<Field> fields;
};

// A header or trailer line of the printer and its text.
struct NumberedLine {
    int number;
    std::string text;
};

struct Profile {
    std::string_view name;     // the procedure, for the error log
    std::string_view library;  // Windows-style path of the driver library
    std::string_view logPath;  // FP_SETLOG
    // Sent first, untested: ends whatever document the printer holds open.
    std::string_view sync = "@SINCRO";
    bool blankHeaderLine5 = false;
    int headerLine5Blanks = 30;  // the blanks line 5 is set to
    // Header lines cleared before the opening, untested.
    std::vector<int> clearedHeaderLines;
    // Commands that end their fields with a "|" (item, bonus and row lines).
    bool closedFields = false;

    // The opening command; nullopt: the buyer's category has no opening on
    // this model, and the document is refused before anything is sent.
    std::optional<std::string> (*opening)(const Sale&) = nullptr;
    // The buyer's class named when there is no opening for it; nullptr:
    // the invoices' buyer category.
    std::string (*buyerClass)(const LoadedPresale&) = nullptr;
    // The buyer's data, sent just before the opening and tested with it;
    // nullptr, or nullopt, when none are sent.
    std::optional<std::string> (*customerData)(const Sale&) = nullptr;
    // Trailer lines cleared right after the opening, tested.
    std::vector<int> clearedTrailerLines;

    std::string_view rowLineCommand;  // the command of rowLines
    std::vector<RowLine> rowLines;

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
    std::string_view bonusCommand;  // "" the item command
    std::string_view rowSubtotal;   // after each row ("" none)
    std::string_view subtotal;      // after the rows ("" none)

    DiscountWhen discountWhen = DiscountWhen::NonZero;
    // Discount, surcharge, insurer payments; "" when the model sends none
    // of them.
    std::string_view payCommand;
    std::string_view discountText;
    int discountWidth = 7;
    int surchargeWidth = 7;
    InsurerPayments insurerPayments = InsurerPayments::None;
    // The trailer lines of the sale, sent in this order after the totals
    // and tested; nullptr none.
    std::vector<NumberedLine> (*trailer)(const Sale&) = nullptr;

    std::string_view close;
    std::string_view pointPrefix;  // "A00", "B00", "T00"
    // The prefix by the document the opening chose, for a model that prints
    // several letters under one profile; nullptr: pointPrefix.
    std::string_view (*pointPrefixFor)(const LoadedPresale&) = nullptr;
    std::string_view cancel;
    std::string_view notPrinted;  // the failure message
    std::vector<int> drawers;
    bool insurerDocument = false;
    // After a printed document: the pharmacy copies the insurer plan and
    // the customer ask for, always sent (also for none), not tested.
    std::string_view copiesCommand;
    // FP_CLOSE() without the handle, and tracing off after it.
    bool closeWithoutHandle = false;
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

// The Hasar profiles: tickets and invoices A and B on each model.
const Profile& hasar615();  // HAS615
const Profile& hasar715();  // HAS715
// The profile of a Hasar code; nullptr for any other code.
const Profile* hasarProfileFor(std::string_view sigla);
const std::vector<std::string_view>& hasarCodes();

}  // namespace korvex::engine::print
