/*
 * Turns key presses and focus changes in the entry boxes into one "left" signal per leave, with
 * the key that caused it. Each box passes its events to its LeaveTracker, which asks the leave
 * check, remembers the key, tells the form and then moves the focus itself. The focus loss caused
 * by that move comes back to the same tracker, and a flag keeps it from being told twice. The date
 * box adds a step in front: the typed text must become a date before a leave key is passed on.
 */
#include "platform/forms/boxes.h"

#include <QDate>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QValidator>

namespace korvex::forms {

namespace {

// Changes the text instead of judging it: the line edit takes over the input as the validator
// rewrote it, and Acceptable means that no typing is refused.
class UpperValidator : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        input = input.toUpper();
        return Acceptable;
    }
};

// The next (or previous) widget of the window that takes the focus by Tab.
QWidget* neighbour(QWidget* from, bool back) {
    QWidget* w = from;
    // The focus chain is a ring, so coming back to the starting widget means that no other one
    // qualifies. Hidden, disabled and click-only widgets are passed over.
    for (;;) {
        w = back ? w->previousInFocusChain() : w->nextInFocusChain();
        if (!w || w == from) {
            return nullptr;
        }
        if (w->window() == from->window() && w->isVisibleTo(from->window()) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus)) {
            return w;
        }
    }
}

// Tab and Shift+Tab never reach keyPressEvent: QWidget::event moves the
// focus with them first. The boxes take them there, to tell the key.
bool isTabPress(QEvent* e) {
    // The type is tested first because the cast below is valid for key events alone.
    if (e->type() != QEvent::KeyPress) {
        return false;
    }
    int k = static_cast<QKeyEvent*>(e)->key();
    return k == Qt::Key_Tab || k == Qt::Key_Backtab;
}

}  // namespace

bool LeaveTracker::key(QWidget* box, int qtKey, Qt::KeyboardModifiers mods,
                       const std::function<void(LeaveKey)>& left) {
    LeaveKey k;
    switch (qtKey) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            k = LeaveKey::Enter;
            break;
        case Qt::Key_Tab:
            // Shift+Tab can arrive as Backtab or as Tab with the Shift modifier; both count as
            // BackTab.
            k = (mods & Qt::ShiftModifier) ? LeaveKey::BackTab : LeaveKey::Tab;
            break;
        case Qt::Key_Backtab:
            k = LeaveKey::BackTab;
            break;
        case Qt::Key_Up:
            k = LeaveKey::Up;
            break;
        case Qt::Key_Down:
            k = LeaveKey::Down;
            break;
        default:
            return false;
    }
    // On a refusal the key counts as handled, but last_ keeps its old value and the form is not
    // told.
    if (check_ && !check_(k)) {
        return true;  // stays in the box
    }
    // Stored before the form is told, so a handler that asks lastKey() gets the key of this leave.
    last_ = k;
    left(k);
    // The form's reaction may have closed the window or moved the focus.
    if (box->hasFocus()) {
        bool back = k == LeaveKey::BackTab || k == LeaveKey::Up;
        if (QWidget* to = neighbour(box, back)) {
            // setFocus delivers the focus-out event to this box before it returns. With the flag
            // up, focusOut ignores it; otherwise the form would get a second leave, as Other, and
            // last_ would lose the key.
            leavingByKey_ = true;
            to->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            leavingByKey_ = false;
        }
    }
    return true;
}

void LeaveTracker::focusOut(Qt::FocusReason reason, const std::function<void(LeaveKey)>& left) {
    if (leavingByKey_) {
        return;  // told already, with its key
    }
    // A message box or another window coming up is not leaving the box.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
        reason == Qt::MenuBarFocusReason) {
        return;
    }
    // The focus has already gone by now, so the leave check is not asked.
    last_ = LeaveKey::Other;
    left(LeaveKey::Other);
}

TextBox::TextBox(QWidget* parent) : QLineEdit(parent) {}

void TextBox::setUpperCase(bool on) {
    upper_ = on;
    if (on) {
        // Text already in the box is converted here. Switching off removes the validator and
        // leaves the capitals as they are.
        setText(text().toUpper());
        setValidator(new UpperValidator(this));
    } else {
        setValidator(nullptr);
    }
}

bool TextBox::event(QEvent* e) {
    if (isTabPress(e)) {
        keyPressEvent(static_cast<QKeyEvent*>(e));
        return true;
    }
    return QLineEdit::event(e);
}

void TextBox::keyPressEvent(QKeyEvent* e) {
    if (tracker_.key(this, e->key(), e->modifiers(), [this](LeaveKey k) { emit left(k); })) {
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void TextBox::focusOutEvent(QFocusEvent* e) {
    // The base class goes first, so its own focus handling is done before a handler of left can
    // change the box.
    QLineEdit::focusOutEvent(e);
    tracker_.focusOut(e->reason(), [this](LeaveKey k) { emit left(k); });
}

DateBox::DateBox(QWidget* parent) : QLineEdit(parent) {
    // In the mask a 0 allows a digit without requiring it, and blanks show as "_". This is what
    // lets the box stay empty.
    setInputMask(QStringLiteral("00/00/0000;_"));
    show({});
}

void DateBox::show(const report::Date& d) {
    QString t = QString::fromStdString(report::formatDisplayDate(d));
    setText(t.isEmpty() ? QString() : t);
}

bool DateBox::setDate(const report::Date& d) {
    if (!d.empty()) {
        const std::string& s = d.yyyymmdd;
        // Checks the date by a round trip: the formatted text must parse back to the same eight
        // digits. 20240231 would be shown as 31/02/2024, which is no date, so it is refused. The
        // empty date skips the check.
        auto parsed =
            s.size() == 8 ? report::parseDisplayDate(report::formatDisplayDate(d)) : std::nullopt;
        if (!parsed || parsed->yyyymmdd != s) {
            return false;
        }
    }
    // Compared before value_ is overwritten. The text is rewritten even for an equal date, but
    // dateChanged is sent only for a different one.
    bool changed = !(d == value_);
    value_ = d;
    show(d);
    if (changed) {
        emit dateChanged(value_);
    }
    return true;
}

void DateBox::setToday() {
    QDate t = QDate::currentDate();
    setDate(*report::makeDate(t.year(), t.month(), t.day()));
}

bool DateBox::commit() {
    // Read before show() replaces the text, so that refused can carry what was typed. displayText
    // includes the mask's blanks and slashes: an empty box gives "__/__/____".
    QString typed = displayText();
    auto d = report::parseDisplayDate(typed.toStdString());
    if (!d) {
        show(value_);
        emit refused(typed);
        return false;
    }
    setDate(*d);
    return true;
}

bool DateBox::event(QEvent* e) {
    if (isTabPress(e)) {
        keyPressEvent(static_cast<QKeyEvent*>(e));
        return true;
    }
    return QLineEdit::event(e);
}

void DateBox::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Up:
        case Qt::Key_Down:
            // A refused date keeps the operator in the box.
            if (!commit()) {
                return;
            }
            break;
        default:
            break;
    }
    if (tracker_.key(this, e->key(), e->modifiers(), [this](LeaveKey k) { emit left(k); })) {
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void DateBox::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    // Leaving by mouse takes the typed date too, while a half-typed one survives a switch of
    // window or a popup. After a leave by key this commit normally finds the same date and sends
    // no second dateChanged.
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason) {
        commit();
    }
    tracker_.focusOut(e->reason(), [this](LeaveKey k) { emit left(k); });
}

}  // namespace korvex::forms
