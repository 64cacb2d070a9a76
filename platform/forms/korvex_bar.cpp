/*
 * Lays out two buttons at the right edge and routes each click to an action the form may have set.
 * The actions are looked up when the click comes, so a form can set or replace them after
 * construction.
 */
#include "platform/forms/korvex_bar.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "platform/forms/error_boundary.h"

namespace korvex::forms {

KorvexBar::KorvexBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("korvex"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    command2_ = new QPushButton(QStringLiteral("Procesar"), this);
    command2_->setObjectName(QStringLiteral("Command2"));
    command1_ = new QPushButton(QStringLiteral("Cerrar"), this);
    command1_->setObjectName(QStringLiteral("Command1"));
    for (QPushButton* b : {command2_, command1_}) {
        // An auto-default button inside a QDialog would take an Enter pressed in another field.
        b->setAutoDefault(false);
        b->setMinimumWidth(96);
    }
    layout->addStretch();
    layout->addWidget(command2_);
    layout->addWidget(command1_);
    connect(command1_, &QPushButton::clicked, this, &KorvexBar::run1);
    connect(command2_, &QPushButton::clicked, this, &KorvexBar::run2);
}

static std::string formName(const QWidget* w) {
    // window() gives the widget itself when it has no parent, so it is never null.
    QString n = w->window()->objectName();
    return (n.isEmpty() ? QStringLiteral("form") : n).toStdString();
}

void KorvexBar::run1() {
    if (action1_) {
        guarded(formName(this) + ".Command1", action1_);
    } else {
        window()->close();
    }
}

void KorvexBar::run2() {
    if (action2_) {
        guarded(formName(this) + ".Command2", action2_);
    }
}

}  // namespace korvex::forms
