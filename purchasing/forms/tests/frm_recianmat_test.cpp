// The answer-file receipt offscreen: a file read and confirmed (an unknown
// GTIN, a unit read twice), the files moved at "Cerrar", a failed copy that
// keeps file and row, and a TRAMAPA path outside the answer folder refused.
#include "purchasing/forms/frm_recianmat.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "engine/core/tables.h"
#include "platform/forms/boxes.h"
#include "platform/table/value.h"
#include "purchasing/core/answer_file.h"
#include "purchasing/forms/tests/purchasing_forms_fixture.h"
#include "shell/forms/login_gate.h"
#include "stock/core/tables.h"
#include "tests/support/temp_dir.h"

namespace korvex::purchasing::forms {
namespace {

using korvex::forms::Answer;
using korvex::forms::publicVariables;
using korvex::forms::Shown;
using table::Table;

// The same folder as RUTADBF in conffis, with the closing backslash that lets a table name be
// appended directly.
constexpr const char* kFolder = "c:\\datos\\";

// Three units of two products. The GTIN ending in 19 is the stock barcode 7790000000019 with a
// leading zero; the one ending in 26 has no stock record. SER1 and SER3 can therefore be received,
// SER2 cannot.
const char kAnswer[] =
    "0001-00012345,R1,7790000000001,EMISOR,2013-06-15 10:00,07790000000019,L1,SER1,11,22,,\r\n"
    "0001-00012345,R1,7790000000001,EMISOR,2013-06-15 10:00,07790000000026,L1,SER2,11,22,,\r\n"
    "0001-00012345,R1,7790000000001,EMISOR,2013-06-15 10:00,07790000000019,L1,SER3,11,22,,\r\n";

class AnswerReceipt : public ::testing::Test {
  protected:
    void SetUp() override {
        // The call returns the runner that was in place, which TearDown puts back. The replacement
        // sets the login variables directly, so no dialog stops the form from opening.
        runner_ = shell::forms::setLoginRunner(
            [](shell::LoginDialog, QWidget*) { publicVariables().setLogin(true, "07", {3}); });
        Table conffis = site.fx.site.create("c:\\korvex\\data\\conffis", engine::tables::conffis());
        table::Record c = conffis.blankRecord();
        c.setString("RUTADBF", "c:\\datos");
        c.setString("MARCA", "X");
        conffis.append(c);
        Table stock = make("STOCK", stock::tables::stock());
        table::Record p = stock.blankRecord();
        p.setString("CODIGO", "0000001");
        p.setString("NOMBRE", "PARACETAMOL 500");
        p.setString("CODBARRA", "7790000000019");
        p.setInt("STOACT", 5);
        stock.append(p);
        make("CRITICO", stock::tables::critico());
        make("PRMALOTE", tables::prmalote());
        Table tramapa = make("TRAMAPA", tables::tramapa());
        table::Record t = tramapa.blankRecord();
        // The pieces of this row join into the answer folder c:\Kelvaro\Eventos\Rta, where A1.cof
        // is written below.
        t.setInt("ID", 6);
        t.setString("UNID", "c:");
        t.setString("CARPETA1", "Kelvaro");
        t.setString("CARPETA2", "Eventos");
        t.setString("CARPETA3", "Rta");
        tramapa.append(t);
        korvex::testing::writeFile(answer("A1.cof"), kAnswer);
    }
    void TearDown() override { shell::forms::setLoginRunner(std::move(runner_)); }
    Table make(const std::string& name, const table::TableDef& def) {
        const auto p = site.fx.site.file(kFolder + name);
        std::filesystem::create_directories(p.parent_path());
        Table::create(p, def);
        return Table::open(p, def);
    }
    std::filesystem::path answer(const std::string& name) {
        return site.fx.site.file(std::string(kAnswerFolder) + "\\" + name);
    }
    std::filesystem::path backup(const std::string& name) {
        return site.fx.site.file(std::string(kBackupFolder) + "\\" + name);
    }
    std::int64_t stoact() {
        Table stock =
            Table::open(site.fx.site.file(std::string(kFolder) + "STOCK"), stock::tables::stock());
        EXPECT_TRUE(stock.seek("0000001"));
        return stock.getDecimal("STOACT").toInt64();
    }
    // The record count in the table's header: the work tables are held
    // exclusively by the open form.
    std::uint32_t rows(const std::string& windowsPath) {
        // Reads the file directly, without opening the table. In a DBF header, bytes 4 to 7 hold
        // the record count with the lowest byte first, so the loop runs from 7 down to 4: 6, 0, 0,
        // 0 gives 6. Deleted records count too, so 0 means emptied and not merely marked.
        const std::string header = korvex::testing::readFile(site.fx.site.file(windowsPath));
        std::uint32_t n = 0;
        for (int i = 7; i >= 4; --i)
            n = n * 256 + static_cast<unsigned char>(header.at(static_cast<std::size_t>(i)));
        return n;
    }
    std::vector<QString> messages() {
        std::vector<QString> out;
        for (const Shown& s : site.fx.ui.shown(Shown::Kind::Message))
            out.push_back(s.text);
        return out;
    }
    // The caller owns the form that comes back. It may be null, so each case checks it before use.
    std::unique_ptr<frm_recianmat> openForm() {
        return std::unique_ptr<frm_recianmat>(
            static_cast<frm_recianmat*>(frm_recianmat::open(nullptr)));
    }
    // The double click chooses the file, and the button then reads it. The signal is emitted
    // directly, so the list needs no real mouse position.
    void read(frm_recianmat& f) {
        ASSERT_EQ(f.files()->count(), 1);
        emit f.files()->itemDoubleClicked(f.files()->item(0));
        QTest::mouseClick(f.leeArchi(), Qt::LeftButton);
    }
    testing::PurchasingSite site;
    shell::forms::LoginRunner runner_;
};

TEST_F(AnswerReceipt, ReadsConfirmsAndMovesTheFileAtCerrar) {
    auto f = openForm();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), "Recibo de Med. Confirmados al ANMAT");
    read(*f);
    read(*f);  // the same file twice before confirming
    // Each reading adds its three rows; repeated units are not filtered out until the receipt is
    // confirmed.
    EXPECT_EQ(rows("c:\\korvex\\data\\trrecibo"), 6u);
    // Row 0 has the known GTIN and shows the product's name. Row 1 has the unknown one and brings
    // up the message checked as told[4].
    f->cellClicked(0, kGtin);
    EXPECT_EQ(f->nombre()->text(), "PARACETAMOL 500");
    f->cellClicked(1, kGtin);
    site.fx.ui.answer(Answer::Yes);
    QTest::mouseClick(f->ingresar(), Qt::LeftButton);
    EXPECT_EQ(stoact(), 7);  // SER1 and SER3 once each
    EXPECT_EQ(rows(std::string(kFolder) + "PRMALOTE"), 2u);
    // Confirming empties the list of units read, the refused ones included.
    EXPECT_EQ(rows("c:\\korvex\\data\\trrecibo"), 0u);
    EXPECT_EQ(rows("c:\\korvex\\data\\tmpcof"), 1u);  // read twice, recorded once
    const auto told = messages();
    // Each reading shows two messages (0 to 3), then come the unknown GTIN (4) and the question
    // (5). Two repeated units and the closing summary make at least nine.
    ASSERT_GE(told.size(), 9u);
    EXPECT_TRUE(told[0].endsWith("Kelvaro\\Eventos\\Rta\\A1.cof")) << told[0].toStdString();
    EXPECT_EQ(told[1], "REGISTROS LEIDOS: 3");
    EXPECT_EQ(told[4], "Producto no encontrado");  // the click on SER2's GTIN
    EXPECT_EQ(told[5], QString::fromUtf8("¿Confirma el Ingreso?"));
    EXPECT_EQ(site.fx.ui.shown(Shown::Kind::Message)[5].title, "Trazable");
    // The second reading brought SER1 and SER3 again, one refusal for each.
    EXPECT_EQ(std::count(told.begin(), told.end(), "PRODUCTO YA INGRESADO... PONGA MAS CUIDADO"),
              2);
    EXPECT_TRUE(told.back().startsWith("UNIDADES INGRESADAS: 2")) << told.back().toStdString();

    // The file moves at this point, not at confirmation: it leaves the answer folder, its copy has
    // the same content, and its row in tmpcof goes.
    QTest::mouseClick(f->cerrar(), Qt::LeftButton);
    EXPECT_FALSE(std::filesystem::exists(answer("A1.cof")));
    EXPECT_EQ(korvex::testing::readFile(backup("A1.cof")), kAnswer);
    EXPECT_EQ(rows("c:\\korvex\\data\\tmpcof"), 0u);
}

TEST_F(AnswerReceipt, AFailedCopyKeepsTheFileAndItsRow) {
    // A plain file with the name of the backup folder makes the copy fail, because no folder can
    // be created or written there.
    korvex::testing::writeFile(site.fx.site.mapper().map("c:\\Kelvaro\\Eventos\\Bkp"),
                               "not a folder");
    auto f = openForm();
    ASSERT_NE(f, nullptr);
    read(*f);
    site.fx.ui.answer(Answer::Yes);
    QTest::mouseClick(f->ingresar(), Qt::LeftButton);
    // Counted just before "Cerrar", so rows logged earlier do not matter and the failed copy must
    // add exactly one.
    const std::uint32_t logged = site.errorRows();
    QTest::mouseClick(f->cerrar(), Qt::LeftButton);
    EXPECT_TRUE(std::filesystem::exists(answer("A1.cof")));
    // File and row stay together, so the record of the file is not lost while the file still waits
    // to be moved.
    EXPECT_EQ(rows("c:\\korvex\\data\\tmpcof"), 1u);
    EXPECT_EQ(site.errorRows(), logged + 1);
    EXPECT_TRUE(messages().back().startsWith("NO SE PUDIERON PASAR A RESPALDO"));
}

TEST_F(AnswerReceipt, ATramapaPathOutsideTheAnswerFolderIsRefused) {
    {
        // Changed before the form is opened, and the handle is closed at the end of the block.
        Table tramapa = Table::open(site.fx.site.file(std::string(kFolder) + "TRAMAPA"));
        ASSERT_TRUE(tramapa.first());
        tramapa.setString("CARPETA3", "Otra");
    }
    // A readable file exists in the other folder as well, so the refusal is due to the path and
    // not to a missing file.
    korvex::testing::writeFile(site.fx.site.file("c:\\Kelvaro\\Eventos\\Otra\\A1.cof"), kAnswer);
    auto f = openForm();
    ASSERT_NE(f, nullptr);
    read(*f);
    EXPECT_EQ(messages().back(), "ERROR IMPOSIBLE LEER EL ARCHIVO *.RTA");
    // The refusal comes before any row is taken from the file.
    EXPECT_EQ(rows("c:\\korvex\\data\\trrecibo"), 0u);
}

}  // namespace
}  // namespace korvex::purchasing::forms
