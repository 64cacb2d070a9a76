#pragma once
// The button bar `korvex` of the listing and task forms. The class cannot
// carry the bar's own name, which is the name of the program's namespace;
// its object name is "korvex".
//
// `Command1` closes the form that holds the bar unless the form supplies
// its own action; `Command2` runs the action the form supplies (the listing,
// check or report the form exists for) and does nothing without one. Both
// start enabled; forms switch `Command2` through its enabled state.
#include <QWidget>
#include <functional>

class QPushButton;

namespace korvex::forms {

class KorvexBar : public QWidget {
    Q_OBJECT
  public:
    explicit KorvexBar(QWidget* parent = nullptr);

    QPushButton* Command1() const { return command1_; }
    QPushButton* Command2() const { return command2_; }

    // Replaces the plain close; the action closes the form itself when it
    // should.
    void setCommand1Action(std::function<void()> action) { action1_ = std::move(action); }
    void setCommand2Action(std::function<void()> action) { action2_ = std::move(action); }

  private:
    void run1();
    void run2();
    QPushButton* command1_;
    QPushButton* command2_;
    std::function<void()> action1_;
    std::function<void()> action2_;
};

}  // namespace korvex::forms
