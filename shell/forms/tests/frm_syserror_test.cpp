// The error log viewer: it shows the log while other programs go on
// appending, "Borrar" empties it, and deletes nothing while another program
// has it open.
#include "shell/forms/frm_syserror.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>

#include "shell/core/error_log.h"
#include "shell/forms/error_log_handler.h"
#include "shell/forms/tests/forms_fixture.h"

namespace korvex::shell::forms {
namespace {

using table::LockWait;
using table::Table;

class FrmSyserrorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fx.site.create("\\oldsys\\prg\\dbf\\sys_err", tables::sysErr());
        for (int i = 1; i <= 3; ++i)
            syserror(log(), {"frm_x.p" + std::to_string(i), i, 2, "Registro bloqueado"},
                     LockWait::tryOnce());
    }
    std::filesystem::path log() const { return fx.site.file("\\oldsys\\prg\\dbf\\sys_err"); }
    testing::FormsFixture fx;
};

TEST_F(FrmSyserrorTest, ShowsEveryRowAndFieldWhileOthersGoOnLogging) {
    frm_syserror form(log());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Veo SysError"));
    auto* model = form.grid()->model();
    ASSERT_EQ(model->rowCount(), 3);
    ASSERT_EQ(model->columnCount(), 6);
    QStringList headers;
    for (int c = 0; c < 6; ++c)
        headers << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toUpper();
    EXPECT_EQ(headers,
              (QStringList{"ERR_FEC", "ERR_HOR", "ERR_NRO", "ERR_MES", "ERR_LIN", "ERR_PRO"}));
    EXPECT_EQ(model->data(model->index(2, 5), Qt::DisplayRole).toString(),
              QStringLiteral("frm_x.p3"));

    // The message is as wide as the widest column and on show without
    // scrolling.
    form.show();
    QApplication::processEvents();
    QHeaderView* head = form.grid()->horizontalHeader();
    for (int c = 0; c < 6; ++c) {
        if (c != 3) {
            EXPECT_GE(head->sectionSize(3), head->sectionSize(c)) << c;
        }
    }
    EXPECT_LE(head->sectionPosition(3) + head->sectionSize(3), form.grid()->viewport()->width());
    ASSERT_TRUE(form.grab().save(QStringLiteral(KORVEX_TEST_BINARY_DIR "/frm_syserror.png")));

    // The viewer's opening does not stop the logger.
    EXPECT_EQ(syserror(log(), {"otra", 1, 1, "m"}, LockWait::tryOnce()), LogResult::Written);
    form.reload();
    EXPECT_EQ(model->rowCount(), 4);
}

TEST_F(FrmSyserrorTest, BorrarEmptiesTheLog) {
    frm_syserror form(log());
    form.borrar()->click();
    EXPECT_EQ(form.grid()->model()->rowCount(), 0);
    EXPECT_EQ(Table::open(log()).recCount(), 0u);
    auto told = testing::messages(fx.ui);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].text, QStringLiteral("Borrado todos los datos"));
    EXPECT_TRUE(told[0].title.isEmpty());
    // Reopened, it shows no rows, and the log takes errors again.
    frm_syserror again(log());
    EXPECT_EQ(again.grid()->model()->rowCount(), 0);
    EXPECT_EQ(syserror(log(), {"p", 1, 1, "m"}, LockWait::tryOnce()), LogResult::Written);
}

TEST_F(FrmSyserrorTest, BorrarDeletesNothingWhileAnotherProgramHasTheLogOpen) {
    installErrorLog([] { return std::vector<std::string>{"\\oldsys\\prg\\dbf"}; });
    Table engine = Table::open(log());  // the fiscal engine, say
    frm_syserror form(log());
    form.borrar()->click();
    // Nothing deleted; the refusal itself is logged.
    EXPECT_EQ(Table::open(log()).recCount(), 4u);
    EXPECT_EQ(form.grid()->model()->rowCount(), 3);
    auto told = testing::messages(fx.ui);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].text, kLogHeldElsewhere);
    // The form keeps its shared opening: the engine goes on logging.
    EXPECT_EQ(syserror(log(), {"p", 1, 1, "m"}, LockWait::tryOnce()), LogResult::Written);
    engine.close();
    form.borrar()->click();
    EXPECT_EQ(Table::open(log()).recCount(), 0u);
}

}  // namespace
}  // namespace korvex::shell::forms
