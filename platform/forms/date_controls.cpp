/*
 * Builds the two date panels from labelled date boxes laid out in one row; both get their boxes
 * from the same helper, which names each so it can be found by object name.
 */
#include "platform/forms/date_controls.h"

#include <QHBoxLayout>
#include <QLabel>

namespace korvex::forms {

namespace {

// Label and box belong to `parent`; the returned pointer is for access only and must not be
// deleted.
DateBox* addDate(QWidget* parent, QHBoxLayout* layout, const QString& label, const QString& name) {
    auto* box = new DateBox(parent);
    box->setObjectName(name);
    // Room for one digit more than a dd/mm/yyyy date, plus a fixed margin in pixels.
    box->setFixedWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 12);
    auto* l = new QLabel(label, parent);
    l->setBuddy(box);
    layout->addWidget(l);
    layout->addWidget(box);
    return box;
}

}  // namespace

fed_feh::fed_feh(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("fed_feh"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    text1_ = addDate(this, layout, QStringLiteral("Desde Fecha"), QStringLiteral("Text1"));
    text2_ = addDate(this, layout, QStringLiteral("Hasta Fecha"), QStringLiteral("Text2"));
    // Takes up the spare width, keeping the boxes together at the left.
    layout->addStretch();
}

fechasolo::fechasolo(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("fechasolo"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    text1_ = addDate(this, layout, QStringLiteral("Fecha"), QStringLiteral("Text1"));
    layout->addStretch();
}

}  // namespace korvex::forms
