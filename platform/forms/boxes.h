#pragma once
// Entry boxes of the forms: a text box (maximum length, upper case, input
// mask) and a date box that can be empty. Both tell the form when the
// operator leaves them and by which key, since many screens act on leaving
// a box with Enter and not otherwise.
#include <QLineEdit>
#include <functional>

#include "platform/report/value.h"

namespace korvex::forms {

enum class LeaveKey {
    Enter,  // Enter or Return
    Tab,
    BackTab,  // Shift+Tab
    Up,
    Down,
    Other,  // a mouse click elsewhere, or the focus moved by the program
};

// What a box does with its keys: Enter, Tab, Shift+Tab and the up and down
// arrows leave it (Enter and Down to the next box, as the legacy screens
// do). A leave check, when set, runs first and can keep the operator in the
// box; leaving by the mouse is told but cannot be refused.
class LeaveTracker {
  public:
    using Check = std::function<bool(LeaveKey)>;
    void setCheck(Check c) { check_ = std::move(c); }
    // The key of the last leave, as the legacy LASTKEY() gave it.
    LeaveKey lastKey() const { return last_; }

    // Called by the box; return true when the event was handled.
    bool key(QWidget* box, int qtKey, Qt::KeyboardModifiers mods,
             const std::function<void(LeaveKey)>& left);
    void focusOut(Qt::FocusReason reason, const std::function<void(LeaveKey)>& left);

  private:
    Check check_;
    LeaveKey last_ = LeaveKey::Other;
    bool leavingByKey_ = false;
};

class TextBox : public QLineEdit {
    Q_OBJECT
  public:
    explicit TextBox(QWidget* parent = nullptr);
    // Typed letters become capitals (the legacy "!" format).
    void setUpperCase(bool on);
    bool upperCase() const { return upper_; }
    void setLeaveCheck(LeaveTracker::Check c) { tracker_.setCheck(std::move(c)); }
    LeaveKey lastKey() const { return tracker_.lastKey(); }

  signals:
    void left(korvex::forms::LeaveKey key);

  protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

  private:
    LeaveTracker tracker_;
    bool upper_ = false;
};

// A date typed as dd/mm/yyyy, four-digit year; an empty box is the empty
// date. An impossible date (31/02/2024) is refused: the box goes back to the
// date it held and tells `refused`.
class DateBox : public QLineEdit {
    Q_OBJECT
  public:
    explicit DateBox(QWidget* parent = nullptr);

    report::Date date() const { return value_; }
    bool isEmptyDate() const { return value_.empty(); }
    // False, and nothing changes, for a date that does not exist.
    bool setDate(const report::Date& d);
    void setToday();
    void clearDate() { setDate({}); }
    void setLeaveCheck(LeaveTracker::Check c) { tracker_.setCheck(std::move(c)); }
    LeaveKey lastKey() const { return tracker_.lastKey(); }
    // Takes what is typed; false (and the box restored) when it is refused.
    bool commit();

  signals:
    void dateChanged(const korvex::report::Date& d);
    void refused(const QString& typed);
    void left(korvex::forms::LeaveKey key);

  protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

  private:
    void show(const report::Date& d);
    LeaveTracker tracker_;
    report::Date value_;
};

}  // namespace korvex::forms
