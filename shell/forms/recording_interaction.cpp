#include "shell/forms/recording_interaction.h"

#include <QFile>

namespace korvex::shell::forms {

using korvex::forms::Answer;

void RecordingInteraction::record(const QString& kind, const QString& title, const QString& text) {
    QFile f(file_);
    if (!f.open(QIODevice::Append | QIODevice::Text))
        return;
    f.write((kind + '\n' + title + '\n' + text + QStringLiteral("\n.\n")).toUtf8());
}

Answer RecordingInteraction::message(const korvex::forms::MessageBox& box) {
    record(QStringLiteral("message"), box.title, box.text);
    return box.defaultAnswer;
}

void RecordingInteraction::waitMessage(const QString& text) {
    record(QStringLiteral("wait"), {}, text);
}

void RecordingInteraction::notice(const QString& text, int) {
    record(QStringLiteral("notice"), {}, text);
}

std::optional<int> RecordingInteraction::pickList(const QString& title, const QStringList&, int) {
    record(QStringLiteral("picklist"), title, {});
    return std::nullopt;
}

std::optional<QString> RecordingInteraction::openFile(const QString& caption, const QString&,
                                                      const QString&) {
    record(QStringLiteral("openfile"), caption, {});
    return std::nullopt;
}

std::optional<QString> RecordingInteraction::chooseFolder(const QString& caption, const QString&) {
    record(QStringLiteral("folder"), caption, {});
    return std::nullopt;
}

bool RecordingInteraction::choosePrinter() {
    record(QStringLiteral("printer"), {}, {});
    return false;
}

bool RecordingInteraction::pageSetup() {
    record(QStringLiteral("pagesetup"), {}, {});
    return false;
}

void RecordingInteraction::browse(const QString& title, const report::Dataset&) {
    record(QStringLiteral("browse"), title, {});
}

void RecordingInteraction::preview(const report::Document&) {
    record(QStringLiteral("preview"), {}, {});
}

bool RecordingInteraction::print(const report::Document&, QString* error) {
    record(QStringLiteral("print"), {}, {});
    if (error)
        *error = QStringLiteral("no printer in this mode");
    return false;
}

}  // namespace korvex::shell::forms
