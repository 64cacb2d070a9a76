/*
 * Plays the operator for a form under test. The script-building calls push typed replies onto one
 * queue; an interaction call records what it was shown and then, where it needs an answer, takes
 * the reply at the front through next(). Recording comes first, so that a question nobody scripted
 * is still found in shown_ after the ScriptError. All kinds of reply share the queue, so the
 * script has to follow the order in which the form asks.
 */
#include "platform/forms/scripted_interaction.h"

#include "platform/report/dataset.h"

namespace korvex::forms {

namespace {

// Gives neutral values to the fields a simple item does not use; callers set entries, rows,
// document or editable before the push. The braces are positional, so a field added to or moved in
// Shown has to be matched here and in the other brace lists below.
Shown item(Shown::Kind kind, const QString& title, const QString& text) {
    Shown s{kind, title, text, Icon::None, Buttons::Ok, Answer::Ok, {}, 0, {}, false};
    return s;
}

}  // namespace

ScriptedInteraction& ScriptedInteraction::answer(Answer a) {
    script_.push_back(a);
    return *this;
}

// An empty index is a list left without a choice. The range is checked in pickList(), since the
// entries are known only once the form asks.
ScriptedInteraction& ScriptedInteraction::pick(std::optional<int> index) {
    script_.push_back(Pick{index});
    return *this;
}

ScriptedInteraction& ScriptedInteraction::file(std::optional<QString> path) {
    script_.push_back(File{std::move(path)});
    return *this;
}

ScriptedInteraction& ScriptedInteraction::printerDialog(bool accepted) {
    script_.push_back(Dialog{accepted});
    return *this;
}

// Returns copies, which stay valid while the form goes on adding to shown_.
std::vector<Shown> ScriptedInteraction::shown(Shown::Kind kind) const {
    std::vector<Shown> out;
    for (const Shown& s : shown_) {
        if (s.kind == kind) {
            out.push_back(s);
        }
    }
    return out;
}

// Takes the front reply if it holds a T. Pick, File, Dialog and Text wrap their single value so
// that get_if can tell, say, a path from a typed text. A reply of the wrong kind throws before
// pop_front(), so it stays queued and scriptDone() remains false.
template <class T>
T ScriptedInteraction::next(const char* what) {
    if (script_.empty()) {
        throw ScriptError(std::string("the form asked for ") + what +
                          " and the script has no answer left");
    }
    const T* reply = std::get_if<T>(&script_.front());
    if (!reply) {
        throw ScriptError(std::string("the form asked for ") + what +
                          " where the script expected something else");
    }
    // Copied out first, because pop_front() destroys the element that reply points to.
    T out = *reply;
    script_.pop_front();
    return out;
}

Answer ScriptedInteraction::message(const MessageBox& box) {
    Shown s{Shown::Kind::Message, box.title, box.text, box.icon, box.buttons,
            box.defaultAnswer,    {},        0,        {},       false};
    shown_.push_back(s);
    // Returns before next(), so an OK-only box uses up no reply; an Answer::Ok scripted for it
    // would go to the next question instead.
    if (box.buttons == Buttons::Ok) {
        return Answer::Ok;
    }
    Answer a = next<Answer>("an answer to a message box");
    // Stays false for a button set without a case below, so that an answer to it throws. For
    // YesNo, a scripted Cancel throws too, as that box has no such button.
    bool fits = false;
    switch (box.buttons) {
        case Buttons::Ok:
            fits = a == Answer::Ok;
            break;
        case Buttons::YesNo:
            fits = a == Answer::Yes || a == Answer::No;
            break;
        case Buttons::OkCancel:
            fits = a == Answer::Ok || a == Answer::Cancel;
            break;
        case Buttons::RetryCancel:
            fits = a == Answer::Retry || a == Answer::Cancel;
            break;
        case Buttons::YesNoCancel:
            fits = a == Answer::Yes || a == Answer::No || a == Answer::Cancel;
            break;
    }
    if (!fits) {
        throw ScriptError("scripted answer is not one of the message box's buttons: " +
                          box.text.toStdString());
    }
    return a;
}

namespace {

// Holds a reference to the interaction's shown_, so the window must not outlive the
// ScriptedInteraction that made it.
class ScriptedProgress : public ProgressWindow {
  public:
    ScriptedProgress(std::vector<Shown>& shown, QString title)
        : shown_(shown), title_(std::move(title)) {}
    void update(const QString& text, long value, long maximum) override {
        Shown s{
            Shown::Kind::Progress, title_, text, Icon::None, Buttons::Ok, Answer::Ok, {}, 0, {}};
        // update(text, 3, 10) leaves the single entry "3/10".
        s.entries =
            QStringList{QString::number(value) + QStringLiteral("/") + QString::number(maximum)};
        shown_.push_back(s);
    }

  private:
    std::vector<Shown>& shown_;
    QString title_;
};

}  // namespace

// Nothing is recorded until the first update().
std::unique_ptr<ProgressWindow> ScriptedInteraction::progress(const QString& title) {
    return std::make_unique<ScriptedProgress>(shown_, title);
}

// The time is ignored and no reply is taken, whatever buttons the box has.
void ScriptedInteraction::timedMessage(const MessageBox& box, int) {
    shown_.push_back(Shown{Shown::Kind::Message,
                           box.title,
                           box.text,
                           box.icon,
                           box.buttons,
                           box.defaultAnswer,
                           {},
                           0,
                           {}});
}

ScriptedInteraction& ScriptedInteraction::text(std::optional<QString> typed) {
    script_.push_back(Text{std::move(typed)});
    return *this;
}

// The prompt is kept as text and the preset as the one entry. The preset is not an answer by
// itself: accepting it means scripting the same text.
std::optional<QString> ScriptedInteraction::inputText(const QString& title, const QString& prompt,
                                                      const QString& preset) {
    Shown s{Shown::Kind::Input, title, prompt, Icon::None, Buttons::Ok, Answer::Ok, {}, 0, {}};
    s.entries = QStringList{preset};
    shown_.push_back(s);
    return next<Text>("a typed text").typed;
}

// Draws on the same file() replies as the open and folder dialogs, so they are scripted in the
// order they appear. Folder and mask are not recorded.
std::optional<QString> ScriptedInteraction::saveFile(const QString& caption, const QString&,
                                                     const QString&) {
    shown_.push_back(
        Shown{Shown::Kind::SaveFile, caption, {}, Icon::None, Buttons::Ok, Answer::Ok, {}, 0, {}});
    return next<File>("a file name to create").path;
}

void ScriptedInteraction::waitMessage(const QString& text) {
    shown_.push_back(item(Shown::Kind::Wait, {}, text));
}

void ScriptedInteraction::notice(const QString& text, int) {
    shown_.push_back(item(Shown::Kind::Notice, {}, text));
}

std::optional<int> ScriptedInteraction::pickList(const QString& title, const QStringList& entries,
                                                 int) {
    Shown s = item(Shown::Kind::PickList, title, {});
    s.entries = entries;
    shown_.push_back(s);
    auto p = next<Pick>("a choice from a pick list").index;
    // With 3 entries, 0 to 2 pass and 3 throws. An empty choice skips the check and is the only
    // one an empty list accepts.
    if (p && (*p < 0 || *p >= entries.size())) {
        throw ScriptError("scripted pick is outside the list");
    }
    return p;
}

std::optional<QString> ScriptedInteraction::openFile(const QString& caption, const QString& folder,
                                                     const QString& mask) {
    shown_.push_back(item(Shown::Kind::OpenFile, caption, folder + QLatin1Char(' ') + mask));
    return next<File>("a file").path;
}

std::optional<QString> ScriptedInteraction::chooseFolder(const QString& caption,
                                                         const QString& start) {
    shown_.push_back(item(Shown::Kind::Folder, caption, start));
    return next<File>("a folder").path;
}

bool ScriptedInteraction::choosePrinter() {
    shown_.push_back(item(Shown::Kind::Printer, {}, {}));
    return next<Dialog>("a printer").accepted;
}

bool ScriptedInteraction::pageSetup() {
    shown_.push_back(item(Shown::Kind::PageSetup, {}, {}));
    return next<Dialog>("a page setup").accepted;
}

void ScriptedInteraction::browse(const QString& title, const report::Dataset& rows) {
    Shown s = item(Shown::Kind::Browse, title, {});
    s.rows = rows.rowCount();
    shown_.push_back(s);
}

// Leaves the rows untouched, so the form goes on as if the operator had edited nothing.
void ScriptedInteraction::browseEditable(const QString& title, report::EditableDataset& rows) {
    Shown s = item(Shown::Kind::Browse, title, {});
    s.rows = rows.rowCount();
    s.editable = true;
    shown_.push_back(s);
}

void ScriptedInteraction::preview(const report::Document& doc) {
    Shown s = item(Shown::Kind::Preview, QString::fromStdString(doc.name), {});
    s.document = doc;
    shown_.push_back(s);
}

// The document is recorded before failure is decided, so a failed print is a Print item too. The
// error from failPrinting() is not used up: later prints fail as well. A null `error` is allowed.
bool ScriptedInteraction::print(const report::Document& doc, QString* error) {
    Shown s = item(Shown::Kind::Print, QString::fromStdString(doc.name), {});
    s.document = doc;
    shown_.push_back(s);
    if (!printError_.isEmpty()) {
        if (error) {
            *error = printError_;
        }
        return false;
    }
    return true;
}

}  // namespace korvex::forms
