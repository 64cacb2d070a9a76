#include <gtest/gtest.h>

#include "platform/forms/scripted_interaction.h"

namespace korvex::forms {
namespace {

TEST(ScriptedInteraction, RecordsWhatAMessageBoxShowed) {
    ScriptedInteraction ui;
    ScopedInteraction installed(ui);
    // The script is still empty here: a plain message needs no queued reply and is only recorded.
    interaction().tell("NO EXISTEN DATOS PARA LISTAR", kMensajesDelSistema);
    ui.answer(Answer::No);
    EXPECT_FALSE(
        interaction().askYesNo("Confirma?", QStringLiteral("Preguntas del ZEP"), Answer::Yes));

    ASSERT_EQ(ui.shown().size(), 2u);
    const Shown& first = ui.shown()[0];
    EXPECT_EQ(first.kind, Shown::Kind::Message);
    EXPECT_EQ(first.title, "MENSAJES DEL SISTEMA");
    EXPECT_EQ(first.text, "NO EXISTEN DATOS PARA LISTAR");
    EXPECT_EQ(first.buttons, Buttons::Ok);
    const Shown& second = ui.shown()[1];
    EXPECT_EQ(second.buttons, Buttons::YesNo);
    EXPECT_EQ(second.defaultAnswer, Answer::Yes);
    EXPECT_EQ(second.icon, Icon::Question);
    EXPECT_TRUE(ui.scriptDone());
}

TEST(ScriptedInteraction, AQuestionTheScriptDidNotExpectFails) {
    ScriptedInteraction ui;
    EXPECT_THROW(ui.askYesNo("Borra?", kMensajeDelSistema, Answer::No), ScriptError);
    ui.pick(2);
    EXPECT_THROW(ui.askYesNo("Borra?", kMensajeDelSistema, Answer::No),
                 ScriptError);                                             // a pick is next
    // Valid picks for two entries are 0 and 1, so the queued 2 is refused rather than clamped.
    EXPECT_THROW(ui.pickList("Meses", {"ENE ", "FEB "}, 0), ScriptError);  // out of the list
    ui.answer(Answer::Retry);
    EXPECT_THROW(ui.askYesNo("Borra?", kMensajeDelSistema, Answer::No),
                 ScriptError);  // not a Yes/No button
}

TEST(ScriptedInteraction, AnswersPickListsFilesAndPrinterDialogsInOrder) {
    ScriptedInteraction ui;
    // Replies must be queued in the order of the calls below; std::nullopt plays the user leaving
    // the list or folder dialog without a choice.
    ui.pick(1)
        .pick(std::nullopt)
        .file(QStringLiteral("/tmp/x.txt"))
        .file(std::nullopt)
        .printerDialog(false);
    EXPECT_EQ(ui.pickList("Meses", {"ENE ", "FEB "}, 0), 1);
    EXPECT_EQ(ui.pickList("Meses", {"ENE ", "FEB "}, 0), std::nullopt);
    EXPECT_EQ(ui.openFile("Archivo", "/tmp", "*.txt"), QStringLiteral("/tmp/x.txt"));
    EXPECT_EQ(ui.chooseFolder("Carpeta", "/tmp"), std::nullopt);
    EXPECT_FALSE(ui.choosePrinter());
    EXPECT_EQ(ui.shown(Shown::Kind::PickList).front().entries, (QStringList{"ENE ", "FEB "}));
    EXPECT_TRUE(ui.scriptDone());
}

}  // namespace
}  // namespace korvex::forms
