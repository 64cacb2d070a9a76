// What the operator reads of the engine's errors: Spanish, naming the table,
// for the failures a site meets (missing, damaged, unwritable, too wide).
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <system_error>

#include "platform/table/operator_text.h"
#include "platform/table/table.h"
#include "tests/support/temp_dir.h"

namespace korvex::table {
namespace {

using korvex::testing::TempDir;

Schema schema() {
    return {{"movcod", FieldType::Character, 4}, {"movcant", FieldType::Numeric, 7, 2}};
}

std::string shown(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return operatorText(e);
    }
    ADD_FAILURE() << "no error";
    return {};
}

// The texts are in capitals: any lower-case letter left once the folder is
// taken out is the engine's English showing through.
void expectSpanish(std::string text, const std::filesystem::path& dir) {
    const std::string folder = dir.string();
    for (std::size_t at; (at = text.find(folder)) != std::string::npos;)
        text.erase(at, folder.size());
    for (char c : text)
        EXPECT_FALSE(c >= 'a' && c <= 'z') << text;
}

TEST(OperatorText, EngineFailuresReadInSpanish) {
    TempDir dir;
    Table::create(dir / "MOVIM.DBF", schema());
    {
        Table t = Table::open(dir / "MOVIM.DBF");
        Record r = t.blankRecord();
        r.setString("movcod", "A");
        t.append(r);
    }
    std::filesystem::copy_file(dir / "MOVIM.DBF", dir / "CORTA.DBF");
    std::filesystem::resize_file(dir / "CORTA.DBF",
                                 std::filesystem::file_size(dir / "CORTA.DBF") - 4);

    struct Case {
        const char* name;
        std::function<void()> fails;
        const char* expected;
    } cases[] = {
        {"missing table", [&] { Table::open(dir / "DIARIO.DBF"); },
         "NO SE ENCUENTRA LA TABLA DIARIO ("},
        {"cut-short table", [&] { Table::open(dir / "CORTA.DBF"); }, "LA TABLA CORTA ("},
        {"value too wide",
         [&] {
             Table t = Table::open(dir / "MOVIM.DBF");
             Record r = t.blankRecord();
             r.setDecimal("movcant", Decimal(1234567, 2));
         },
         "EL VALOR 12345.67 NO CABE EN EL CAMPO MOVCANT"},
        {"missing folder", [&] { Table::create(dir / "NADA" / "X.DBF", schema()); },
         "NO SE ENCUENTRA LA CARPETA"},
        {"denied folder",
         [&] {
             errno = EACCES;
             throw systemError((dir / "STOCK.DBF").string());
         },
         "SIN PERMISO PARA ESCRIBIR "},
        {"denied index",
         [&] {
             errno = EACCES;
             throw TableError(
                 ErrorCode::IoError,
                 "cannot open index " + (dir / "DIA1.CDX").string() + ": " + std::strerror(EACCES));
         },
         "SIN PERMISO PARA ESCRIBIR "},
        {"log nowhere",
         [] {
             throw TableError(ErrorCode::NotFound,
                              "SYS_ERR.DBF is in none of the program's folders");
         },
         "NO SE ENCUENTRA LA TABLA SYS_ERR EN NINGUNA"},
        {"printer width",
         [] {
             throw TableError(ErrorCode::ValueDoesNotFit, "12345.67 does not fit in 7 characters");
         },
         "EL VALOR 12345.67 NO CABE EN 7 CARACTERES"},
        {"disk full",
         [&] {
             throw std::filesystem::filesystem_error(
                 "copy", dir / "X.DBF", std::make_error_code(std::errc::no_space_on_device));
         },
         "NO QUEDA ESPACIO EN EL DISCO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = shown(c.fails);
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
        expectSpanish(text, dir.path());
    }
}

TEST(OperatorText, DamagedHeaderNamesTheTableAndTheDamage) {
    const std::string text = operatorText(
        ErrorCode::NotATable, "/d/MOVIM.DBF: the file is shorter than its record count says");
    EXPECT_EQ(text,
              "LA TABLA MOVIM (/d/MOVIM.DBF) ESTA DAÑADA: EL ARCHIVO ES MAS CORTO DE LO QUE "
              "INDICA SU CANTIDAD DE REGISTROS");
}

TEST(OperatorText, OtherErrorsKeepTheirOwnText) {
    EXPECT_EQ(operatorText(std::runtime_error("EL CLIENTE NO EXISTE")), "EL CLIENTE NO EXISTE");
}

}  // namespace
}  // namespace korvex::table
