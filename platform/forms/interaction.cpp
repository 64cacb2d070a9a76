/*
 * Holds the program-wide choice of who talks to the operator, and the fallbacks for the calls an
 * implementation may leave out. The short helpers all end in the one virtual message().
 */
#include "platform/forms/interaction.h"

#include "platform/forms/qt_interaction.h"
#include "platform/report/dataset.h"

namespace korvex::forms {

namespace {
// Not owned; whoever installs it must put another back before destroying it.
Interaction* installed = nullptr;
}

void Interaction::browseEditable(const QString& title, report::EditableDataset& rows) {
    browse(title, rows);
}

void Interaction::tell(const QString& text, const QString& title, Icon icon) {
    message({title, text, icon, Buttons::Ok, Answer::Ok});
}

bool Interaction::askYesNo(const QString& text, const QString& title, Answer defaultAnswer,
                           Icon icon) {
    // Any answer other than Yes counts as no.
    return message({title, text, icon, Buttons::YesNo, defaultAnswer}) == Answer::Yes;
}

namespace {

class NoProgress : public ProgressWindow {
  public:
    void update(const QString&, long, long) override {}
};

}  // namespace

std::unique_ptr<ProgressWindow> Interaction::progress(const QString&) {
    // A real object, not null, so callers can report progress without testing.
    return std::make_unique<NoProgress>();
}

void Interaction::timedMessage(const MessageBox& box, int) {
    message(box);
}

std::optional<QString> Interaction::inputText(const QString&, const QString&, const QString&) {
    // Looks to the caller like the operator cancelling.
    return std::nullopt;
}

std::optional<QString> Interaction::saveFile(const QString&, const QString&, const QString&) {
    return std::nullopt;
}

Interaction& interaction() {
    // While one is installed, the Qt interaction is not even created.
    if (installed) {
        return *installed;
    }
    // Never destroyed: its printer must outlive every form, up to exit.
    static QtInteraction* qt = new QtInteraction;
    return *qt;
}

Interaction* setInteraction(Interaction* ui) {
    // Null means the Qt one was in use; passing the result back restores the earlier state either
    // way.
    Interaction* before = installed;
    installed = ui;
    return before;
}

}  // namespace korvex::forms
