#pragma once
// The loaded pre-sale: what the print procedures and the write-back know of
// the pending pre-sale being printed. Every loading starts from a blank one,
// so nothing of an earlier pre-sale survives into the next. Texts are the
// stored bytes (Windows-1252).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "fiscal/status_words.h"

#include "platform/table/decimal.h"

namespace korvex::engine {

inline constexpr std::string_view kPresaleType = "0X";
inline constexpr std::string_view kFiscalType = "04";
inline constexpr std::string_view kNoInsurer = "999";
inline constexpr std::string_view kNoCard = "  ";

struct LoadedPresale {
    // identity
    std::int64_t wdianro = 0;
    std::string wdiaptem;  // "000" + pprevta
    std::string tip;       // "0X"
    std::string fef;       // yyyymmdd: the header's date, then the lines'

    // header
    table::Decimal descuento, recargo, contado, ctacte, osocial, tarjeta;
    std::string idianom, idiacui, idiafac, idiativa, idiatipdto;

    // lines (the rows of MIMOVIM4), seller, typed cash buyer
    int lineCount = 0;
    std::string cdcl = " ";
    std::string wmovvend;
    std::string wvencod, wvennom;
    std::string nomb = " ", domi = " ";

    // customer
    std::string wclinom, wclidom, wcliloc, wclieme, wclitrab, wclicuit;
    int wcliiva = 0;
    int wclicopi = 0;

    // insurer and co-insurer
    std::string cdmu{kNoInsurer}, plan, nommut, forma1, vist;
    table::Decimal porc, wvmtos, wvmafi;
    int placopi = 0;  // _placopi
    std::string nombre1, numero1, nroaut;
    std::string cdmu2{kNoInsurer}, plan2, nommut2, vist2;
    table::Decimal porc2, wvmtos2, wvmafi2;

    // card
    std::string wcodtar{kNoCard};

    // Where the pre-sale's rows were found, so that the write-back touches
    // exactly those rows and no other voucher's.
    struct Rows {
        std::uint32_t header = 0;  // DIARIO record
        std::string headerDate;    // its diafec
        struct Line {
            std::uint32_t recno;
            int movren;
        };
        std::vector<Line> lines;              // MOVIM, in line order
        std::vector<std::uint32_t> insurers;  // VTAMUT, every row of the pre-sale
        std::optional<std::uint32_t> card;    // VENTAR
    } rows;

    bool hasCustomer() const { return !cdcl.empty() && cdcl[0] != ' '; }
    // A current-account customer: mark "S" or blank.
    bool isAccountCustomer() const {
        return wclieme.empty() || wclieme[0] == ' ' || wclieme[0] == 'S';
    }
};

// What a print procedure leaves for the write-back.
// A close sent and not answered as printed: the engine records the attempt
// so that the pre-sale is not printed again until korvex settles it.
struct SentClose {
    std::string kind;   // the print procedure
    char letter = ' ';  // of the document's point: 'A', 'B', 'T'
    fiscal::StatusWords words;
};

struct PrintResult {
    bool grabosn = false;  // "S": closed by the printer with its number read
    std::string ptemi = "    ";
    std::int64_t nro = 0;
    std::string kind;  // the print procedure of the document sent
    // The port did not open: the operator's message (port, device, reason).
    // Nothing was sent and the trigger is kept for the next tick.
    std::string portNotOpen;
    // The close was sent and not answered as printed.
    std::optional<SentClose> unknown;
};

// The value named in a lineaSf expression (without regard to case): the
// loaded pre-sale's and the settings' texts.
struct EngineSettings;
std::optional<std::string> namedValue(const LoadedPresale& p, const EngineSettings& s,
                                      std::string_view name);
// Every name namedValue knows, for checking the expressions at start.
std::optional<std::string> knownName(std::string_view name);

}  // namespace korvex::engine
