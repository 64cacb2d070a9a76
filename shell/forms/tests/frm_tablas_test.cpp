// The table check over a fixture folder holding the 48 tables: every
// failing table gets its error window, in order, with the engine's code,
// before "CONTROL CONCLUIDO"; each failure is a SYS_ERR row; indexes that
// went missing are rebuilt.
#include "shell/forms/frm_tablas.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <fstream>
#include <map>

#include "platform/forms/korvex_bar.h"
#include "platform/forms/public_variables.h"
#include "platform/table/table.h"
#include "shell/core/table_check.h"
#include "shell/core/tables.h"
#include "shell/forms/error_log_handler.h"
#include "shell/forms/frm_base01.h"
#include "shell/forms/tests/forms_fixture.h"
#include "stock/core/tables.h"
#include "tests/support/child_process.h"

namespace korvex::shell::forms {
namespace {

using korvex::forms::MessageBox;
using korvex::forms::ScriptedInteraction;
using table::Table;

// Creates a table for each entry of the check's list, spoils some of them, runs the check through
// the form's bar and compares the error windows, ticks, messages, log rows and index files with
// what is expected. The scripted operator calls a hook at each message, which lets run() list the
// windows open at the moment the check reports. Tables must be removed, damaged or locked before
// run(), and the map must be final before the form is built.
constexpr std::string_view kData = "c:\\datos\\";

// Records, at each message, which error windows are open.
class WatchingUi : public ScriptedInteraction {
  public:
    // Empty until run() sets it; each run() puts in a hook that works on that run's own variables.
    std::function<void()> atMessage;
    korvex::forms::Answer message(const MessageBox& box) override {
        // The hook goes before the scripted answer, so it sees the windows as they stand while the
        // message is up.
        if (atMessage)
            atMessage();
        return ScriptedInteraction::message(box);
    }
};

// What one error window shows, kept as text. The defaulted equality lets a whole list be compared
// at once, order included.
struct Window {
    std::string number, table;
    friend bool operator==(const Window&, const Window&) = default;
};
// GoogleTest finds this by argument lookup and prints a failed comparison as "4 DIARIO.DBF"
// instead of raw bytes.
void PrintTo(const Window& w, std::ostream* os) {
    *os << w.number << " " << w.table;
}

class FrmTablasTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Table map = fx.site.create("c:\\korvex\\data\\mappath", tables::mappath());
        testing::addMap(map, 1, "c:", "\\oldsys\\prg\\dbf");
        // The blanks around the folder are part of the test: the form is expected to list it as
        // "c:\datos".
        testing::addMap(map, 2, "c:", "  c:\\datos  ");
        fx.site.create("c:\\korvex\\data\\sys_err", tables::sysErr());
        installErrorLog([] { return std::vector<std::string>{"c:\\korvex\\data"}; });
        const TableDefLookup defs = ownerTableDefs();
        for (const CheckedTable& t : checkedTables()) {
            std::filesystem::path p = path(t.file);
            std::filesystem::create_directories(p.parent_path());
            // "STOCK.DBF" is looked up as "STOCK"; a name without a dot would be used whole.
            std::string name(t.file.substr(0, t.file.find('.')));
            // A table with a known definition is created from it, which also gives it the index
            // files the later tests remove or spoil. The rest get a single column, enough to be
            // opened.
            if (const table::TableDef* def = defs(name))
                Table::create(p, *def);
            else
                Table::create(p, table::Schema{{"NOMBRE", table::FieldType::Character, 10, 0}});
        }
    }
    std::filesystem::path path(std::string_view file) {
        return fx.site.mapper().map(std::string(kData) + std::string(file));
    }
    // Runs the check and returns the windows open at "CONTROL CONCLUIDO".
    std::vector<Window> run(frm_tablas& form) {
        std::vector<Window> open;
        bool seen = false;
        ui.atMessage = [&] {
            // A check that rebuilt indexes shows a second message; the windows are taken at the
            // first one only.
            if (seen)
                return;
            seen = true;
            // An entry turns null once its window has been closed and destroyed, so each is tested
            // before use.
            for (const auto& w : form.errorWindows())
                if (w && w->isVisible())
                    open.push_back(
                        {w->numero()->text().toStdString(), w->tabla()->text().toStdString()});
        };
        // The check runs to its end inside this click, which is why the list is complete on
        // return.
        form.bar()->Command2()->click();
        return open;
    }
    // Gives the error codes in record order, trimmed of the field's padding. An empty log gives an
    // empty list, as first() is then false.
    std::vector<std::string> loggedNumbers() {
        std::vector<std::string> out;
        Table log = Table::open(fx.site.file("c:\\korvex\\data\\sys_err"));
        for (bool on = log.first(); on; on = log.next())
            out.emplace_back(table::trim(log.getString("ERR_NRO")));
        return out;
    }
    // Most tests never show the form, and isVisible() would then be false for each tick.
    // isVisibleTo() asks whether the tick would show if the form did.
    int ticksShown(const frm_tablas& form) {
        int n = 0;
        for (int i = 0; i < 48; ++i)
            n += form.tick(i)->isVisibleTo(&form) ? 1 : 0;
        return n;
    }
    testing::FormsFixture fx;
    WatchingUi ui;
    // Declared after fx and ui, so this operator is installed over the fixture's own, and messages
    // are read from ui and not from fx.ui.
    korvex::forms::ScopedInteraction useUi{ui};
};

TEST_F(FrmTablasTest, EveryTablePresentAndFree) {
    frm_tablas form(ownerTableDefs());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Control de Tablas "));
    EXPECT_EQ(form.folders(), (std::vector<std::string>{"c:\\korvex", "c:\\datos"}));
    EXPECT_EQ(ticksShown(form), 0);
    EXPECT_TRUE(run(form).empty());
    EXPECT_EQ(ticksShown(form), 48);
    auto told = testing::messages(ui);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].text, QStringLiteral("CONTROL CONCLUIDO"));
    EXPECT_TRUE(told[0].title.isEmpty());
    EXPECT_FALSE(form.bar()->Command2()->isEnabled());
    EXPECT_TRUE(loggedNumbers().empty());
    EXPECT_EQ(korvex::forms::publicVariables().text("base"), "VTAMUT.DBF");

    // Each tick sits right beside its table's name, however wide the form.
    form.show();
    form.resize(1200, form.height());
    // The new width reaches the layout only when events are processed; the positions read below
    // depend on it.
    QApplication::processEvents();
    const QList<QLabel*> labels = form.findChildren<QLabel*>();
    for (int i = 0; i < 48; ++i) {
        const QRect t = form.tick(i)->geometry();
        // Starts larger than any real gap, so a tick with no label to its right on the same line
        // fails the test.
        int nearest = 1 << 20;
        for (QLabel* l : labels)
            if (!l->text().isEmpty() && std::abs(l->geometry().center().y() - t.center().y()) < 4 &&
                l->x() >= t.right())
                nearest = std::min(nearest, l->x() - t.right());
        EXPECT_LE(nearest, 12) << i;
    }
    ASSERT_TRUE(form.grab().save(QStringLiteral(KORVEX_TEST_BINARY_DIR "/frm_tablas.png")));
}

TEST_F(FrmTablasTest, ThreeMissingAndOneDamagedGiveFourWindowsInOrder) {
    for (std::string_view gone : {"VTACONV.DBF", "BANCOS.DBF", "JUEVES.DBF"})
        std::filesystem::remove(path(gone));
    {
        // A record count far beyond the file's length.
        std::fstream f(path("DIARIO.DBF"), std::ios::in | std::ios::out | std::ios::binary);
        // The count takes four bytes from offset 4, low byte first, so these give 16,777,215
        // records in a table that has none. The stream closes with the block, before the check
        // opens the file.
        f.seekp(4);
        f.write("\xff\xff\xff\x00", 4);
    }
    frm_tablas form(ownerTableDefs());
    // The order is that of the check's list, not of the removals: VTACONV.DBF went first and is
    // reported last. A missing file gives 1, the damaged one 4.
    const std::vector<Window> expected{
        {"1", "BANCOS.DBF"}, {"4", "DIARIO.DBF"}, {"1", "JUEVES.DBF"}, {"1", "VTACONV.DBF"}};
    EXPECT_EQ(run(form), expected);
    EXPECT_EQ(ticksShown(form), 44);
    EXPECT_FALSE(form.tick(1)->isVisibleTo(&form));   // Bancos
    EXPECT_FALSE(form.tick(13)->isVisibleTo(&form));  // Diario
    EXPECT_TRUE(form.tick(14)->isVisibleTo(&form));   // DiarioRe
    auto told = testing::messages(ui);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].text, QStringLiteral("CONTROL CONCLUIDO"));
    EXPECT_EQ(loggedNumbers(), (std::vector<std::string>{"1", "4", "1", "1"}));

    frm_base01* first = form.errorWindows().front();
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Errores en Control de Tablas"));
    first->cerrar()->click();
    EXPECT_FALSE(form.errorWindows()[1].isNull());  // each lives until its own Cerrar
}

TEST_F(FrmTablasTest, ATableHeldExclusivelyByAnotherProcessIsReported) {
    korvex::testing::Signal held, release;
    korvex::testing::Child other([&] {
        Table t = Table::open(path("TURNOS.DBF"), table::OpenMode::Exclusive);
        held.notify();
        release.waitFor();
        return 0;
    });
    // Without this wait the check could reach the table before the other process holds it.
    ASSERT_TRUE(held.waitFor());
    frm_tablas form(ownerTableDefs());
    std::vector<Window> open = run(form);
    // Must come before wait(), since the child ends only after this signal.
    release.notify();
    EXPECT_EQ(other.wait(), 0);
    EXPECT_EQ(open, (std::vector<Window>{{"3", "TURNOS.DBF"}}));
    EXPECT_EQ(loggedNumbers(), (std::vector<std::string>{"3"}));
}

TEST_F(FrmTablasTest, AMissingIndexIsRebuilt) {
    std::filesystem::path index = path("STOCK.DBF").parent_path() / "STO1.kix";
    // Shows that the fixture did make the index, so finding it later proves a rebuild.
    ASSERT_TRUE(std::filesystem::exists(index));
    std::filesystem::remove(index);
    frm_tablas form(ownerTableDefs());
    EXPECT_TRUE(run(form).empty());
    EXPECT_TRUE(std::filesystem::exists(index));
}

// Every index file of the data folder, by name, with its bytes.
std::map<std::string, std::string> indexFiles(const std::filesystem::path& folder) {
    // Keyed by file name, so two snapshots compare equal only if the same files hold the same
    // bytes.
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().extension() == ".kix") {
            std::ifstream in(e.path(), std::ios::binary);
            out[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    return out;
}

// Codes go on from the record count: in an empty table the first two names get "1" and "2", and a
// later call would start at "3".
void addProducts(const std::filesystem::path& stock, std::initializer_list<const char*> names) {
    Table t = Table::open(stock, stock::tables::stock());
    int code = static_cast<int>(t.recCount());
    for (const char* name : names) {
        t.append();
        t.setString("CODIGO", std::to_string(++code));
        t.setString("NOMBRE", name);
    }
}

TEST_F(FrmTablasTest, ASoundSiteKeepsEveryIndexFileAsItWas) {
    addProducts(path("STOCK.DBF"), {"ASPIRINA", "BAYASPIRINA", "CAFIASPIRINA"});
    const auto before = indexFiles(path("STOCK.DBF").parent_path());
    ASSERT_FALSE(before.empty());
    frm_tablas form(ownerTableDefs());
    EXPECT_TRUE(run(form).empty());
    EXPECT_EQ(indexFiles(path("STOCK.DBF").parent_path()), before);
    // Rebuilt indexes would be named in a second message, so a single one also rules out a rebuild
    // that ended in the same bytes.
    auto told = testing::messages(ui);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].text, QStringLiteral("CONTROL CONCLUIDO"));
}

TEST_F(FrmTablasTest, OnlyTheIndexesThatWereWrongAreRebuiltAndTheyAreNamed) {
    const std::filesystem::path folder = path("STOCK.DBF").parent_path();
    addProducts(path("STOCK.DBF"), {"ASPIRINA", "BAYASPIRINA"});
    const std::filesystem::path sto2 = folder / "STO2.kix";
    // Taken while the first product is still ASPIRINA. Put back after the rename, it is a readable
    // index whose key no longer agrees with the row.
    const std::string old = indexFiles(folder).at("STO2.kix");
    {
        // A product renamed, then its name index put back as it was before.
        Table t = Table::open(path("STOCK.DBF"), stock::tables::stock());
        ASSERT_TRUE(t.first());
        ASSERT_TRUE(t.lockRecord());
        t.setString("NOMBRE", "ZINC");
    }
    { std::ofstream(sto2, std::ios::binary | std::ios::trunc) << old; }
    std::filesystem::remove(folder / "STO1.kix");
    // Taken after the damage: STO1.kix is absent from it and STO2.kix is skipped below, which
    // leaves the indexes that must not change.
    auto before = indexFiles(folder);
    frm_tablas form(ownerTableDefs());
    EXPECT_TRUE(run(form).empty());
    auto after = indexFiles(folder);
    for (const auto& [name, bytes] : before) {
        if (name != "STO2.kix") {
            EXPECT_EQ(after.at(name), bytes) << name;
        }
    }
    {
        Table t = Table::open(path("STOCK.DBF"), stock::tables::stock());
        // Orders are numbered from 1, so the last one is orderCount() itself.
        for (int p = 1; p <= t.orderCount(); ++p) {
            EXPECT_TRUE(indexMatchesTable(t, p)) << t.orderName();
        }
        t.setOrder("STO2");
        EXPECT_TRUE(t.seek("ZINC"));
    }
    auto told = testing::messages(ui);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].text, QStringLiteral("CONTROL CONCLUIDO"));
    EXPECT_EQ(told[1].text.toStdString(), "INDICES RECONSTRUIDOS: STOCK.DBF (STO1, STO2)");
}

TEST_F(FrmTablasTest, WithoutARowOfItemTwoOnlyTheDefaultFolderIsSearched) {
    Table map = Table::open(fx.site.file("c:\\korvex\\data\\mappath"));
    // SetUp added item 2 last, so the last record is the one to delete.
    ASSERT_TRUE(map.last());
    map.deleteRecord();
    frm_tablas form(ownerTableDefs());
    EXPECT_EQ(form.folders(), (std::vector<std::string>{"c:\\korvex"}));
    // The tables are still in c:\datos, but that folder is no longer searched, so each of the 48
    // counts as failed.
    EXPECT_EQ(run(form).size(), 48u);
}

}  // namespace
}  // namespace korvex::shell::forms
