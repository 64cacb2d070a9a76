#pragma once
// `degrades`: the blue-to-white background of the forms. Opaque blue
// (0, 0, 255) at the form's top edge fading to white at its bottom edge over
// the whole height, behind every other control, following every resize.
// Drawn on each paint; no picture file is written.
#include <QWidget>

namespace korvex::forms {

// The background widget `ImgBackGround` that degrades() adds.
class GradientBackground : public QWidget {
    Q_OBJECT
  public:
    explicit GradientBackground(QWidget* form);

  protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
};

// Adds the background to `form` once (a second call does nothing) and
// returns it.
GradientBackground* degrades(QWidget* form);

}  // namespace korvex::forms
