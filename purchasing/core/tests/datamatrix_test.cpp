// Scans as a pack scanner types them: element strings in any order, with or
// without a symbology mark, group separators and blanks around, and the ones
// that must not be taken (a lost separator, no GTIN element).
#include "purchasing/core/datamatrix.h"

#include <gtest/gtest.h>

namespace korvex::purchasing {
namespace {

using Kind = ScanResult::Kind;

// "<GS>" in the cases stands for the group separator.
std::string scan(std::string s) {
    for (std::size_t at; (at = s.find("<GS>")) != std::string::npos;)
        s.replace(at, 4, std::string(1, kGroupSeparator));
    return s;
}

TEST(Ingmatrix, ReadsTheElementsWhateverTheirOrderAndLength) {
    struct Case {
        const char* scan;
        Kind kind;
        const char *gtin, *serie, *lote, *vence;
    } cases[] = {
        {"010779000000001921ABC1234567<GS>10L1234<GS>17270531", Kind::DataMatrix, "07790000000019",
         "ABC1234567", "L1234", "20270531"},
        {"]d2010779000000001921ABC1234567<GS>10L1234<GS>17270531", Kind::DataMatrix,
         "07790000000019", "ABC1234567", "L1234", "20270531"},
        {"<GS>010779000000001921ABC1234567<GS>10L1234<GS>17270531", Kind::DataMatrix,
         "07790000000019", "ABC1234567", "L1234", "20270531"},
        {"  010779000000001921ABC1234567<GS>10L1234<GS>17270531  ", Kind::DataMatrix,
         "07790000000019", "ABC1234567", "L1234", "20270531"},
        {"01077900000000191727053110L1234<GS>21ABC1234567", Kind::DataMatrix, "07790000000019",
         "ABC1234567", "L1234", "20270531"},
        // Case kept, day 00 the month's last (2028 is a leap year).
        {"010779000000001921Ab12-x/9<GS>10LOTE2024A<GS>17280200", Kind::DataMatrix,
         "07790000000019", "Ab12-x/9", "LOTE2024A", "20280229"},
        // A production date and an unknown element skipped; no expiry.
        {"01077900000000191125010121ABC<GS>240XYZ<GS>10L1", Kind::DataMatrix, "07790000000019",
         "ABC", "L1", ""},
        // An impossible expiry leaves the date empty.
        {"010779000000001917271331<GS>21A", Kind::DataMatrix, "07790000000019", "A", "", ""},
        // The separator lost: the serial runs on past 20 characters.
        {"010779000000001921ABC123456710L123417270531", Kind::NotRecognised, "", "", "", ""},
        {"07790000000019", Kind::NotRecognised, "", "", "", ""},
        {"(01)07790000000019(21)A", Kind::NotRecognised, "", "", "", ""},
        {"0107790000000019<GS>0107790000000019", Kind::NotRecognised, "", "", "", ""},
        {"010779000000001917270", Kind::NotRecognised, "", "", "", ""},
        {"01077900000000X921ABC", Kind::NotRecognised, "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scan);
        const ScanResult r = ingmatrix(scan(c.scan));
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.gtin, c.gtin);
        EXPECT_EQ(r.serie, c.serie);
        EXPECT_EQ(r.lote, c.lote);
        EXPECT_EQ(r.vence, c.vence);
        if (c.kind == Kind::DataMatrix) {
            EXPECT_EQ(r.barcode, std::string(c.gtin).substr(1));
        }
    }
}

TEST(Ingmatrix, ThirteenCharactersOrFewerAreABarcode) {
    for (const char* text : {"7790000000019", "77912345", " 7790000000019 "}) {
        const ScanResult r = ingmatrix(text);
        EXPECT_EQ(r.kind, Kind::Barcode) << text;
        EXPECT_EQ(r.barcode, std::string(text).find(' ') == 0 ? "7790000000019" : text);
        EXPECT_TRUE(r.gtin.empty());
    }
}

}  // namespace
}  // namespace korvex::purchasing
