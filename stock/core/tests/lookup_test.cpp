// The product lookup: how an entry is classified (troquel, barcode, name,
// nothing), what each search finds, its messages, and WORKF0 emptied after.
#include "stock/core/lookup.h"

#include <gtest/gtest.h>

#include "stock/core/product_finder.h"
#include "stock/core/selections.h"
#include "stock/core/tests/stock_fixture.h"

namespace korvex::stock {

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EntryKind; inside the unnamed namespace below it would not be found. The brackets make trailing
// blanks of the key visible in a failure.
void PrintTo(const EntryKind& k, std::ostream* os) {
    *os << k.kind << " [" << k.key << "]";
}

namespace {

using table::Table;

// A letter among the first seven characters makes a name, whose key is the first six without
// trailing blanks. Otherwise the length without trailing blanks decides: seven is a troquel, more
// is a barcode padded or cut to 13, fewer is too short. A blank inside counts as a character, so
// "123 567" is a troquel.
TEST(LookupClassifier, ByTheFirstSevenCharacters) {
    using K = EntryKind;
    // The accented letters are written as single bytes. Their literals are split because a hex
    // escape takes in each hex digit that follows: "\xD1ANDU" in one piece would read the A as
    // part of the escape.
    struct Case {
        std::string entry;
        EntryKind want;
    } cases[] = {
        {"", {K::Blank, ""}},
        {"       ", {K::Blank, ""}},
        {"1234567", {K::Troquel, "1234567"}},
        {"1234567   ", {K::Troquel, "1234567"}},  // trailing blanks do not count
        {"12345678", {K::Barcode, "12345678     "}},
        {"7791234567890", {K::Barcode, "7791234567890"}},
        {"77912345678901", {K::Barcode, "7791234567890"}},  // 14 digits: the first 13
        {"123456", {K::TooShort, ""}},
        {"123 567", {K::Troquel, "123 567"}},
        {"1234567A", {K::Barcode, "1234567A     "}},  // the letter is past the seventh
        {"7UP", {K::Name, "7UP"}},
        {"ASPIRINA C", {K::Name, "ASPIRI"}},
        {"ab", {K::Name, "ab"}},
        {"AB   CD", {K::Name, "AB   C"}},
        {"AB    X", {K::Name, "AB"}},  // the six characters lose their trailing blanks
        {"12345A7", {K::Name, "12345A"}},
        {"\xD1"
         "ANDU",
         {K::Name,
          "\xD1"
          "ANDU"}},                           // Ñ
        {"123456\xC9", {K::Name, "123456"}},  // É at the seventh
        {"12\xF1"
         "4567",
         {K::Name,
          "12\xF1"
          "456"}},  // ñ
        {"12\xE1"
         "45678",
         {K::Name,
          "12\xE1"
          "456"}},  // á
        {"12\xFC"
         "4567",
         {K::Name,
          "12\xFC"
          "456"}},  // ü
        {"12\xD7"
         "4567",
         {K::Troquel,
          "12\xD7"
          "4567"}},  // × is no letter
        {"12-4567", {K::Troquel, "12-4567"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(classifyEntry(c.entry), c.want) << c.entry;
    }
}

class LookupTest : public ::testing::Test {
  protected:
    // The order of these calls fixes the record numbers 1 to 7 that other tests expect, so new
    // products belong at the end.
    void SetUp() override {
        workf0Path = data.dir / "workf0.dbf";
        Table::create(workf0Path, tables::workf0());
        workf0 = std::make_unique<Table>(Table::open(workf0Path, table::OpenMode::Exclusive));
        add("  10001", "ASPIRINA 500", "1234567", "7790001000011");
        // The barcode has eight digits, so it is found only if the key and the stored field agree
        // on the blank padding up to 13.
        add("  10002", "ASPIRINETA", "2345678", "12345678");
        add("  10003", "ASPIRINA 100", "3456789", "7790001000028");
        add("  10004", "BAYASPIRINA", "4567890", "7790001000035");
        // Deleted, though its name, troquel and barcode would all match a search; the tests expect
        // it in no result.
        add("  10005", "ASPIRINA VIEJA", "5678901", "7790001000042", true);
        add("  10006", "7UP LIMON", "6789012", "7790001000059");
        add("  10007",
            "\xD1"
            "ANDU TE",
            "7890123", "7790001000066");
    }
    void add(std::string codigo, std::string nombre, std::string troquel, std::string barra,
             bool deleted = false) {
        table::Record r = data.stock.blankRecord();
        r.setString("CODIGO", codigo);
        r.setString("NOMBRE", nombre);
        r.setString("TROQUEL", troquel);
        r.setString("CODBARRA", barra);
        r.setString("ESTADO", "H");
        data.stock.append(r);
        if (deleted)
            data.stock.deleteRecord();
    }
    // What one lookup left behind: the product, the messages and the candidates that were offered.
    struct Outcome {
        std::string code;  // "" for no product
        std::vector<std::string> told;
        std::vector<std::string> candidates;  // worcod of WORKF0 when the picker opened
    };
    // `pickRow`: the candidate the operator chooses (-1: closes without one).
    Outcome run(std::string_view entry, int pickRow = 0) {
        Outcome o;
        // These two callbacks stand in for the operator's screen: the first keeps each message,
        // the second plays the picker over WORKF0.
        LookupSteps steps{[&](std::string_view msg) { o.told.emplace_back(msg); },
                          [&](Table& w) -> std::optional<std::string> {
                              std::string chosen;
                              int i = 0;
                              // The loop goes on after the chosen row, so that `candidates`
                              // records the full list in the order offered.
                              for (bool on = w.first(); on; on = w.next(), ++i) {
                                  o.candidates.emplace_back(w.record().raw("WORCOD"));
                                  if (i == pickRow)
                                      chosen = w.record().raw("WORCOD");
                              }
                              // No value means the picker was closed. A pickRow past the last
                              // candidate would instead return an empty code, so cases must stay
                              // within the list.
                              if (pickRow < 0)
                                  return std::nullopt;
                              return chosen;
                          }};
        // On success the lookup leaves the STOCK handle on the product found, and the code is read
        // from that current record.
        auto found = lookupProduct(entry, data.stock, *workf0, steps);
        if (found)
            o.code = data.stock.record().raw("CODIGO");
        // Checked after each outcome, including a closed picker and a failed search. The cases
        // share one WORKF0, so rows left by one would show up among the candidates of the next.
        EXPECT_EQ(workf0->recCount(), 0u) << "WORKF0 emptied";
        return o;
    }
    testing::DataFolder data;
    std::filesystem::path workf0Path;
    std::unique_ptr<Table> workf0;
};

// Troquel and barcode searches go straight to a product; only names open the picker. "ASPIRINA C"
// is searched as "ASPIRI", so ASPIRINETA is offered too, while BAYASPIRINA is not, since the match
// is at the start of the name. The list runs by name: ASPIRINA 100, ASPIRINA 500, ASPIRINETA, so
// pick 2 gives 10002.
TEST_F(LookupTest, EachKindOfEntryFindsItsProductOrSaysWhy) {
    const std::string nt(kNoTroquel), nb(kNoBarcode), nn(kNoName), np(kNoProduct);
    // `told` is compared whole, so a failed search must give exactly one message. A closed picker
    // and a blank entry give none.
    struct Case {
        const char* entry;
        int pick;
        std::string code;
        std::vector<std::string> told;
        std::vector<std::string> candidates;
    } cases[] = {
        {"1234567", 0, "  10001", {}, {}},
        {"9999999", 0, "", {nt}, {}},  // one message only
        {"5678901", 0, "", {nt}, {}},  // the deleted product's troquel
        {"12345678", 0, "  10002", {}, {}},
        {"77900010000111", 0, "  10001", {}, {}},
        {"7790001000097", 0, "", {nb}, {}},
        {"123456", 0, "", {np}, {}},
        {"ASPIRINA C", 2, "  10002", {}, {"  10003", "  10001", "  10002"}},
        {"ASPIRI", 0, "  10003", {}, {"  10003", "  10001", "  10002"}},
        {"ASPIRI", -1, "", {}, {"  10003", "  10001", "  10002"}},  // closed: no product
        {"7UP", 0, "  10006", {}, {"  10006"}},
        {"\xD1"
         "ANDU",
         0,
         "  10007",
         {},
         {"  10007"}},
        {"ZZZ", 0, "", {nn}, {}},
        {"   ", 0, "", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        Outcome o = run(c.entry, c.pick);
        EXPECT_EQ(o.code, c.code);
        EXPECT_EQ(o.told, c.told);
        EXPECT_EQ(o.candidates, c.candidates);
    }
}

TEST_F(LookupTest, SeeksAndReadsFindTheSame) {
    // A handle opened without the index files reads the table instead.
    Table plain = Table::open(data.stockPath);
    // An order is set beforehand so that the last check can tell whether the searches put it back.
    data.stock.setOrder("STO4");
    // Both handles must give the same record numbers, in the same order.
    for (Table* t : {&data.stock, &plain}) {
        SCOPED_TRACE(t == &plain ? "read" : "seek");
        EXPECT_EQ(findByCode(*t, "  10003"), 3u);
        EXPECT_EQ(findByCode(*t, "  10005"), std::nullopt);  // deleted
        // A search that compared only the length of the key would stop at 10001 here.
        EXPECT_EQ(findByCode(*t, "  1000"), std::nullopt);   // a code is exact
        EXPECT_EQ(findByTroquel(*t, "6789012"), 6u);
        EXPECT_EQ(findByBarcode(*t, "12345678"), 2u);
        // Record numbers in name order, not in table order.
        EXPECT_EQ(findByNamePrefix(*t, "ASPIRI"), (std::vector<std::uint32_t>{3, 1, 2}));
        // An empty prefix matches each live product: seven rows less the deleted one.
        EXPECT_EQ(findByNamePrefix(*t, "").size(), 6u);
        EXPECT_TRUE(findByNamePrefix(*t, "ZZ").empty());
    }
    EXPECT_EQ(data.stock.orderName(), "STO4");  // the caller's order is kept
}

TEST_F(LookupTest, CandidatesCarryTheProductData) {
    // Record 1 is product 10001, ASPIRINA 500.
    data.stock.goTo(1);
    data.stock.setString("PRESENTA", "COMP. X 20");
    data.stock.setString("LABORATOR", "BAYERN");
    // An unscaled value and its number of decimals: 123456 with 2 is 1234.56.
    data.stock.setDecimal("PRECIO", table::Decimal(123456, 2));
    data.stock.setInt("STOACT", -3);
    // The cut to six characters belongs to the classifier; here the prefix is used at its full
    // length, so "ASPIRINA 5" matches ASPIRINA 500 and not ASPIRINA 100.
    fillCandidates(data.stock, *workf0, "ASPIRINA 5");
    ASSERT_EQ(workf0->recCount(), 1u);
    workf0->goTo(1);
    EXPECT_EQ(workf0->getString("WORCOD"), "  10001");
    EXPECT_EQ(unpadded(workf0->getString("WORNOM")), "ASPIRINA 500");
    EXPECT_EQ(unpadded(workf0->getString("WORPRES")), "COMP. X 20");
    EXPECT_EQ(unpadded(workf0->getString("WORLAB")), "BAYERN");
    EXPECT_EQ(workf0->getDecimal("WORPUB").toString(), "1234.56");
    // A negative stock reaches the candidate with its sign.
    EXPECT_EQ(workf0->getDecimal("WORSTO").toString(), "-3");
}

// A product is listed only when its ingredient and its action are both found in their tables; one
// without its reference row is dropped, not shown with a blank description.
TEST(PickerSelections, SeleprodNeedsBothReferenceRows) {
    testing::DataFolder data;
    auto monoPath = testing::createIn(data.dir.path(), tables::monoDro());
    auto accPath = testing::createIn(data.dir.path(), tables::accionf());
    Table mono = Table::open(monoPath), acc = Table::open(accPath);
    // Adds one code and description row; the field names are passed in because the two reference
    // tables name theirs differently.
    auto ref = [](Table& t, const char* cf, const char* df, const char* c, const char* d) {
        table::Record r = t.blankRecord();
        r.setString(cf, c);
        r.setString(df, d);
        t.append(r);
    };
    ref(mono, "CODIGO", "DESC_MONO", "M1", "ACIDO ACETILSALICILICO");
    ref(acc, "CODACCFA", "CODDESFA", "A1", "ANALGESICO");
    auto product = [&](const char* code, const char* name, const char* pres, const char* lab,
                       const char* mon, const char* acfa, bool deleted = false) {
        table::Record r = data.stock.blankRecord();
        r.setString("CODIGO", code);
        r.setString("NOMBRE", name);
        r.setString("PRESENTA", pres);
        r.setString("LABORATOR", lab);
        r.setString("COD_MON", mon);
        r.setString("COD_ACFA", acfa);
        data.stock.append(r);
        if (deleted)
            data.stock.deleteRecord();
    };
    // The first three differ only in presentation and laboratory and are added in the reverse of
    // the expected order, so an unsorted result fails.
    product("      1", "ASPIRINA", "X 20", "B", "M1", "A1");
    product("      2", "ASPIRINA", "X 10", "B", "M1", "A1");
    product("      3", "ASPIRINA", "X 10", "A", "M1", "A1");
    product("      4", "ASPIRINA FORTE", "X 10", "A", "M9", "A1");  // no ingredient row
    product("      5", "ASPIRINA", "X 30", "A", "M1", "A9");        // no action row
    product("      6", "ASPIRINA", "X 40", "A", "M1", "A1", true);  // deleted
    product("      7", "BAYASPIRINA", "X 40", "A", "M1", "A1");
    std::vector<std::string> codes;
    for (const auto& r : selectSeleprod(data.stock, mono, acc, "ASPIRINA")) {
        codes.push_back(r.codigo);
        EXPECT_EQ(r.descMono, "ACIDO ACETILSALICILICO");
        EXPECT_EQ(r.coddesfa, "ANALGESICO");
    }
    // Same name, then presentation, then laboratory: X 10 of A, X 10 of B, X 20 of B. BAYASPIRINA
    // is absent because the text must start the name.
    EXPECT_EQ(codes, (std::vector<std::string>{"      3", "      2", "      1"}));
    // The four are products 1, 2, 3 and 7; the missing references and the deletion still exclude
    // 4, 5 and 6.
    EXPECT_EQ(selectSeleprod(data.stock, mono, acc, "").size(), 4u);  // empty prip: all
}

}  // namespace
}  // namespace korvex::stock
