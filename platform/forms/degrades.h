#pragma once
// `degrades`: the blue-to-white background of the forms. Opaque blue
// (0, 0, 255) at the form's top edge fading to white at its bottom edge over
// the whole height, behind every other control, following every resize.
// Drawn on each paint; no picture file is written.
//
// The texts drawn straight over it (the form's own labels, check boxes and
// radio buttons) are written white or black, whichever stands out more from
// the gradient where the text sits, so that they read at a contrast of at
// least 4.5:1 (black over the blue top is 2.4:1). Set again when the form is
// shown or resized.
#include <QColor>
#include <QWidget>

namespace korvex::forms {

// The background widget `ImgBackGround` that degrades() adds.
class GradientBackground : public QWidget {
    Q_OBJECT
  public:
    explicit GradientBackground(QWidget* form);

    // The gradient's colour at `y` of a form `height` high.
    static QColor colourAt(int y, int height);
    // The contrast ratio of two colours (1 to 21), as the web's
    // accessibility guidelines reckon it.
    static double contrast(const QColor& a, const QColor& b);

  protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void recolourTexts();
};

// Adds the background to `form` once (a second call does nothing) and
// returns it.
GradientBackground* degrades(QWidget* form);

}  // namespace korvex::forms
