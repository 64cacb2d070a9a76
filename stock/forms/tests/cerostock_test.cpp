// cerostock on screen (offscreen): only the operator of the setting with the
// whole password zeroes, after a backup equal to STOCK; every refusal and a
// backup that cannot be written leave STOCK byte for byte.
#include "stock/forms/cerostock.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include "platform/forms/boxes.h"
#include "platform/os/clock.h"
#include "stock/core/zeroing_operator.h"
#include "stock/forms/tests/stock_site.h"

namespace korvex::stock::forms {
namespace {

using korvex::testing::readFile;
using testing::StockSite;

// A clock stopped at 5 March 2024, 07:08:09, which makes the backup name predictable: day, month
// and year, then the time, as in stock_05032024_07-08-09.DBF. Sleeping returns at once, so waits
// cost the tests no time.
class MarchClock : public os::Clock {
  public:
    std::uint32_t tickMs() override { return 0; }
    void sleepMs(std::uint32_t) override {}
    os::DateTime now() override { return {2024, 3, 5, 7, 8, 9}; }
};

// A site with one live product, holding 12 closed and 3 fractioned, and one deleted product
// holding 9 and 4. It installs its clock for the whole process and removes it in the destructor,
// before the member dies. A form declared after the site is destroyed first and so never outlives
// the clock.
struct ZeroingSite : StockSite {
    ZeroingSite() {
        os::setClock(&clock);
        add({"      1", "ABB", "ASPIRINA", "F", 12, 3});
        add({"      2", "ABB", "BORRADO", "F", 9, 4, 10, 1000, true});
    }
    ~ZeroingSite() { os::setClock(nullptr); }
    // Called by each test that wants an authorised operator; GoogleTest does not run it. Without
    // it the settings file is not written, which is the "no setting" case below.
    void setUp() {
        writeZeroingOperator(settings, makeZeroingOperator("AB", "JUAN PEREZ",
                                                           shell::Secret("ABCDEFGHIJKLM"), 1000));
    }
    std::string stockBytes() { return readFile(data / "STOCK.DBF"); }
    // Looks in the work folder for a file of any date: rfind with position 0 matches only names
    // that begin with "stock_".
    bool anyBackup() {
        for (const auto& e : std::filesystem::directory_iterator(work))
            if (e.path().filename().string().rfind("stock_", 0) == 0)
                return true;
        return false;
    }
    MarchClock clock;
    std::filesystem::path settings = dir.path() / "c" / "korvex" / "cerostock.cfg";
};

// Fills in the form as an operator would. Setting the text does not leave the field, so the signal
// that starts the check of the operator is emitted by hand.
void type(cerostock& form, const char* usuario, const char* password) {
    form.usuario()->setText(QString::fromLatin1(usuario));
    emit form.usuario()->left(korvex::forms::LeaveKey::Enter);
    form.password()->setText(QString::fromLatin1(password));
}

TEST(cerostock, TheOperatorWithTheWholePasswordZeroesAfterTheBackup) {
    ZeroingSite site;
    site.setUp();
    // Taken before the form exists, so the backup is compared with STOCK as it was before any
    // change.
    const std::string before = site.stockBytes();
    cerostock form(site.settings);
    // The operator is typed in lower case although the setting holds "AB": case must not matter
    // for the code.
    type(form, "ab", "ABCDEFGHIJKLM");
    EXPECT_EQ(form.nombre()->text(), "JUAN PEREZ");
    form.run();
    // The order counts: the copy is announced before the first message about moving or zeroing
    // stock.
    EXPECT_EQ(site.messages(), (std::vector<QString>{"COPIA REALIZADA :stock_05032024_07-08-09.DBF",
                                                     "stock movido para CONTROL POSTERIOR",
                                                     "puesta en CERO STOCK - Cerrado y Fraccionado",
                                                     "MOVIMIENTO DE STOCK REALIZADO"}));
    EXPECT_EQ(readFile(site.work / "stock_05032024_07-08-09.DBF"), before);
    EXPECT_TRUE(form.password()->text().isEmpty());
    table::Table stock = table::Table::open(site.data / "STOCK.DBF");
    // Makes the deleted second record visible, so that it can be checked as well.
    stock.setShowDeleted(true);
    stock.goTo(1);
    // The old quantities move to the initial fields, 12 to STOINI and 3 to STOI_E, before the
    // current ones become zero.
    EXPECT_EQ(stock.getDecimal("STOINI").toInt64(), 12);
    EXPECT_EQ(stock.getDecimal("STOI_E").toInt64(), 3);
    EXPECT_EQ(stock.getDecimal("STOACT").toInt64(), 0);
    EXPECT_EQ(stock.getDecimal("STOFRA").toInt64(), 0);
    stock.goTo(2);
    EXPECT_EQ(stock.getDecimal("STOACT").toInt64(), 9);  // deleted: untouched
    EXPECT_TRUE(site.errors().empty());
}

// The setting holds a password of 13 letters. The case with 14 and the one with 12 agree with it
// as far as the shorter text goes, so a comparison that stops early would let one of them pass.
// Only the missing setting is a problem of the installation and expects a SYS_ERR row; a mistyped
// entry logs nothing.
TEST(cerostock, EveryRefusedCheckLeavesStockByteForByte) {
    struct Case {
        const char* name;
        bool setting;
        const char* usuario;
        const char* password;
        std::size_t sysErrRows;
    } cases[] = {
        {"wrong password", true, "AB", "ZZZZZZZZZZZZZ", 0},
        {"extended password", true, "AB", "ABCDEFGHIJKLMN", 0},
        {"prefix of the password", true, "AB", "ABCDEFGHIJKL", 0},
        {"empty Usuario", true, "", "ABCDEFGHIJKLM", 0},
        {"another operator", true, "CD", "ABCDEFGHIJKLM", 0},
        {"no setting", false, "AB", "ABCDEFGHIJKLM", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh site for each case, so no message, log row or backup carries over to the next.
        ZeroingSite site;
        if (c.setting)
            site.setUp();
        const std::string before = site.stockBytes();
        cerostock form(site.settings);
        // Shown first, because the visibility check at the end would fail on a form that was never
        // open.
        form.show();
        type(form, c.usuario, c.password);
        form.run();
        // Only the last message is compared, as leaving Usuario may already have produced one of
        // its own.
        EXPECT_EQ(site.messages().back(), "OPERADOR NO AUTORIZADO A HACER ESTE TRABAJO");
        EXPECT_EQ(site.stockBytes(), before);
        EXPECT_FALSE(site.anyBackup());
        EXPECT_EQ(site.errors().size(), c.sysErrRows);
        EXPECT_TRUE(form.isVisible());  // open for another try
        EXPECT_TRUE(form.password()->text().isEmpty());
    }
}

TEST(cerostock, LeavingUsuarioWithAnotherCodeSaysSo) {
    ZeroingSite site;
    site.setUp();
    cerostock form(site.settings);
    // run() is not called here: leaving the field is enough for the message, and the name stays
    // empty.
    type(form, "XY", "");
    ASSERT_EQ(site.messages().size(), 1u);
    EXPECT_EQ(site.messages()[0], "OPERADOR NO AUTORIZADO");
    EXPECT_EQ(site.ui.shown()[0].title, "MENSAJES DEL SISTEMA");
    EXPECT_TRUE(form.nombre()->text().isEmpty());
}

TEST(cerostock, ABackupThatCannotBeWrittenOrATakenNameStopsBeforeAnyRow) {
    for (bool taken : {false, true}) {
        SCOPED_TRACE(taken ? "taken name" : "cannot be written");
        ZeroingSite site;
        site.setUp();
        if (taken) {
            // Uses the very name the stopped clock will produce, so the backup meets an existing
            // file.
            korvex::testing::writeFile(site.work / "stock_05032024_07-08-09.DBF", "EARLIER");
        } else {
            // With a plain file in place of the work folder, nothing can be created below it.
            std::filesystem::remove_all(site.work);
            korvex::testing::writeFile(site.work, "a file where the folder should be");
        }
        const std::string before = site.stockBytes();
        cerostock form(site.settings);
        form.show();
        type(form, "AB", "ABCDEFGHIJKLM");
        form.run();
        ASSERT_FALSE(site.messages().empty());
        // The operator must be able to see which backup failed, so the last message has to contain
        // its name.
        EXPECT_NE(site.messages().back().indexOf("stock_05032024_07-08-09.DBF"), -1)
            << site.messages().back().toStdString();
        for (const QString& m : site.messages())
            EXPECT_FALSE(m.startsWith("COPIA REALIZADA"));
        EXPECT_EQ(site.stockBytes(), before);
        EXPECT_EQ(site.errors().size(), 1u);
        EXPECT_TRUE(form.isVisible());
        if (taken) {
            // The earlier file keeps its content: a backup never overwrites another one.
            EXPECT_EQ(readFile(site.work / "stock_05032024_07-08-09.DBF"), "EARLIER");
        }
    }
}

}  // namespace
}  // namespace korvex::stock::forms
