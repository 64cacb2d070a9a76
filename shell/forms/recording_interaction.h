#pragma once
// An interaction that shows nothing: it writes what it would have shown to
// a file and answers as the operator pressing Enter would (the default
// button; no choice in pick lists and dialogs). Only for tests that start
// the real program: `korvex` installs it when KORVEX_INTERACTION_RECORD
// names a file.
#include <QString>

#include "platform/forms/interaction.h"

namespace korvex::shell::forms {

inline constexpr const char* kRecordInteractionVariable = "KORVEX_INTERACTION_RECORD";

class RecordingInteraction : public korvex::forms::Interaction {
  public:
    explicit RecordingInteraction(QString file) : file_(std::move(file)) {}

    korvex::forms::Answer message(const korvex::forms::MessageBox& box) override;
    void waitMessage(const QString& text) override;
    void notice(const QString& text, int milliseconds) override;
    std::optional<int> pickList(const QString& title, const QStringList& entries,
                                int current) override;
    std::optional<QString> openFile(const QString& caption, const QString& folder,
                                    const QString& mask) override;
    std::optional<QString> chooseFolder(const QString& caption, const QString& start) override;
    bool choosePrinter() override;
    bool pageSetup() override;
    void browse(const QString& title, const report::Dataset& rows) override;
    void preview(const report::Document& doc) override;
    bool print(const report::Document& doc, QString* error) override;
    std::unique_ptr<korvex::forms::ProgressWindow> progress(const QString& title) override;
    void timedMessage(const korvex::forms::MessageBox& box, int milliseconds) override;
    std::optional<QString> inputText(const QString& title, const QString& prompt,
                                     const QString& preset) override;
    std::optional<QString> saveFile(const QString& caption, const QString& folder,
                                    const QString& mask) override;

  private:
    // One entry: "<kind>\n<title>\n<text>\n.\n"; the text keeps its lines.
    // A browse window's text is its rows, one line each, the fields as shown
    // and tab-separated; a preview's is its pages' lines.
    void record(const QString& kind, const QString& title, const QString& text);
    QString file_;
};

}  // namespace korvex::shell::forms
