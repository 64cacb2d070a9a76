#pragma once
// An interaction for tests: answers from a script, in order, and records
// everything that was shown. An OK-only message, a wait message, a notice, a
// browse window and a preview need no answer; a question, a pick list, a
// file or folder dialog and the printer dialogs each take the next one. A
// missing or mismatched answer throws ScriptError, so that a form asking
// something the test did not expect fails the test.
#include <deque>
#include <stdexcept>
#include <variant>
#include <vector>

#include "platform/forms/interaction.h"
#include "platform/report/paginate.h"

namespace korvex::forms {

class ScriptError : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

struct Shown {
    enum class Kind {
        Message,
        Wait,
        Notice,
        PickList,
        OpenFile,
        Folder,
        Printer,
        PageSetup,
        Browse,
        Preview,
        Print,
        Progress,  // one per update: text, and "value/maximum" in entries
        Input,
        SaveFile,
    };
    Kind kind;
    QString title;
    QString text;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    Answer defaultAnswer = Answer::Ok;
    QStringList entries;        // pick list
    std::size_t rows = 0;       // browse
    report::Document document;  // preview, print
    bool editable = false;      // browse: browseEditable
};

class ScriptedInteraction : public Interaction {
  public:
    // Script, in the order the form will ask.
    ScriptedInteraction& answer(Answer a);
    ScriptedInteraction& pick(std::optional<int> index);
    ScriptedInteraction& file(std::optional<QString> path);   // open-file and folder dialogs
    ScriptedInteraction& printerDialog(bool accepted);        // printer choice and page setup
    ScriptedInteraction& text(std::optional<QString> typed);  // a text input (nullopt: Esc)
    // Makes print() fail with this error.
    void failPrinting(QString error) { printError_ = std::move(error); }

    const std::vector<Shown>& shown() const { return shown_; }
    // The shown items of one kind.
    std::vector<Shown> shown(Shown::Kind kind) const;
    bool scriptDone() const { return script_.empty(); }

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
    // Shown as a Message; needs no answer.
    void timedMessage(const MessageBox& box, int milliseconds) override;
    std::optional<QString> inputText(const QString& title, const QString& prompt,
                                     const QString& preset) override;
    // Takes a file() answer.
    std::optional<QString> saveFile(const QString& caption, const QString& folder,
                                    const QString& mask) override;

  private:
    struct Pick {
        std::optional<int> index;
    };
    struct File {
        std::optional<QString> path;
    };
    struct Dialog {
        bool accepted;
    };
    struct Text {
        std::optional<QString> typed;
    };
    using Reply = std::variant<Answer, Pick, File, Dialog, Text>;
    template <class T>
    T next(const char* what);

    std::deque<Reply> script_;
    std::vector<Shown> shown_;
    QString printError_;
};

// Installs an interaction for the life of the object and puts back the one
// before.
class ScopedInteraction {
  public:
    explicit ScopedInteraction(Interaction& ui) : before_(setInteraction(&ui)) {}
    ~ScopedInteraction() { setInteraction(before_); }
    ScopedInteraction(const ScopedInteraction&) = delete;
    ScopedInteraction& operator=(const ScopedInteraction&) = delete;

  private:
    Interaction* before_;
};

}  // namespace korvex::forms
