#pragma once
// Everything a form asks or tells the operator goes through here: message
// boxes, questions, wait messages, notices, pick lists, file and folder
// dialogs, printer choice and page setup, the browse window and the report
// preview. No form calls QMessageBox or a dialog itself, so that a form runs
// in a test with a ScriptedInteraction answering for the operator.
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "platform/forms/titles.h"

namespace korvex::report {
class Dataset;
class EditableDataset;
struct Document;
}  // namespace korvex::report

namespace korvex::forms {

// The system's message titles are in titles.h.

enum class Icon { None, Information, Warning, Critical, Question };
// YesNoCancel: Esc is Cancel, apart from No.
enum class Buttons { Ok, YesNo, OkCancel, RetryCancel, YesNoCancel };
enum class Answer { Ok, Yes, No, Cancel, Retry };

struct MessageBox {
    QString title;
    QString text;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    Answer defaultAnswer = Answer::Ok;  // the button Enter presses
};

// A window over slow work in the event-loop thread (an import): it shows
// the title, a text and how far the work is, has no cancel button, keeps the
// program painted, and goes when the object is destroyed.
class ProgressWindow {
  public:
    virtual ~ProgressWindow() = default;
    // `value` of `maximum`; a maximum of 0 shows work without a known end.
    virtual void update(const QString& text, long value, long maximum) = 0;
};

class Interaction {
  public:
    virtual ~Interaction() = default;

    // A modal message box; returns the button pressed (Esc gives the No or
    // Cancel button where there is one).
    virtual Answer message(const MessageBox& box) = 0;
    // A message that stays until a key or a mouse button is pressed.
    virtual void waitMessage(const QString& text) = 0;
    // A notice that goes by itself after `milliseconds`; the caller goes on.
    virtual void notice(const QString& text, int milliseconds) = 0;
    // A pop-up list, one line per entry: Enter picks (the entry's index), Esc
    // leaves without a choice.
    virtual std::optional<int> pickList(const QString& title, const QStringList& entries,
                                        int current = 0) = 0;
    // `mask` as "*.txt" or "*.txt *.TXT"; nullopt when the operator cancels.
    virtual std::optional<QString> openFile(const QString& caption, const QString& folder,
                                            const QString& mask) = 0;
    virtual std::optional<QString> chooseFolder(const QString& caption, const QString& start) = 0;
    // The printer choice and page-setup dialogs of the report writer; they
    // set up the printer that print() and preview() use. False: cancelled.
    virtual bool choosePrinter() = 0;
    virtual bool pageSetup() = 0;
    // A read-only window over the rows; returns when the operator closes it.
    virtual void browse(const QString& title, const report::Dataset& rows) = 0;
    // The same window with every cell editable, each accepted value written
    // into `rows` at once. By default the read-only window.
    virtual void browseEditable(const QString& title, report::EditableDataset& rows);
    // The print preview of a paginated report; returns when it is closed.
    virtual void preview(const report::Document& doc) = 0;
    // Prints to the chosen printer; false with `error` when printing failed.
    virtual bool print(const report::Document& doc, QString* error) = 0;

    // The calls below have a plain default, so that an interaction written
    // before them still builds; every interaction of the system overrides
    // them.
    // A progress window (the default shows nothing).
    virtual std::unique_ptr<ProgressWindow> progress(const QString& title);
    // A message box that closes by itself after `milliseconds` if no button
    // is pressed first (the default: message(box)).
    virtual void timedMessage(const MessageBox& box, int milliseconds);
    // A one-line text input preset to `preset`; nullopt when cancelled.
    virtual std::optional<QString> inputText(const QString& title, const QString& prompt,
                                             const QString& preset);
    // The name of a file to create; nullopt when cancelled.
    virtual std::optional<QString> saveFile(const QString& caption, const QString& folder,
                                            const QString& mask);

    // An OK-only message box.
    void tell(const QString& text, const QString& title = kMensajeDelSistema,
              Icon icon = Icon::None);
    // Yes and No, with the default the form names; true for Yes.
    bool askYesNo(const QString& text, const QString& title, Answer defaultAnswer,
                  Icon icon = Icon::Question);
};

// The program-wide interaction: the one installed last, or the Qt one.
Interaction& interaction();
// Installs `ui` (not owned) as the program-wide interaction; nullptr puts
// back the Qt one. Returns the one that was installed.
Interaction* setInteraction(Interaction* ui);

}  // namespace korvex::forms
