// The data-folder map editor: the first row shown, the folder picked and
// written under the table lock; a refused lock, an overlong path and a
// cancelled picker each leave the map as it was, and the operator is told.
#include "shell/forms/frm_asignobases.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "shell/core/data_folder_map.h"
#include "shell/forms/error_log_handler.h"
#include "shell/forms/tests/forms_fixture.h"

namespace korvex::shell::forms {
namespace {

using korvex::forms::Answer;
using table::Table;

// Runs the form over a fixture site and checks, after each click, the path box, the row stored in
// the table and the messages shown. SetUp must write the map before a form is built, because the
// form shows the first row as soon as it is constructed. Elegir changes only what the form holds;
// the table changes at Aceptar. Answers for the picker and the prompts are queued before the click
// that uses them.
class FrmAsignobasesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Table t = fx.site.create("c:\\korvex\\data\\mappath", tables::mappath());
        testing::addMap(t, 1, "c:", "\\oldsys\\prg\\dbf");
        testing::addMap(t, 2, "c:", "\\segunda");
    }
    // Reads the map again from the table on each call, so it tells what was written and not what
    // the form holds. It needs at least one row, since front() is taken unchecked.
    std::string storedFirst() {
        return readDataFolderMap(dataFolderMapFile(fx.site.mapper())).front().folder();
    }
    // The folder is made on disk under the site root, where the first part stands for the drive:
    // "c/Farmacia/Datos" is the folder the form gives back as "c:\Farmacia\Datos".
    QString local(const std::string& sub) {
        std::filesystem::path p = fx.site.root() / sub;
        std::filesystem::create_directories(p);
        return QString::fromStdString(p.string());
    }
    testing::FormsFixture fx;
};

TEST_F(FrmAsignobasesTest, ShowsTheFirstRowInCapitals) {
    frm_asignobases form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Unidad de Asignacion de Bases"));
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(form.nivel()->text(), QStringLiteral("1"));
    EXPECT_EQ(form.unidad()->text(), QStringLiteral("C:"));
    EXPECT_EQ(form.camino()->text(), QStringLiteral("\\OLDSYS\\PRG\\DBF"));
    EXPECT_TRUE(form.camino()->isReadOnly());
    EXPECT_EQ(form.camino()->maxLength(), 30);
}

TEST_F(FrmAsignobasesTest, PickedFolderIsWrittenOnAceptar) {
    frm_asignobases form;
    form.show();
    fx.ui.file(local("c/Farmacia/Datos"));
    form.elegir()->click();
    EXPECT_EQ(form.camino()->text(), QStringLiteral("C:\\FARMACIA\\DATOS"));
    EXPECT_EQ(storedFirst(), "\\oldsys\\prg\\dbf");  // held until Aceptar
    form.aceptar()->click();
    // The box shows capitals, but the stored path keeps the case of the folder as picked, with the
    // drive in front.
    EXPECT_EQ(storedFirst(), "c:\\Farmacia\\Datos");
    EXPECT_EQ(readDataFolderMap(dataFolderMapFile(fx.site.mapper()))[1].folder(), "\\segunda");
    auto told = testing::messages(fx.ui);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].text, QStringLiteral("Fue Actualizado el Origen de Datos"));
    EXPECT_EQ(told[0].title, QStringLiteral("Mensajes del Sistema"));
    EXPECT_FALSE(form.isVisible());
}

TEST_F(FrmAsignobasesTest, CancelledPickerLeavesThePathAsItWas) {
    frm_asignobases form;
    fx.ui.file(std::nullopt);
    form.elegir()->click();
    EXPECT_EQ(form.camino()->text(), QStringLiteral("\\OLDSYS\\PRG\\DBF"));
    form.aceptar()->click();
    EXPECT_EQ(storedFirst(), "\\oldsys\\prg\\dbf");
}

TEST_F(FrmAsignobasesTest, FoldersThatDoNotFitAreRefusedWithAMessage) {
    frm_asignobases form;
    // "c:\" and 27 more characters fit; one more does not.
    const std::string fits = "c/" + std::string(27, 'a');
    const std::string tooLong = "c/" + std::string(28, 'a');
    // One answer is used per click, in this order: 31 characters as a drive path, a folder under
    // no drive, then exactly 30.
    fx.ui.file(local(tooLong)).file(QStringLiteral("/")).file(local(fits));
    form.elegir()->click();
    EXPECT_EQ(form.camino()->text(), QStringLiteral("\\OLDSYS\\PRG\\DBF"));
    form.elegir()->click();  // outside every drive of the site
    EXPECT_EQ(form.camino()->text(), QStringLiteral("\\OLDSYS\\PRG\\DBF"));
    auto told = testing::messages(fx.ui);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_TRUE(told[0].text.contains(QStringLiteral("más de 30 caracteres")));
    EXPECT_TRUE(told[1].text.contains(QStringLiteral("no está en ninguna unidad")));
    // Two refusals leave nothing behind that would stop the next good folder from being taken.
    form.elegir()->click();
    EXPECT_EQ(form.pending(), "c:\\" + std::string(27, 'a'));
    form.aceptar()->click();
    EXPECT_EQ(storedFirst(), "c:\\" + std::string(27, 'a'));
}

TEST_F(FrmAsignobasesTest, RefusedTableLockSaysSoAndWritesNothing) {
    fx.site.create("c:\\korvex\\sys_err", tables::sysErr());
    installErrorLog([] { return std::vector<std::string>{"c:\\korvex"}; });
    // The lock belongs to a second opening of the same table and is kept until after the click, so
    // Aceptar meets it at each try.
    Table other = Table::open(dataFolderMapFile(fx.site.mapper()));
    ASSERT_TRUE(other.lockFile());
    frm_asignobases form;
    form.show();
    fx.ui.file(local("c/nueva"));
    form.elegir()->click();
    fx.ui.answer(Answer::Cancel);  // Esc at the retry prompt
    form.aceptar()->click();
    other.unlockFile();
    EXPECT_EQ(storedFirst(), "\\oldsys\\prg\\dbf");
    auto told = testing::messages(fx.ui);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].text, kMapLockRetry);
    EXPECT_EQ(told[1].text, kMapNotWritten);
    // Giving up at the prompt still closes the form; the picked folder is dropped.
    EXPECT_FALSE(form.isVisible());
    // The skipped write is in the error log too.
    Table log = Table::open(fx.site.file("c:\\korvex\\sys_err"));
    ASSERT_EQ(log.recCount(), 1u);
    ASSERT_TRUE(log.first());
    EXPECT_EQ(std::string(table::trimRight(log.getString("ERR_PRO"))), "frm_asignobases.Aceptar");
}

TEST_F(FrmAsignobasesTest, CerrarDropsThePickedFolder) {
    frm_asignobases form;
    form.show();
    fx.ui.file(local("c/otra"));
    form.elegir()->click();
    form.cerrar()->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(storedFirst(), "\\oldsys\\prg\\dbf");
}

}  // namespace
}  // namespace korvex::shell::forms
