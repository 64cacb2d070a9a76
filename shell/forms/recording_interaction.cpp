/*
 * Each request to the operator is handed to record(), which opens the file, appends one entry and
 * closes it again, and the method then returns a fixed answer without waiting. The entries
 * therefore stand in the order of the calls, and those already written stay if the program ends
 * early. Grids and print previews are first flattened to plain text. A progress window is the
 * exception in timing: its entry is written when the window is destroyed, so it follows whatever
 * was recorded while it was open.
 */
#include "shell/forms/recording_interaction.h"

#include <QFile>
#include <functional>

#include "platform/report/dataset.h"
#include "platform/report/paginate.h"

namespace korvex::shell::forms {

using korvex::forms::Answer;

// Appending keeps the entries of earlier calls and earlier runs. If the file can't be opened the
// entry is dropped silently, and the caller still gets its answer. An empty title keeps its line,
// so the text begins on the third line: a wait message "X" gives "wait", a blank line, "X" and
// ".".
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

void RecordingInteraction::browse(const QString& title, const report::Dataset& rows) {
    // One line per row, the fields as the grid shows them, tab-separated. A
    // tab or line break inside a value becomes a blank, so that a row stays
    // one line and its fields stay apart.
    QString text;
    // Separators go before every row and field but the first, so the text has no trailing break.
    // Without rows it is empty.
    for (std::size_t row = 0; row < rows.rowCount(); ++row) {
        if (row > 0)
            text += '\n';
        for (std::size_t column = 0; column < rows.columns().size(); ++column) {
            if (column > 0)
                text += '\t';
            QString field = QString::fromStdString(rows.value(row, column).display());
            for (QChar& c : field)
                if (c == '\t' || c == '\n' || c == '\r')
                    c = ' ';
            text += field;
        }
    }
    record(QStringLiteral("browse"), title, text);
}

void RecordingInteraction::preview(const report::Document& doc) {
    // Each page's lines as printed; a form-feed line between two pages.
    QString text;
    // Two pages holding one line each, A and B, give "A\n\f\nB\n" here.
    for (std::size_t i = 0; i < doc.pages.size(); ++i) {
        if (i > 0)
            text += QStringLiteral("\f\n");
        for (const report::PrintLine& line : doc.pages[i].lines)
            text += QString::fromStdString(line.text) + '\n';
    }
    // record() puts its own line break before the closing dot, so the last one is dropped to avoid
    // a blank line.
    if (text.endsWith('\n'))
        text.chop(1);
    record(QStringLiteral("preview"), {}, text);
}

bool RecordingInteraction::print(const report::Document&, QString* error) {
    record(QStringLiteral("print"), {}, {});
    // The caller may pass null when it doesn't want the reason.
    if (error)
        *error = QStringLiteral("no printer in this mode");
    return false;
}

namespace {

// Records the first and last update only: a file of every step would be as
// long as the import.
class RecordedProgress : public korvex::forms::ProgressWindow {
  public:
    explicit RecordedProgress(std::function<void(const QString&)> record)
        : record_(std::move(record)) {}
    // The entry is written here, with the values of the latest update. A window that was never
    // updated leaves no entry.
    ~RecordedProgress() override {
        if (!last_.isEmpty())
            record_(last_);
    }
    // Only replaces the pending text and writes nothing. Step 50 of 200 gives the text, then
    // "50/200" on its own line.
    void update(const QString& text, long value, long maximum) override {
        last_ = text + QStringLiteral("\n") + QString::number(value) + QStringLiteral("/") +
                QString::number(maximum);
    }

  private:
    std::function<void(const QString&)> record_;
    QString last_;
};

}  // namespace

std::unique_ptr<korvex::forms::ProgressWindow> RecordingInteraction::progress(
    const QString& title) {
    // The title is captured by value because the window outlives this call. `this` is captured
    // too, so the window must be destroyed before the interaction.
    return std::make_unique<RecordedProgress>(
        [this, title](const QString& text) { record(QStringLiteral("progress"), title, text); });
}

// Recorded under the same kind as message(), and returns at once whatever the duration.
void RecordingInteraction::timedMessage(const korvex::forms::MessageBox& box, int) {
    record(QStringLiteral("message"), box.title, box.text);
}

std::optional<QString> RecordingInteraction::inputText(const QString& title, const QString& prompt,
                                                       const QString& preset) {
    record(QStringLiteral("input"), title, prompt);
    // Accepts the preset unchanged; the entry holds the prompt but not the preset.
    return preset;
}

std::optional<QString> RecordingInteraction::saveFile(const QString& caption, const QString&,
                                                      const QString&) {
    record(QStringLiteral("savefile"), caption, {});
    return std::nullopt;
}

}  // namespace korvex::shell::forms
