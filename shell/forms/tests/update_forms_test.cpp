// The update form, the unpack dialog and the insurer merge form offscreen,
// over a fixture site, with the scripted operator; packages made by the
// test with platform/archive.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>

#include "accounts/core/tables.h"
#include "platform/archive/archive.h"
#include "shell/core/price_import.h"
#include "shell/core/tables.h"
#include "shell/forms/error_log_handler.h"
#include "shell/forms/form_registry.h"
#include "shell/forms/frm_actprecios.h"
#include "shell/forms/frm_agrmut.h"
#include "shell/forms/interface.h"
#include "shell/forms/tests/forms_fixture.h"
#include "stock/core/tables.h"

namespace korvex::shell::forms {
namespace {

namespace fs = std::filesystem;
using korvex::forms::Answer;
using korvex::forms::Shown;
using table::Record;
using table::Table;

// Builds one fixed-width drug record, blank except for name, price and code. The arguments must be
// exactly 5 and 9 characters long, or replace would shift what follows and change the record's
// length. The price has two implied decimals: "000012345" is read as 123.45.
std::string drugRecord(const std::string& code5, const std::string& precio9) {
    std::string b(kDrugRecordLength, ' ');
    b.replace(7, 8, "ASPIRINA");
    b.replace(101, 9, precio9);
    b.replace(126, 5, code5);
    return b;
}

// Each text is as long as the stretch it replaces, so the record keeps its full length. Change a
// value only for another of the same width.
std::string perfumeRecord() {
    std::string b(kPerfumeryRecordLength, ' ');
    b.replace(8, 6, "012345");
    b.replace(14, 7, "COLONIA");
    b.replace(83, 1, "1");
    b.replace(105, 11, "00000010000");
    b.replace(117, 11, "00000020000");
    b.replace(128, 13, "7791234567890");
    return b;
}

// Inherits the forms fixture instead of holding it, so tests use site and ui directly. Both are
// new for each test, but within one test ui keeps adding up messages, which is why some tests read
// the last one or count earlier ones.
class UpdateFormsTest : public ::testing::Test, public testing::FormsFixture {
  protected:
    void SetUp() override {
        Table tabla = site.create("\\oldsys\\prg\\dbf\\tabla", tables::tabla());
        site.create("\\oldsys\\prg\\dbf\\sys_err", tables::sysErr());
        fs::create_directories(site.file("\\oldsys\\prg\\dbf\\stock").parent_path());
        Table::create(site.file("\\oldsys\\prg\\dbf\\stock"), stock::tables::stock());
        Table::create(site.file("\\oldsys\\prg\\dbf\\labor"), stock::tables::labor());
        Table::create(site.file("\\oldsys\\prg\\dbf\\mutual"), accounts::tables::mutual());
        Table::create(site.file("\\oldsys\\prg\\dbf\\tablam"), accounts::tables::tablam());
        // Must name the folder where sys_err was created above, since logRows counts the rows
        // there.
        installErrorLog([] { return std::vector<std::string>{"\\oldsys\\prg\\dbf"}; });
    }
    // Turns a Windows path as the program writes it into the real path inside the fixture site, so
    // that tests can place and read files themselves.
    fs::path local(const std::string& windows) const { return site.mapper().map(windows); }
    // A package in \BASE holding `files` (name, bytes).
    void package(const std::string& label,
                 const std::vector<std::pair<std::string, std::string>>& files) {
        // The sources live only until the package is written and are removed when this returns.
        // Tests therefore find a file in the site only if the unpacking put it there.
        korvex::testing::TempDir src;
        archive::CompressOptions o;
        for (const auto& [name, bytes] : files) {
            korvex::testing::writeFile(src / name, bytes);
            o.include.push_back(src / name);
        }
        // Entries are stored by bare name. With their folders kept, they would not land directly
        // in the destination, where the tests look for them.
        o.saveStructure = false;
        fs::create_directories(local("\\BASE"));
        archive::compress(local("\\BASE") / (label + ".zip"), o);
    }
    // The update form with the unpacking the dialog's "Descomprimir" does.
    frm_actprecios* form() {
        auto* f = new frm_actprecios;
        // The form passes a bare file name and a destination folder, and the \BASE folder is added
        // here. The lambda captures the fixture, so the form must not unpack after the test has
        // ended.
        f->setUnpack([this](const QString& file, const QString& folder) {
            shell::zip z(site.mapper());
            z.ArchivoZip = "\\BASE\\" + file.toStdString();
            z.DirectorioDestino = folder.toStdString();
            z.descomprimir();
            // Set only after the unpacking has run, and not cleared between runs. An empty value
            // at the end of a test shows that no form in it got as far as unpacking.
            unpackedInto = folder.toStdString();
            return z.lastExtract();
        });
        f->show();
        return f;
    }
    // Types with key events, not setText, so the text passes through the box's own input handling.
    // The click does the whole job before it returns, so results can be checked on the next line.
    void run(frm_actprecios* f, const QString& typed) {
        QTest::keyClicks(f->labelBox(), typed);
        f->procesarButton()->click();
    }
    // Opens the table anew on each call and so counts what is on disk. The cast to a signed type
    // allows comparison with plain numbers.
    long stockRows() {
        return static_cast<long>(Table::open(site.file("\\oldsys\\prg\\dbf\\stock")).recCount());
    }
    long logRows() {
        return static_cast<long>(Table::open(site.file("\\oldsys\\prg\\dbf\\sys_err")).recCount());
    }

    std::string unpackedInto;
};

TEST_F(UpdateFormsTest, PrTypedInLowerCaseRunsTheDrugImportWithoutAPackage) {
    korvex::testing::writeFile(local("\\oldsys\\prg\\dbf") / "MANUAL.DAT",
                               drugRecord("00123", "000012345"));
    auto* f = form();
    // Typed here and not through run(), because the box must be looked at between the typing and
    // the click.
    QTest::keyClicks(f->labelBox(), QStringLiteral("pr"));
    EXPECT_EQ(f->labelBox()->text(), QStringLiteral("PR"));
    f->procesarButton()->click();
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(f->boxes()[0]->isEnabled());
    EXPECT_EQ(stockRows(), 1);
    // PR reads MANUAL.DAT straight from the dbf folder, so the unpacking hook must not have been
    // called.
    EXPECT_TRUE(unpackedInto.empty());
    auto progress = ui.shown(Shown::Kind::Progress);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress[0].title,
              QStringLiteral("ALTA,BAJA y MODIFICACIONES DE PRECIO POR ARCHIVO"));
    EXPECT_TRUE(progress[0].text.contains(QStringLiteral("ALTA DE PRODUCTOS")));
    // One record in the file gives a single progress step, record 1 of 1.
    EXPECT_EQ(progress[0].entries, QStringList{QStringLiteral("1/1")});
    auto told = testing::messages(ui);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(
        told[0].text.startsWith(QStringLiteral("FIN DE ACTUALIZACION DE DATOS DE PRODUCTOS")));
    EXPECT_TRUE(told[0].text.contains(QStringLiteral("Altas: 1")));
}

TEST_F(UpdateFormsTest, AMissingPackageOrALabelThatIsNoFileNameIsMalEscrito) {
    package("DD", {{"perfu.txt", perfumeRecord()}});
    fs::create_directories(local("\\BASE\\DD"));
    // Puts a real package at the very place the label DD\X would lead to. The refusal is then due
    // to the label being a path, not to a file that isn't there. DD2024 covers the missing file.
    fs::copy_file(local("\\BASE\\DD.zip"), local("\\BASE\\DD") / "X.zip");
    for (QString label : {QStringLiteral("DD2024"), QStringLiteral("DD\\X")}) {
        SCOPED_TRACE(label.toStdString());
        auto* f = form();
        run(f, label);
        auto told = testing::messages(ui);
        ASSERT_FALSE(told.empty());
        // The second round still holds the first one's message, so the last message is the one
        // that belongs to this label.
        EXPECT_EQ(told.back().text, QStringLiteral("Archivo mal Escrito..!!!"));
        EXPECT_EQ(told.back().title, QStringLiteral("Mensajes del Sistema"));
        EXPECT_FALSE(f->isVisible());
    }
    EXPECT_TRUE(unpackedInto.empty());
    EXPECT_EQ(stockRows(), 0);
}

TEST_F(UpdateFormsTest, EachPrefixCopiesAndUnpacksWhereItsRouteSays) {
    // copy is where the zip itself is put, unpack where its contents go, and the two may differ.
    // For AA they are \oldsys\prg and its dbf folder, for A3 \oldsys\prg\prg3 and \oldsys\prg3.
    // For T5 and F2 one folder serves both, with the digit of the prefix in its name.
    struct Case {
        const char* label;
        const char* copy;
        const char* unpack;
    } cases[] = {
        {"AA0001", "\\oldsys\\prg", "\\oldsys\\prg\\dbf"},
        {"A30001", "\\oldsys\\prg\\prg3", "\\oldsys\\prg3"},
        {"T50001", "\\oldsys\\prg\\term5", "\\oldsys\\prg\\term5"},
        {"F20001", "\\oldsys\\prg\\fiscal2", "\\oldsys\\prg\\fiscal2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        package(c.label, {{"programa.exe", c.label}});
        auto* f = form();
        run(f, QString::fromLatin1(c.label));
        EXPECT_EQ(unpackedInto, c.unpack);
        EXPECT_TRUE(fs::exists(local(std::string(c.copy) + "\\" + c.label + ".zip")));
        // Each package carries its own label as the file's contents, so reading the label back
        // shows that this package was unpacked here and not one from another round.
        EXPECT_EQ(korvex::testing::readFile(local(std::string(c.unpack) + "\\programa.exe")),
                  c.label);
        EXPECT_FALSE(f->isVisible());
    }
    EXPECT_TRUE(testing::messages(ui).empty());
}

TEST_F(UpdateFormsTest, AnUnknownPrefixClosesWithoutAWord) {
    package("XY0001", {{"a.txt", "a"}});
    auto* f = form();
    // The package exists, so it is the prefix alone that stops the form. ui.shown() without a kind
    // takes in progress windows as well as messages.
    run(f, QStringLiteral("XY0001"));
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(ui.shown().empty());
    EXPECT_TRUE(unpackedInto.empty());
}

TEST_F(UpdateFormsTest, ADdPackageWithoutPerfuTxtLeavesTheStaleListUnread) {
    Table labor = Table::open(site.file("\\oldsys\\prg\\dbf\\labor"), stock::tables::labor());
    Record r = labor.blankRecord();
    r.setString("CODLAB", "DDS");
    r.setInt("PORCENTEJE", 80);
    labor.append(r);
    // A list left over in the folder from before. The form must go by what the package brought,
    // not by whether the file exists, or it would import old prices as new.
    korvex::testing::writeFile(local("\\oldsys\\prg\\dbf") / "perfu.txt", perfumeRecord());
    package("DD2024", {{"otro.txt", "x"}});
    run(form(), QStringLiteral("DD2024"));
    EXPECT_EQ(stockRows(), 0);
    auto told = testing::messages(ui);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].text,
              QStringLiteral("El paquete DD2024.zip no trajo perfu.txt: no se importa la lista"));

    package("DD2025", {{"perfu.txt", perfumeRecord()}});
    // The same form with a package that does bring the list. The row shows that the zero above
    // came from the missing entry and not from a record that can't be imported.
    run(form(), QStringLiteral("DD2025"));
    EXPECT_EQ(stockRows(), 1);
}

TEST_F(UpdateFormsTest, VaErasesTheOldTablesAndOpensTheMergeOnlyForAWholePackage) {
    // Old tables put there on purpose. If they outlived a package that lacks them, the merge would
    // take in the previous insurer again.
    Table::create(site.file("\\oldsys\\prg\\dbf\\tmutual"), accounts::tables::mutual());
    Table::create(site.file("\\oldsys\\prg\\dbf\\tplanes"), accounts::tables::tablam());
    package("VA0001", {{"leame.txt", "sin tablas"}});
    run(form(), QStringLiteral("VA0001"));
    EXPECT_FALSE(fs::exists(site.file("\\oldsys\\prg\\dbf\\tmutual")));
    EXPECT_FALSE(fs::exists(site.file("\\oldsys\\prg\\dbf\\tplanes")));
    auto told = testing::messages(ui);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(
        told[0].text,
        QStringLiteral(
            "El paquete VA0001.zip no trajo tmutual.dbf ni tplanes.dbf: no se agrega la mutual"));
    EXPECT_FALSE(shell::forms::isFormOpen("frm_agrmut"));

    // A whole package: the merge form opens and stays after the update form.
    korvex::testing::TempDir made;
    Table::create(made / "tmutual.dbf", accounts::tables::mutual());
    {
        // The inner scope closes the table before it is compressed, so the appended row is in the
        // file that goes into the package.
        Table t = Table::open(made / "tmutual.dbf");
        Record m = t.blankRecord();
        m.setString("CODMUT", "321");
        m.setString("NOMMUT", "OSDE PRUEBA");
        t.append(m);
    }
    Table::create(made / "tplanes.dbf", accounts::tables::tablam());
    archive::CompressOptions o;
    o.include = {made / "tmutual.dbf", made / "tplanes.dbf"};
    o.saveStructure = false;
    archive::compress(local("\\BASE") / "VA0002.zip", o);
    run(form(), QStringLiteral("VA0002"));
    frm_agrmut* merge = nullptr;
    // run() gives back nothing about the merge form, which is a window of its own. It is found
    // among the top-level widgets by type, and only a visible one counts.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* m = qobject_cast<frm_agrmut*>(w); m && m->isVisible())
            merge = m;
    }
    ASSERT_NE(merge, nullptr);
    EXPECT_EQ(merge->codmutBox()->text(), QStringLiteral("321"));
    EXPECT_EQ(merge->nommutBox()->text(), QStringLiteral("OSDE PRUEBA"));
    merge->aceptarButton()->click();
    EXPECT_FALSE(merge->isVisible());
    Table mutual = Table::open(site.file("\\oldsys\\prg\\dbf\\mutual"), accounts::tables::mutual());
    EXPECT_TRUE(mutual.seek("321"));
    // The one message is still that of the first package.
    EXPECT_EQ(testing::messages(ui).size(), 1u);  // a full merge closes silently
}

TEST_F(UpdateFormsTest, TheMergeFormRefusesAPackageItCannotMerge) {
    Table::create(site.file("\\oldsys\\prg\\dbf\\tmutual"), accounts::tables::mutual());
    table::Schema plans = accounts::tables::tablam().fields;
    // Keeps the first ten fields only. The form names the first copied field it misses, here
    // TABVREC1, and leaves its accept button disabled, so nothing can be merged halfway.
    plans.resize(10);  // lacks most copied fields
    Table::create(site.file("\\oldsys\\prg\\dbf\\tplanes"), plans);
    {
        Table t = Table::open(site.file("\\oldsys\\prg\\dbf\\tmutual"));
        Record m = t.blankRecord();
        m.setString("CODMUT", "321");
        t.append(m);
    }
    frm_agrmut form(QStringLiteral("\\oldsys\\prg\\dbf"));
    EXPECT_FALSE(form.aceptarButton()->isEnabled());
    auto told = testing::messages(ui);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].text, QStringLiteral("A la tabla tplanes.dbf le falta el campo TABVREC1"));

    fs::remove(site.file("\\oldsys\\prg\\dbf\\tplanes"));
    // Counted here, after the first refusal, so that only the row logged by agr_mut for the
    // missing table makes the difference.
    const long before = logRows();
    agr_mut(QStringLiteral("\\oldsys\\prg\\dbf"));
    EXPECT_EQ(testing::messages(ui).back().text,
              QStringLiteral("No se encuentra la tabla tplanes.dbf en \\oldsys\\prg\\dbf"));
    EXPECT_EQ(logRows(), before + 1);
    Table mutual = Table::open(site.file("\\oldsys\\prg\\dbf\\mutual"));
    // Neither refusal may have added the insurer, although tmutual itself was complete.
    EXPECT_EQ(mutual.recCount(), 0u);
}

TEST_F(UpdateFormsTest, TheDialogStartsFromTheBaseAndTellsWhatItDid) {
    package("OB0001", {{"a.txt", "a"}, {"b.txt", "b"}});
    korvex::testing::writeFile(local("\\oldsys\\prg\\dbf") / "a.txt", "old");
    interface dialog;
    dialog.origen()->setText(QStringLiteral("\\BASE\\OB0001.zip"));
    // The blank at the end is deliberate: the files must still land in the folder without it, as
    // the read of a.txt below shows.
    dialog.destino()->setText(QStringLiteral("\\oldsys\\prg\\dbf "));
    EXPECT_EQ(dialog.pages()->currentIndex(), 1);
    EXPECT_TRUE(dialog.descomprimirButton()->isDefault());
    // The dialog is never shown in this test, so isVisible would be false for any button.
    // isVisibleTo tells whether this one would appear once the dialog did.
    EXPECT_FALSE(dialog.comprimirButton()->isVisibleTo(&dialog));
    dialog.sobrescribir()->setCurrentIndex(2);  // "Nunca sobrescribir" still replaces
    dialog.descomprimir();
    EXPECT_EQ(korvex::testing::readFile(local("\\oldsys\\prg\\dbf") / "a.txt"), "a");
    auto told = testing::messages(ui);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].title, QStringLiteral("Inicio"));
    EXPECT_EQ(told[1].title, QStringLiteral("Terminado"));
    EXPECT_TRUE(told[1].text.startsWith(QStringLiteral("TERMINADO ")));
    EXPECT_TRUE(told[1].text.endsWith(QStringLiteral("\nProcesados 2 archivos")));
}

TEST_F(UpdateFormsTest, TheDialogWithoutAnArchive) {
    {
        interface dialog;
        ui.file(std::nullopt);  // the picker cancelled: an empty box
        dialog.origenPicker()->click();
        EXPECT_TRUE(dialog.origen()->text().isEmpty());
        dialog.descomprimir();
        auto told = testing::messages(ui);
        // With no archive named, the dialog stops before its start message, so there is one
        // message and not a pair.
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].text, QStringLiteral("No ha definido ningun archivo Zip"));
        EXPECT_EQ(told[0].title, QStringLiteral("Archivo?"));
        EXPECT_FALSE(dialog.unpacked());
    }
    {
        interface dialog;
        dialog.origen()->setText(QStringLiteral("\\BASE"));  // a folder
        dialog.destino()->setText(QStringLiteral("\\oldsys\\prg\\dbf"));
        dialog.descomprimir();
        auto told = testing::messages(ui);
        // One message is left from the block above. This run adds three: the start, the error at
        // index 2 and the end with 0 files. An unusable path is thus found only after the start
        // has been told.
        ASSERT_EQ(told.size(), 4u);
        EXPECT_EQ(told[2].text,
                  QStringLiteral("No ha definido el archivo zip de origen o no exite"));
        EXPECT_TRUE(told[3].text.endsWith(QStringLiteral("Procesados 0 archivos")));
    }
}

TEST_F(UpdateFormsTest, RefusedEntriesAreListedAndLogged) {
    fs::create_directories(local("\\BASE"));
    korvex::testing::TempDir src;
    korvex::testing::writeFile(src / "bien.txt", "ok");
    // Built by hand because package() has no way to set a password.
    archive::CompressOptions o;
    o.include = {src / "bien.txt"};
    o.password = "x";  // encrypted: refused
    archive::compress(local("\\BASE") / "OB0002.zip", o);
    const long before = logRows();
    interface dialog;
    dialog.origen()->setText(QStringLiteral("\\BASE\\OB0002.zip"));
    dialog.destino()->setText(QStringLiteral("\\oldsys\\prg\\dbf"));
    dialog.descomprimir();
    auto told = testing::messages(ui);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_TRUE(told[1].text.contains(QStringLiteral("Procesados 0 archivos")));
    EXPECT_TRUE(told[1].text.contains(QStringLiteral("Rechazado bien.txt: está cifrado")));
    // The refused entry is logged as well as listed, and the dialog still ends normally with its
    // count of 0.
    EXPECT_EQ(logRows(), before + 1);
}

TEST_F(UpdateFormsTest, TwoProcessesALockedRowIsSkippedAndASaleMeanwhileKept) {
    {
        Table s = Table::open(site.file("\\oldsys\\prg\\dbf\\stock"), stock::tables::stock());
        // Seven characters with the number at the right, the form in which the import looks codes
        // up: "00123" in the file finds "    123" here. Both rows begin with a stock of 5.
        for (const char* code : {"    123", "    124"}) {
            Record r = s.blankRecord();
            r.setString("CODIGO", code);
            r.setInt("STOACT", 5);
            s.append(r);
        }
    }
    // Two records back to back with no line break between them, since the import cuts the file by
    // record length.
    korvex::testing::writeFile(local("\\oldsys\\prg\\dbf") / "MANUAL.DAT",
                               drugRecord("00123", "000012345") + drugRecord("00124", "000012345"));
    // ready carries one byte from the child to the parent, and done one byte back. Both pipes are
    // opened before the fork so that each process has both ends.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const fs::path stockFile = site.file("\\oldsys\\prg\\dbf\\stock");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The other station: holds product 123, sells one pack of 124.
        Table s = Table::open(stockFile);
        // The lock on record 1 must last while record 2 is changed and until the parent's byte
        // arrives. The sale is written before ready is signalled, so the import always meets a
        // stock of 4.
        s.goTo(1);
        bool ok = s.lockRecord();
        s.goTo(2);
        s.setInt("STOACT", 4);
        char c = ok ? 1 : 0;
        (void)!write(ready[1], &c, 1);
        (void)!read(done[0], &c, 1);
        // Leaves at once without running destructors. A normal exit from the test would let the
        // child tear down the fixture, and the site's files, that the parent is still using.
        _exit(0);
    }
    char c = 0;
    // Blocks until the child has tried its lock and made the sale. The byte is 1 only if the lock
    // was gained.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 1);
    // One answer is enough, because only record 1 is locked. Cancel skips that row and the import
    // goes on to the next.
    ui.answer(Answer::Cancel);  // Esc at the prompt
    auto* f = form();
    run(f, QStringLiteral("PR"));
    (void)!write(done[1], &c, 1);
    int status = 0;
    // Waits for the child to end, so its lock is gone before the table is read again.
    waitpid(child, &status, 0);

    auto told = testing::messages(ui);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_TRUE(told[0].text.startsWith(QStringLiteral("INTENTANDO GRABAR.....STOCK.DBF")));
    EXPECT_TRUE(told[1].text.contains(
        QStringLiteral("Salteados por registro bloqueado: 1 (primero: registro 1)")));
    Table s = Table::open(stockFile);
    s.goTo(1);
    // The skipped row keeps its price of zero, with no part of the import in it.
    EXPECT_EQ(s.getDecimal("PRECIO").toString(), "0.00");
    s.goTo(2);
    EXPECT_EQ(s.getDecimal("PRECIO").toString(), "123.45");
    // The import sets the price of 124 but keeps the other station's stock. A 5 here would mean
    // that it had written back an old copy of the row and undone the sale.
    EXPECT_EQ(s.getDecimal("STOACT").toString(), "4");
    EXPECT_EQ(logRows(), 2);  // the refused lock, and the skip summary
}

}  // namespace
}  // namespace korvex::shell::forms
