/*
 * Paints a vertical gradient behind a form's controls and keeps the texts over it readable. The
 * widget is a child of the form and watches its events: a resize refits it, and a resize or a
 * first showing recolours the texts. The colour behind a text is computed, not read from the
 * screen, so the painted gradient and the formula must change together.
 */
#include "platform/forms/degrades.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QRadioButton>
#include <algorithm>
#include <cmath>

namespace korvex::forms {

GradientBackground::GradientBackground(QWidget* form) : QWidget(form) {
    setObjectName(QStringLiteral("ImgBackGround"));
    // Clicks fall through to the form beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Qt no longer erases the area first, so paintEvent() must fill the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(form->rect());
    form->installEventFilter(this);
    lower();
    show();
}

void GradientBackground::paintEvent(QPaintEvent*) {
    // The stops below and colourAt() are one gradient.
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0, 0, 255));
    g.setColorAt(1, QColor(255, 255, 255));
    p.fillRect(rect(), g);
}

bool GradientBackground::eventFilter(QObject* watched, QEvent* e) {
    if (watched == parent() && e->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        lower();
        recolourTexts();
    } else if (watched == parent() && e->type() == QEvent::Show) {
        // Controls added after the background was made are coloured here, once the form appears.
        recolourTexts();
    }
    // The form still has to handle these events itself.
    return false;
}

QColor GradientBackground::colourAt(int y, int height) {
    // At y 50 of 200, t is 0.25 and c rounds 63.75 to 64, giving (64, 64, 255). A form without
    // height counts as its top edge.
    const double t = height <= 0 ? 0.0 : std::clamp(static_cast<double>(y) / height, 0.0, 1.0);
    const int c = static_cast<int>(std::lround(255 * t));
    return QColor(c, c, 255);
}

namespace {

double luminance(const QColor& c) {
    auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

}  // namespace

double GradientBackground::contrast(const QColor& a, const QColor& b) {
    double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so argument order does not matter. White on pure blue gives
    // 1.05 / 0.1222, about 8.6.
    if (la < lb)
        std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}

void GradientBackground::recolourTexts() {
    QWidget* form = parentWidget();
    const int h = form->height();
    for (QWidget* w : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Separate windows that merely have the form as parent do not lie over the gradient.
        if (w == this || w->isWindow() ||
            !(qobject_cast<QLabel*>(w) || qobject_cast<QCheckBox*>(w) ||
              qobject_cast<QRadioButton*>(w)))
            continue;
        // A label that paints its own background keeps its colours.
        if (w->autoFillBackground())
            continue;
        // Judged at the control's middle, one colour for the whole text.
        const QColor behind = colourAt(w->y() + w->height() / 2, h);
        const QColor white(255, 255, 255), black(0, 0, 0);
        const QColor text = contrast(white, behind) > contrast(black, behind) ? white : black;
        QPalette p = w->palette();
        if (p.color(QPalette::WindowText) == text)
            continue;
        // The text only: a check box's tick is drawn in its own colours.
        p.setColor(QPalette::WindowText, text);
        w->setPalette(p);
    }
}

GradientBackground* degrades(QWidget* form) {
    // Direct children only, so a background inside a nested form is not mistaken for this one's.
    if (auto* existing = form->findChild<GradientBackground*>(QStringLiteral("ImgBackGround"),
                                                              Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new GradientBackground(form);
}

}  // namespace korvex::forms
