// The deleted-customer recovery run as the operator runs it, offscreen over a
// fixture site: a recall seen by another process, a second deletion hidden
// from it again, a recall over a live customer of the same code refused, a
// row held elsewhere given up with Esc, and the browse of the deleted rows.
#include <gtest/gtest.h>
#include <QTest>

#include "accounts/core/tables.h"
#include "accounts/forms/frm_recupecli.h"
#include "accounts/forms/register_forms.h"
#include "accounts/forms/tests/listing_site.h"
#include "platform/forms/data_grid.h"
#include "platform/forms/error_boundary.h"
#include "platform/forms/korvex_bar.h"
#include "platform/table/seek_key.h"
#include "shell/core/tables.h"
#include "shell/forms/error_log_handler.h"
#include "shell/forms/form_registry.h"
#include "tests/support/child_process.h"

namespace korvex::accounts::forms {
namespace {

using korvex::forms::Answer;
using korvex::forms::Shown;

constexpr std::string_view kSysErr = "\\oldsys\\prg\\dbf\\sys_err";

struct Customer {
    const char* clicod;
    const char* clinom;
    bool deleted;
};

class Recovery : public ::testing::Test {
  protected:
    void SetUp() override {
        table::Table cliente =
            site.create(testing::ListingSite::legacy("CLIENTE"), tables::cliente());
        const Customer rows[] = {
            {"0001", "PEREZ JUAN", true},           // record 1
            {"0002", "ALVAREZ ANA", false},         // record 2
            {"0002", "ALVAREZ ANA (VIEJO)", true},  // record 3: its code was taken since
            {"0003", "CARRIZO LUIS", true},         // record 4
        };
        for (const Customer& c : rows) {
            table::Record r = cliente.blankRecord();
            r.setString("CLICOD", c.clicod);
            r.setString("CLINOM", c.clinom);
            r.setDate("CLIFECNAC", "19800227");
            cliente.append(r);
            if (c.deleted) {
                cliente.deleteRecord();
            }
        }
        os::setPaths(site.paths);  // where the error log looks for SYS_ERR
        site.create(kSysErr, shell::tables::sysErr());
        shell::forms::installErrorLog(
            [] { return std::vector<std::string>{"\\oldsys\\prg\\dbf"}; });
    }
    void TearDown() override { korvex::forms::setErrorHandler({}); }

    std::unique_ptr<frm_recupecli> opened() {
        // CLIENTE is not in the default folder: the second folder has it.
        return std::make_unique<frm_recupecli>(
            std::vector<std::string>{"c:\\korvex", std::string(shell::kLegacyDataFolder)},
            &site.paths);
    }
    // Whether a handle of another process, hiding deleted rows as every other
    // screen does, finds the customer `clicod` with the name `clinom`.
    bool seenElsewhere(const char* clicod, const char* clinom) {
        const std::filesystem::path file = site.file(testing::ListingSite::legacy("CLIENTE"));
        korvex::testing::Child other([&] {
            table::Table t = table::Table::open(file, tables::cliente());
            t.setOrder("CLI1");
            for (bool on = t.seek(clicod); on && t.getString("CLICOD") == clicod; on = t.next()) {
                if (table::trimRight(t.getString("CLINOM")) == clinom) {
                    return 0;
                }
            }
            return 1;
        });
        return other.wait() == 0;
    }
    bool deletedOnFile(std::uint32_t recno) {
        table::Table t = table::Table::open(site.file(testing::ListingSite::legacy("CLIENTE")));
        t.goTo(recno);
        return t.isDeleted();
    }
    std::uint32_t sysErrRows() { return table::Table::open(site.file(kSysErr)).recCount(); }
    static QString cell(const frm_recupecli& f, int row, int column) {
        auto* m = f.list()->datasetModel();
        return m->data(m->index(row, column), Qt::DisplayRole).toString();
    }
    static bool setMark(frm_recupecli& f, int row, bool deleted) {
        auto* m = f.list()->datasetModel();
        return m->setData(m->index(row, 0), deleted ? Qt::Checked : Qt::Unchecked,
                          Qt::CheckStateRole);
    }

    testing::ListingSite site;
    korvex::forms::ScopedInteraction installed{site.ui};
};

TEST_F(Recovery, ListsOnlyTheDeletedCustomersWithTheMarkAsTheOnlyEditableCell) {
    auto form = opened();
    EXPECT_EQ(form->windowTitle(), "Recupero Clientes Borrados");
    auto* m = form->list()->datasetModel();
    ASSERT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->columnCount(), static_cast<int>(tables::cliente().fields.size()) + 1);
    EXPECT_EQ(cell(*form, 0, 1), "0001");
    EXPECT_EQ(cell(*form, 1, 2), "ALVAREZ ANA (VIEJO)");
    EXPECT_EQ(cell(*form, 2, 1), "0003");
    const int fecnac = form->rows().columnIndex("CLIFECNAC").value();
    EXPECT_EQ(cell(*form, 0, fecnac), "27/02/1980");
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(m->data(m->index(row, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
        for (int c = 1; c < m->columnCount(); ++c) {
            EXPECT_FALSE(m->flags(m->index(row, c)) &
                         (Qt::ItemIsEditable | Qt::ItemIsUserCheckable));
        }
    }
    // Only the screen's own handles show deleted rows.
    EXPECT_FALSE(seenElsewhere("0001", "PEREZ JUAN"));
}

TEST_F(Recovery, ARecalledCustomerIsSeenElsewhereAndADeletedOneHiddenAgain) {
    auto form = opened();
    ASSERT_TRUE(setMark(*form, 0, false));
    EXPECT_FALSE(deletedOnFile(1));
    EXPECT_TRUE(seenElsewhere("0001", "PEREZ JUAN"));
    // The row stays, its mark cleared, until the list is read again.
    EXPECT_EQ(form->list()->datasetModel()->rowCount(), 3);

    ASSERT_TRUE(setMark(*form, 0, true));
    EXPECT_TRUE(deletedOnFile(1));
    EXPECT_FALSE(seenElsewhere("0001", "PEREZ JUAN"));

    ASSERT_TRUE(setMark(*form, 2, false));
    form->refresh();
    ASSERT_EQ(form->list()->datasetModel()->rowCount(), 2);
    EXPECT_EQ(cell(*form, 0, 1), "0001");
    EXPECT_EQ(cell(*form, 1, 1), "0002");
    EXPECT_TRUE(seenElsewhere("0003", "CARRIZO LUIS"));
    EXPECT_TRUE(site.ui.shown().empty());
    EXPECT_EQ(sysErrRows(), 0u);
}

TEST_F(Recovery, ARecallOverALiveCustomerOfTheSameCodeIsRefused) {
    auto form = opened();
    EXPECT_FALSE(setMark(*form, 1, false));
    EXPECT_TRUE(deletedOnFile(3));
    EXPECT_FALSE(seenElsewhere("0002", "ALVAREZ ANA (VIEJO)"));
    auto told = site.ui.shown(Shown::Kind::Message);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].text, recallRefusedText("0002"));
    EXPECT_TRUE(told[0].text.contains("0002"));
    EXPECT_EQ(form->list()->datasetModel()->data(form->list()->datasetModel()->index(1, 0),
                                                 Qt::CheckStateRole),
              Qt::Checked);
    // Once the live one is deleted, the old row comes back.
    {
        table::Table t = table::Table::open(site.file(testing::ListingSite::legacy("CLIENTE")));
        t.goTo(2);
        t.deleteRecord();
    }
    EXPECT_TRUE(setMark(*form, 1, false));
    EXPECT_TRUE(seenElsewhere("0002", "ALVAREZ ANA (VIEJO)"));
}

TEST_F(Recovery, ARowHeldElsewhereAndEscWritesNothingToldAndLogged) {
    auto form = opened();
    korvex::testing::Signal locked, release;
    const std::filesystem::path file = site.file(testing::ListingSite::legacy("CLIENTE"));
    korvex::testing::Child other([&] {
        table::Table t = table::Table::open(file);
        if (!t.lockRecord(1)) {
            return 1;
        }
        locked.notify();
        release.waitFor();
        return 0;
    });
    ASSERT_TRUE(locked.waitFor());
    site.ui.answer(Answer::Retry).answer(Answer::Cancel);
    EXPECT_FALSE(setMark(*form, 0, false));
    release.notify();
    EXPECT_EQ(other.wait(), 0);
    EXPECT_TRUE(deletedOnFile(1));
    auto told = site.ui.shown(Shown::Kind::Message);
    ASSERT_EQ(told.size(), 3u);  // the prompt twice, then what was not written
    EXPECT_EQ(told[0].buttons, korvex::forms::Buttons::RetryCancel);
    EXPECT_TRUE(told[0].text.contains("CLIENTE.DBF"));
    EXPECT_EQ(sysErrRows(), 1u);
    EXPECT_TRUE(site.ui.scriptDone());

    // Let go: the same change goes through.
    EXPECT_TRUE(setMark(*form, 0, false));
    EXPECT_FALSE(deletedOnFile(1));
}

TEST_F(Recovery, TheRunButtonBrowsesTheDeletedRowsAndTheListIsReadAgain) {
    auto form = opened();
    ASSERT_TRUE(setMark(*form, 0, false));
    QTest::mouseClick(form->bar()->Command2(), Qt::LeftButton);
    auto browsed = site.ui.shown(Shown::Kind::Browse);
    ASSERT_EQ(browsed.size(), 1u);
    EXPECT_EQ(browsed[0].rows, 2u);  // the recalled one is no longer deleted
    EXPECT_FALSE(browsed[0].editable);
    EXPECT_EQ(form->list()->datasetModel()->rowCount(), 2);
    EXPECT_EQ(cell(*form, 0, 1), "0002");
}

// From the menu: the default folder, then the folder of the map's item 2.
TEST_F(Recovery, TheMenuBarOpensItOverTheFolderOfItemTwo) {
    auto writeMap = [&](bool withItemTwo) {
        table::Table map = site.create("c:\\korvex\\data\\mappath", shell::tables::mappath());
        for (auto [item, path] :
             {std::pair{1, "c:\\korvex\\data"}, std::pair{2, "\\oldsys\\prg\\dbf"}}) {
            if (item == 2 && !withItemTwo) {
                continue;
            }
            table::Record r = map.blankRecord();
            r.setInt("ITEM", item);
            r.setString("UNIDAD", "C:");
            r.setString("PATH", path);
            map.append(r);
        }
    };
    shell::forms::FormRegistry registry;
    registerAccountsForms(registry);
    writeMap(true);
    std::unique_ptr<QWidget> w(registry.open("frm_recupecli", nullptr));
    auto* form = dynamic_cast<frm_recupecli*>(w.get());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "Recupero Clientes Borrados");
    EXPECT_EQ(form->rows().rowCount(), 3u);

    // Without item 2 only the default folder is looked in, and CLIENTE is not there.
    writeMap(false);
    try {
        registry.open("frm_recupecli", nullptr);
        ADD_FAILURE() << "opened without CLIENTE";
    } catch (const table::TableError& e) {
        EXPECT_EQ(e.code(), table::ErrorCode::NotFound);
        EXPECT_NE(std::string(e.what()).find("CLIENTE"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace korvex::accounts::forms
