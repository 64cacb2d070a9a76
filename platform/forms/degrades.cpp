#include "platform/forms/degrades.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>

namespace korvex::forms {

GradientBackground::GradientBackground(QWidget* form) : QWidget(form) {
    setObjectName(QStringLiteral("ImgBackGround"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(form->rect());
    form->installEventFilter(this);
    lower();
    show();
}

void GradientBackground::paintEvent(QPaintEvent*) {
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
    }
    return false;
}

GradientBackground* degrades(QWidget* form) {
    if (auto* existing = form->findChild<GradientBackground*>(QStringLiteral("ImgBackGround"),
                                                              Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new GradientBackground(form);
}

}  // namespace korvex::forms
