// Every table definition of every owner: well-formed fields, index keys that
// name only fields of their table with the right types, names that do not
// clash in the shared data folder, and tables the engine creates and reopens.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "accounts/core/tables.h"
#include "engine/core/tables.h"
#include "invoicing/core/tables.h"
#include "platform/table/table.h"
#include "purchasing/core/tables.h"
#include "shell/core/tables.h"
#include "stock/core/tables.h"
#include "tests/support/temp_dir.h"

namespace {

using korvex::table::FieldDef;
using korvex::table::FieldType;
using korvex::table::Schema;
using korvex::table::TableDef;

struct Owned {
    std::string owner;
    const TableDef* def;
};

std::vector<Owned> everyTable() {
    std::vector<Owned> out;
    auto add = [&](const char* owner, const std::vector<const TableDef*>& defs) {
        for (const TableDef* d : defs)
            out.push_back({owner, d});
    };
    add("shell", korvex::shell::tables::all());
    add("invoicing", korvex::invoicing::tables::all());
    add("engine", korvex::engine::tables::all());
    add("stock", korvex::stock::tables::all());
    add("purchasing", korvex::purchasing::tables::all());
    add("accounts", korvex::accounts::tables::all());
    return out;
}

bool isUpperName(const std::string& name) {
    if (name.empty() || !std::isupper(static_cast<unsigned char>(name[0])))
        return false;
    for (unsigned char c : name)
        if (!(std::isupper(c) || std::isdigit(c) || c == '_'))
            return false;
    return true;
}

// ---- a small checker of key expressions, independent of the index library:
// it finds the identifiers of an expression, tells field names from function
// names, and works out the type and length of the key.

struct KeyType {
    char type;  // 'C', 'N', 'D', 'L'
    int length;
};

class KeyChecker {
  public:
    KeyChecker(std::string text, const Schema& fields) : text_(std::move(text)), fields_(fields) {}

    // The key's length, or an error text.
    std::optional<int> check(std::string& error) {
        try {
            KeyType t = expr();
            skipBlanks();
            if (pos_ != text_.size())
                fail("unexpected '" + text_.substr(pos_) + "'");
            if (t.type != 'C')
                fail("the key is not text");
            return t.length;
        } catch (const std::string& e) {
            error = e;
            return std::nullopt;
        }
    }

  private:
    [[noreturn]] void fail(const std::string& why) { throw text_ + ": " + why; }

    void skipBlanks() {
        while (pos_ < text_.size() && text_[pos_] == ' ')
            ++pos_;
    }
    bool take(char c) {
        skipBlanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    void expect(char c) {
        if (!take(c))
            fail(std::string("expected '") + c + "'");
    }
    std::string identifier() {
        skipBlanks();
        size_t start = pos_;
        while (pos_ < text_.size() &&
               (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
            ++pos_;
        if (start == pos_)
            fail("expected a name at " + std::to_string(start));
        return text_.substr(start, pos_ - start);
    }
    int integer() {
        skipBlanks();
        size_t start = pos_;
        while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
        if (start == pos_)
            fail("expected a number at " + std::to_string(start));
        return std::stoi(text_.substr(start, pos_ - start));
    }

    KeyType expr() {
        KeyType t = term();
        while (take('+')) {
            KeyType r = term();
            if (t.type != 'C' || r.type != 'C')
                fail("'+' joins only text");
            t.length += r.length;
        }
        return t;
    }

    KeyType text(KeyType t, const char* fn) {
        if (t.type != 'C')
            fail(std::string(fn) + "() takes text");
        return t;
    }

    KeyType term() {
        std::string name = identifier();
        if (!take('('))
            return field(name);
        KeyType result{'C', 0};
        if (name == "DTOS") {
            KeyType a = term();
            if (a.type != 'D')
                fail("DTOS() takes a date");
            result.length = 8;
        } else if (name == "STR") {
            KeyType a = term();
            if (a.type != 'N')
                fail("STR() takes a number");
            result.length = 10;
            if (take(',')) {
                result.length = integer();
                if (take(','))
                    integer();
            }
        } else if (name == "UPPER") {
            result = text(expr(), "UPPER");
        } else if (name == "SUBSTR") {
            KeyType a = text(expr(), "SUBSTR");
            expect(',');
            int start = integer();
            result.length = a.length - start + 1;
            if (take(','))
                result.length = integer();
            if (start < 1 || start + result.length - 1 > a.length)
                fail("SUBSTR() out of range");
        } else if (name == "LEFT" || name == "RIGHT") {
            KeyType a = text(expr(), name.c_str());
            expect(',');
            result.length = integer();
            if (result.length > a.length)
                fail(name + "() longer than its text");
        } else {
            fail("unknown function " + name);
        }
        expect(')');
        if (result.length <= 0)
            fail(name + "() yields nothing");
        return result;
    }

    KeyType field(const std::string& name) {
        for (const FieldDef& f : fields_)
            if (f.name == name)
                return {static_cast<char>(f.type), f.length};
        fail("no field " + name);
    }

    std::string text_;
    const Schema& fields_;
    size_t pos_ = 0;
};

std::optional<int> keyLength(const std::string& expression, const Schema& fields,
                             std::string* error = nullptr) {
    std::string e;
    auto n = KeyChecker(expression, fields).check(e);
    if (error)
        *error = e;
    return n;
}

// The checker itself must refuse what the index library would refuse, or the
// checks below prove nothing.
TEST(KeyChecker, RefusesKeysThatDoNotFitTheirTable) {
    const Schema fields{{"TIP", FieldType::Character, 2, 0},
                        {"NRO", FieldType::Numeric, 8, 0},
                        {"FEC", FieldType::Date, 8, 0},
                        {"OK", FieldType::Logical, 1, 0}};
    struct Case {
        const char* expression;
        std::optional<int> length;
    };
    const Case cases[] = {
        {"TIP", 2},
        {"DTOS(FEC)+TIP+STR(NRO,8)", 18},
        {"STR(NRO)", 10},
        {"UPPER(LEFT(TIP,1))+SUBSTR(TIP,2)", 2},
        {"TIP+NRO", std::nullopt},     // a number needs STR()
        {"FEC+TIP", std::nullopt},     // a date needs DTOS()
        {"DTOS(TIP)", std::nullopt},   // DTOS() of text
        {"STR(FEC,8)", std::nullopt},  // STR() of a date
        {"TIPO+TIP", std::nullopt},    // no such field
        {"TRIM(TIP)", std::nullopt},   // not a key function
        {"OK", std::nullopt},          // a key is text
        {"SUBSTR(TIP,2,2)", std::nullopt},
        {"TIP+", std::nullopt},
        {"DTOS(FEC", std::nullopt},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(keyLength(c.expression, fields, &error), c.length)
            << c.expression << " " << error;
    }
}

TEST(TableDefs, EveryDefinitionIsWellFormed) {
    for (const Owned& t : everyTable()) {
        const TableDef& d = *t.def;
        SCOPED_TRACE(t.owner + "/" + d.name);
        EXPECT_TRUE(isUpperName(d.name) && d.name.size() <= 10) << d.name;
        ASSERT_FALSE(d.fields.empty());

        std::set<std::string> names;
        int recordLength = 1;  // the deleted mark
        for (const FieldDef& f : d.fields) {
            SCOPED_TRACE(f.name);
            EXPECT_TRUE(isUpperName(f.name)) << "name not upper case";
            EXPECT_LE(f.name.size(), 10u);
            EXPECT_TRUE(names.insert(f.name).second) << "field twice";
            switch (f.type) {
                case FieldType::Character:
                    EXPECT_TRUE(f.length >= 1 && f.length <= 254) << f.length;
                    EXPECT_EQ(f.decimals, 0);
                    break;
                case FieldType::Numeric:
                case FieldType::Float:
                    EXPECT_TRUE(f.length >= 1 && f.length <= 20) << f.length;
                    // Room for the digits before the point, the point and the decimals.
                    if (f.decimals > 0) {
                        EXPECT_LT(f.decimals + 1, f.length);
                    }
                    EXPECT_GE(f.decimals, 0);
                    break;
                case FieldType::Date:
                    EXPECT_EQ(f.length, 8);
                    break;
                case FieldType::Logical:
                    EXPECT_EQ(f.length, 1);
                    break;
                case FieldType::Memo:
                    EXPECT_EQ(f.length, 10);
                    break;
            }
            recordLength += f.length;
        }
        EXPECT_LE(recordLength, 4000);

        std::set<std::string> indexNames;
        for (const auto& ix : d.indexes) {
            SCOPED_TRACE(ix.name);
            EXPECT_TRUE(isUpperName(ix.name) && ix.name.size() <= 10);
            EXPECT_TRUE(indexNames.insert(ix.name).second) << "index file twice";
            std::string error;
            auto length = keyLength(ix.expression, d.fields, &error);
            ASSERT_TRUE(length) << error;
            EXPECT_LE(*length, 240) << "longer than an index file holds";
        }
    }
}

// Tables and index files of every owner lie side by side in one data folder, so
// a name used twice would make two owners share one file.
TEST(TableDefs, NoTwoOwnersShareAFile) {
    std::map<std::string, std::string> files;  // file name -> who defines it
    for (const Owned& t : everyTable()) {
        std::string tableFile = t.def->name + ".DBF";
        auto [it, fresh] = files.emplace(tableFile, t.owner + "/" + t.def->name);
        EXPECT_TRUE(fresh) << tableFile << " of " << t.owner << " is also " << it->second;
        for (const auto& ix : t.def->indexes) {
            auto [at, isNew] = files.emplace(ix.name + " (index)", t.owner + "/" + t.def->name);
            EXPECT_TRUE(isNew) << ix.name << " of " << t.def->name << " is also " << at->second;
        }
    }
}

const TableDef& find(const std::string& name) {
    for (const Owned& t : everyTable())
        if (t.def->name == name)
            return *t.def;
    throw std::runtime_error("no table " + name);
}

// The lookups of the system build their seek keys from fixed-width parts; an
// index whose key is longer or shorter than that key finds the wrong rows.
TEST(TableDefs, KeysHaveTheLengthTheirLookupsBuild) {
    struct Case {
        const char* table;
        const char* index;
        int length;  // of the key the lookup builds
        const char* lookup;
    };
    const Case cases[] = {
        {"DIARIO", "DIA1", 22, "date 8 + type 2 + point 4 + number 8"},
        {"MOVIM", "MOV1", 16, "type 2 + point 4 + number 8 + line 2"},
        {"CTACLI", "CTACLI1", 27, "customer 4 + date 8 + type 2 + point 4 + number 8 + ctapart 1"},
        {"VTAMUT", "VMT1", 14, "type 2 + point 4 + number 8"},
        {"VENTAR", "VTC1", 21, "date 8 + point 4 + number 8 + a blank"},
        {"DIADATOS", "DIADAT1", 14, "\"0X\" + \"0000\" + number 8"},
        {"TABLA", "TAB1", 9, "class 3 + code 6"},
        {"TABLAM", "TABM1", 9, "\"PLA\" + insurer 3 + plan 3"},
        {"TABLAMES", "TABMES", 6, "scheme 3 + \"0\" + month 2"},
        {"VENDE", "VEN1", 2, "seller code 2"},
        {"CLIENTE", "CLI1", 4, "customer code 4"},
        {"MUTUAL", "MUT1", 3, "insurer code 3"},
        {"TARJETAS", "TAR01", 2, "card code 2"},
        {"STOCK", "STO1", 7, "product code 7"},
        {"STOCK", "STO4", 7, "troquel 7"},
        {"STOCK", "STO7", 13, "barcode 13"},
        {"FALTAS", "FAL1", 7, "product code 7"},
        {"LABOR", "LAB1", 3, "laboratory code 3"},
    };
    for (const Case& c : cases) {
        const TableDef& d = find(c.table);
        const korvex::table::IndexDef* ix = nullptr;
        for (const auto& i : d.indexes)
            if (i.name == c.index)
                ix = &i;
        ASSERT_NE(ix, nullptr) << c.table << " has no " << c.index;
        EXPECT_EQ(keyLength(ix->expression, d.fields), c.length) << c.index << ": " << c.lookup;
    }
}

// The first index of each table is the one its lookups use; an owner that put
// a helper index first would send every "order 1" reader to the wrong key.
TEST(TableDefs, TheIndexInUseComesFirst) {
    const std::map<std::string, std::string> first{
        {"DIARIO", "DIA1"}, {"MOVIM", "MOV1"},      {"CTACLI", "CTACLI1"}, {"VTAMUT", "VMT1"},
        {"STOCK", "STO1"},  {"CLIENTE", "CLI1"},    {"MUTUAL", "MUT1"},    {"TARJETAS", "TAR01"},
        {"LABOR", "LAB1"},  {"DIADATOS", "DIADAT1"}};
    for (const auto& [table, index] : first) {
        const TableDef& d = find(table);
        ASSERT_FALSE(d.indexes.empty()) << table;
        EXPECT_EQ(d.indexes.front().name, index) << table;
    }
}

// Every definition as one line per table, field and index: the layout that
// the tables already on disk at a pharmacy were created with.
std::string layoutText() {
    std::ostringstream out;
    for (const Owned& t : everyTable()) {
        out << t.owner << " " << t.def->name << "\n";
        for (const FieldDef& f : t.def->fields)
            out << "  " << f.name << " " << static_cast<char>(f.type) << " " << f.length << " "
                << f.decimals << "\n";
        for (const auto& ix : t.def->indexes)
            out << "  index " << ix.name << " " << ix.expression << "\n";
    }
    return out.str();
}

// A field that changes width, type or place no longer reads the files written
// before it; a change meant to alter a layout updates table_layouts.txt with
// it (a failing run leaves the layouts it found beside the build), so that the
// review sees the layout change.
TEST(TableDefs, LayoutsAreTheRecordedOnes) {
    const std::string file = KORVEX_TEST_SOURCE_DIR "/shell/core/tests/table_layouts.txt";
    const std::string found = KORVEX_TEST_BINARY_DIR "/table_layouts.found.txt";
    std::ifstream in(file);
    std::stringstream recorded;
    recorded << in.rdbuf();
    const std::string now = layoutText();
    if (recorded.str() == now)
        return;
    std::ofstream(found) << now;
    std::istringstream want(recorded.str());
    std::istringstream got(now);
    std::string w, g, table;
    for (int line = 1;; ++line) {
        const bool hasW = static_cast<bool>(std::getline(want, w));
        const bool hasG = static_cast<bool>(std::getline(got, g));
        if (hasG && g.rfind("  ", 0) != 0)
            table = g;
        if (hasW && hasG && w == g)
            continue;
        FAIL() << "line " << line << " of " << file << " (in " << table << "): recorded \""
               << (hasW ? w : "(end)") << "\", now \"" << (hasG ? g : "(end)")
               << "\"; every layout found is in " << found;
    }
}

TEST(TableDefs, EveryTableIsCreatedAndReopened) {
    korvex::testing::TempDir dir;
    for (const Owned& t : everyTable()) {
        const TableDef& d = *t.def;
        SCOPED_TRACE(d.name);
        auto path = dir / (d.name + ".DBF");
        korvex::table::Table::create(path, d.fields);
        auto table = korvex::table::Table::open(path);
        const auto& fields = table.fields();
        ASSERT_EQ(fields.size(), d.fields.size());
        int recordLength = 1;
        for (size_t i = 0; i < fields.size(); ++i) {
            EXPECT_EQ(fields[i].def.name, d.fields[i].name);
            EXPECT_EQ(fields[i].def.type, d.fields[i].type) << d.fields[i].name;
            EXPECT_EQ(fields[i].def.length, d.fields[i].length) << d.fields[i].name;
            EXPECT_EQ(fields[i].def.decimals, d.fields[i].decimals) << d.fields[i].name;
            EXPECT_EQ(fields[i].offset, recordLength) << d.fields[i].name;
            recordLength += d.fields[i].length;
        }
        EXPECT_EQ(table.recordLength(), recordLength);
        EXPECT_EQ(table.recCount(), 0u);
    }
}

}  // namespace
