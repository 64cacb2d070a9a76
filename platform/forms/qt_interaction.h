/*
 * Declares the Interaction that shows real windows, as opposed to leaving the answers to another
 * implementation of the interface. Callers hold it as an Interaction and get plain answers or
 * optionals back, so they need no Qt dialog types. Its only state is the printer, which the four
 * printing calls share.
 */
#pragma once
// The interaction the programs use: Qt dialogs, modal over the active window.
#include <memory>

#include "platform/forms/interaction.h"

// A forward declaration suffices here and keeps the Qt print headers out of the files that include
// this one.
class QPrinter;

namespace korvex::forms {

class QtInteraction : public Interaction {
  public:
    QtInteraction();
    // Defined in the .cpp, where QPrinter is complete: unique_ptr needs the full type to delete
    // it.
    ~QtInteraction() override;

    Answer message(const MessageBox& box) override;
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
    void browseEditable(const QString& title, report::EditableDataset& rows) override;
    void preview(const report::Document& doc) override;
    bool print(const report::Document& doc, QString* error) override;
    std::unique_ptr<ProgressWindow> progress(const QString& title) override;
    void timedMessage(const MessageBox& box, int milliseconds) override;
    std::optional<QString> inputText(const QString& title, const QString& prompt,
                                     const QString& preset) override;
    std::optional<QString> saveFile(const QString& caption, const QString& folder,
                                    const QString& mask) override;

    // The report's printer, as the last choice and page setup left it.
    QPrinter& printer();

  private:
    // Null until printer() is first called.
    std::unique_ptr<QPrinter> printer_;
};

}  // namespace korvex::forms
