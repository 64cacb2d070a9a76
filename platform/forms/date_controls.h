#pragma once
// The date-range box `fed_feh` (`Text1` from, `Text2` to) and the single-date
// box `fechasolo` (`Text1`). They hold no data of their own: forms preset
// them and copy their values into `fed` and `feh` when they run. An empty
// date is a valid value; the form decides what to do with it.
#include <QWidget>

#include "platform/forms/boxes.h"

namespace korvex::forms {

class fed_feh : public QWidget {
    Q_OBJECT
  public:
    explicit fed_feh(QWidget* parent = nullptr);
    DateBox* Text1() const { return text1_; }
    DateBox* Text2() const { return text2_; }

  private:
    DateBox* text1_;
    DateBox* text2_;
};

class fechasolo : public QWidget {
    Q_OBJECT
  public:
    explicit fechasolo(QWidget* parent = nullptr);
    DateBox* Text1() const { return text1_; }

  private:
    DateBox* text1_;
};

}  // namespace korvex::forms
