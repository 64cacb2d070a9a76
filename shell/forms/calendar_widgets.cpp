#include "shell/forms/calendar_widgets.h"

#include <QApplication>
#include <QCursor>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>
#include <cstdio>

#include "platform/forms/interaction.h"
#include "platform/forms/public_variables.h"
#include "platform/os/clock.h"

namespace korvex::shell::forms {

namespace cal = korvex::shell::calendar;

namespace {

QColor colour(cal::Rgb c) {
    return QColor(c.r, c.g, c.b);
}

QRect qrect(const cal::Rect& r) {
    return QRect(r.x, r.y, r.width, r.height);
}

// The platform's sans-serif at 8 points, where the old screens had Tahoma 8;
// drawn without smoothing, so that a day shows in exactly its colour (red,
// grey, black) as it did.
QFont smallFont(bool bold = false) {
    QFont f(QStringLiteral("Sans Serif"));
    f.setStyleHint(QFont::SansSerif, QFont::NoAntialias);
    f.setPointSize(8);
    f.setBold(bold);
    return f;
}

QString monthName(int month) {
    return QLocale(QLocale::English).standaloneMonthName(month);
}

}  // namespace

cal::Date calendarToday() {
    const os::DateTime now = os::clock().now();
    return cal::Date{now.year, now.month, now.day};
}

// ---------------------------------------------------------------- SymCldCont

SymCldCont::SymCldCont(QWidget* parent, std::optional<cal::MonthYear> shown) : QWidget(parent) {
    const cal::Date now = calendarToday();
    month_ = shown ? shown->month : now.month;
    year_ = shown ? shown->year : now.year;
    selection_ = cal::Range{now, now};
    setMinimumSize(cal::kBlockWidth, cal::kBlockHeight);
    resize(cal::kBlockWidth, cal::kBlockHeight);
    setMouseTracking(true);
    setAutoFillBackground(false);

    monthList_ = new QListWidget(this);
    for (int m = 1; m <= 12; ++m)
        monthList_->addItem(monthName(m));
    monthList_->setGeometry(12, cal::kHeaderHeight, cal::kBlockWidth - 63, 12 * 14 + 4);
    yearList_ = new QListWidget(this);
    yearList_->setGeometry(cal::kBlockWidth - 12 - 40, cal::kHeaderHeight, 40, 7 * 14 + 4);
    for (int y : cal::yearList(now.year))
        yearList_->addItem(QString::number(y));
    for (QListWidget* l : {monthList_, yearList_}) {
        l->setFont(smallFont());
        l->hide();
        l->setEnabled(false);
        // A list that loses the focus (to another control, or with the
        // form) folds up again.
        l->installEventFilter(this);
    }
    connect(monthList_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { chooseMonth(monthList_->row(item) + 1); });
    connect(yearList_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { chooseYear(item->text().toInt()); });
}

void SymCldCont::setShown(cal::MonthYear m) {
    month_ = m.month;
    year_ = m.year;
    update();
}

void SymCldCont::setSelection(std::optional<cal::Range> r) {
    selection_ = r;
    update();
}

void SymCldCont::setHeaderEnabled(bool on) {
    headerEnabled_ = on;
}

cal::MonthGrid SymCldCont::grid() const {
    return cal::monthGrid(year_, month_, calendarToday(), selection_, role);
}

cal::Rect SymCldCont::monthTitleRect() {
    return {12, 0, cal::kBlockWidth - 63, cal::kHeaderHeight};
}
cal::Rect SymCldCont::yearTitleRect() const {
    return {cal::kBlockWidth - 12 - 40, 0, 40, cal::kHeaderHeight};
}
cal::Rect SymCldCont::leftArrowRect() {
    return {0, 0, cal::kArrowWidth, cal::kHeaderHeight};
}
cal::Rect SymCldCont::rightArrowRect() const {
    return {cal::kBlockWidth - cal::kArrowWidth, 0, cal::kArrowWidth, cal::kHeaderHeight};
}

void SymCldCont::dropDown(QListWidget* list, int current) {
    hideLists();
    list->setEnabled(true);
    list->show();
    list->raise();
    if (current >= 0 && current < list->count())
        list->setCurrentRow(current);
    list->setFocus();
}

bool SymCldCont::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && (watched == monthList_ || watched == yearList_))
        hideLists();
    return QWidget::eventFilter(watched, event);
}

void SymCldCont::hideLists() {
    for (QListWidget* l : {monthList_, yearList_}) {
        l->hide();
        l->setEnabled(false);
    }
}

void SymCldCont::step(int delta) {
    hideLists();
    const cal::MonthYear to = cal::stepMonth(shown(), delta);
    if (selection_)
        selection_ = cal::shiftMonths(*selection_, delta);
    setShown(to);
    emit interactiveChange();
}

void SymCldCont::chooseMonth(int month) {
    const int delta = month - month_;
    if (selection_)
        selection_ = cal::shiftMonths(*selection_, delta);
    month_ = month;
    hideLists();
    update();
    emit interactiveChange();
}

void SymCldCont::chooseYear(int year) {
    if (selection_)
        selection_ = cal::toYear(*selection_, year);
    year_ = year;
    hideLists();
    update();
    emit interactiveChange();
}

void SymCldCont::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(QRect(0, 0, cal::kBlockWidth, cal::kBlockHeight), Qt::white);
    const QColor header = colour(cal::kHeader);
    p.fillRect(QRect(0, 0, cal::kBlockWidth, cal::kHeaderHeight), header);
    p.setFont(smallFont(true));
    p.setPen(Qt::black);
    p.drawText(qrect(monthTitleRect()), Qt::AlignCenter, monthName(month_));
    p.drawText(qrect(yearTitleRect()), Qt::AlignCenter, QString::number(year_));
    // The arrows, drawn as triangles.
    p.setBrush(Qt::black);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath left, right;
    left.moveTo(3, 7);
    left.lineTo(9, 3);
    left.lineTo(9, 11);
    left.closeSubpath();
    right.moveTo(cal::kBlockWidth - 3, 7);
    right.lineTo(cal::kBlockWidth - 9, 3);
    right.lineTo(cal::kBlockWidth - 9, 11);
    right.closeSubpath();
    p.fillPath(left, Qt::black);
    p.fillPath(right, Qt::black);
    p.setRenderHint(QPainter::Antialiasing, false);
    // The day initials, the Sunday one red.
    p.setFont(smallFont());
    for (int i = 0; i < 7; ++i) {
        p.setPen(i == 0 ? colour(cal::kHolidayText) : Qt::black);
        p.drawText(
            QRect(i * cal::kCellWidth, cal::kHeaderHeight, cal::kCellWidth - 2, cal::kHeaderHeight),
            Qt::AlignRight | Qt::AlignVCenter, QString(QChar(cal::kDayInitials[i])));
    }
    p.setPen(colour(cal::kSeparator));
    p.drawLine(0, cal::kSeparatorY, cal::kBlockWidth - 1, cal::kSeparatorY);
    const cal::MonthGrid g = grid();
    for (int i = 0; i < 42; ++i) {
        const cal::Cell& c = g.cells[static_cast<std::size_t>(i)];
        if (!c.visible)
            continue;
        p.fillRect(qrect(c.rect), colour(c.background));
        p.setFont(smallFont(c.bold));
        p.setPen(colour(c.textColour));
        p.drawText(qrect(c.rect), Qt::AlignRight | Qt::AlignVCenter,
                   QString::fromStdString(c.text));
        if (i == hovered_) {
            p.setPen(Qt::gray);
            p.setBrush(Qt::NoBrush);
            p.drawRect(qrect(c.rect).adjusted(0, 0, -1, -1));
        }
    }
}

void SymCldCont::mousePressEvent(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    if (at.y() < cal::kHeaderHeight) {
        if (!headerEnabled_)
            return;
        if (leftArrowRect().contains(at.x(), at.y()))
            step(-1);
        else if (rightArrowRect().contains(at.x(), at.y()))
            step(1);
        else if (monthTitleRect().contains(at.x(), at.y()))
            dropDown(monthList_, month_ - 1);
        else if (yearTitleRect().contains(at.x(), at.y()))
            dropDown(yearList_, year_ - yearList_->item(0)->text().toInt());
        return;
    }
    hideLists();
    if (index != 0)
        return;  // the tiled calendar selects, through its event filter
    if (at.y() < cal::kCellsTop)
        return;
    const cal::MonthGrid g = grid();
    const cal::Date d =
        g.cells[static_cast<std::size_t>(cal::cellAt(at.x(), at.y(), g.lastline))].date;
    dragStart_ = d;
    setSelection(cal::Range{d, d});
}

void SymCldCont::mouseMoveEvent(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    const cal::MonthGrid g = grid();
    int cell = -1;
    if (at.y() >= cal::kCellsTop && at.x() >= 0 && at.x() < 7 * cal::kCellWidth) {
        cell = cal::cellAt(at.x(), at.y(), g.lastline);
        if (!g.cells[static_cast<std::size_t>(cell)].visible)
            cell = -1;
    }
    if (cell != hovered_) {
        hovered_ = cell;
        update();
    }
    if (index == 0 && dragStart_ && multiselect && (e->buttons() & Qt::LeftButton) && cell >= 0)
        setSelection(cal::between(*dragStart_, g.cells[static_cast<std::size_t>(cell)].date));
}

void SymCldCont::mouseReleaseEvent(QMouseEvent*) {
    if (index != 0 || !dragStart_)
        return;
    dragStart_.reset();
    if (selection_)
        setShown(cal::monthAfterSelection(shown(), *selection_));
    emit interactiveChange();
}

void SymCldCont::leaveEvent(QEvent*) {
    if (hovered_ != -1) {
        hovered_ = -1;
        update();
    }
}

// ---------------------------------------------------------------- SymCldMulti

SymCldMulti::SymCldMulti(QWidget* parent) : QWidget(parent) {
    const cal::Date now = calendarToday();
    selected_ = last_ = cal::Range{now, now};
    setMinimumSize(cal::kBlockWidth, cal::kBlockHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    auto* first = new SymCldCont(this);
    first->index = 1;
    calendars_.push_back(first);
    first->installEventFilter(this);
    connect(first, &SymCldCont::interactiveChange, this, &SymCldMulti::Redraw);
    layoutBlocks();
}

void SymCldMulti::mousePressEvent(QMouseEvent*) {
    // A click on the form beside the blocks folds the lists up.
    calendars_.front()->hideLists();
}

void SymCldMulti::resizeEvent(QResizeEvent*) {
    layoutBlocks();
}

void SymCldMulti::layoutBlocks() {
    tiling_ = cal::tile(width(), height());
    const int n = tiling_.count();
    while (static_cast<int>(calendars_.size()) > n) {
        delete calendars_.back();
        calendars_.pop_back();
    }
    while (static_cast<int>(calendars_.size()) < n) {
        auto* b = new SymCldCont(this);
        b->index = static_cast<int>(calendars_.size()) + 1;
        b->setHeaderEnabled(false);
        b->installEventFilter(this);
        b->show();
        calendars_.push_back(b);
    }
    for (int i = 0; i < n; ++i) {
        SymCldCont* b = calendars_[static_cast<std::size_t>(i)];
        const int row = i / tiling_.columns, column = i % tiling_.columns;
        b->move(tiling_.lefts[static_cast<std::size_t>(column)],
                tiling_.tops[static_cast<std::size_t>(row)]);
    }
    Redraw();
}

void SymCldMulti::Redraw() {
    const cal::MonthYear first = calendars_.front()->shown();
    for (std::size_t i = 0; i < calendars_.size(); ++i) {
        SymCldCont* b = calendars_[i];
        if (i > 0)
            b->setShown(cal::stepMonth(first, static_cast<int>(i)));
        b->role = cal::BlockRole{true, i == 0, i + 1 == calendars_.size()};
    }
    repaintSelection();
}

void SymCldMulti::repaintSelection() {
    for (SymCldCont* b : calendars_)
        b->setSelection(selected_);
}

cal::Date SymCldMulti::DateHit(int x, int y) const {
    std::vector<cal::MonthYear> months;
    for (SymCldCont* b : calendars_)
        months.push_back(b->shown());
    return cal::DateHit(tiling_, months, x, y);
}

bool SymCldMulti::eventFilter(QObject* watched, QEvent* event) {
    auto* block = qobject_cast<SymCldCont*>(watched);
    if (!block)
        return false;
    auto* me = dynamic_cast<QMouseEvent*>(event);
    if (!me)
        return false;
    const QPoint at = block->mapTo(this, me->position().toPoint());
    const QPoint inBlock = me->position().toPoint();
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (inBlock.y() < cal::kCellsTop)
                return false;  // the header is the block's own
            pointbeg_ = DateHit(at.x(), at.y());
            selected_ = cal::Range{*pointbeg_, *pointbeg_};
            repaintSelection();
            return false;
        case QEvent::MouseMove:
            if (pointbeg_ && (me->buttons() & Qt::LeftButton)) {
                selected_ = cal::between(*pointbeg_, DateHit(at.x(), at.y()));
                repaintSelection();
            }
            return false;
        case QEvent::MouseButtonRelease:
            if (!pointbeg_)
                return false;
            pointbeg_.reset();
            if (!(selected_ == last_)) {
                last_ = selected_;
                emit interactiveChange(selected_);
            }
            return false;
        default:
            return false;
    }
}

// ---------------------------------------------------------------- SymCldBrowse

QPoint SymCldBrowse::placement(QPoint pointer, QRect area) {
    QPoint at(pointer.x() - 70, pointer.y() - 7);
    const int w = cal::kBlockWidth, h = 135;
    if (at.x() + w > area.right() + 1)
        at.setX(area.right() + 1 - w);
    if (at.y() + h > area.bottom() + 1)
        at.setY(area.bottom() + 1 - h);
    return at;
}

SymCldBrowse::SymCldBrowse(QWidget* mainWindow, std::optional<QPoint> at)
    : QDialog(mainWindow, Qt::Dialog | Qt::FramelessWindowHint) {
    setModal(true);
    setFixedSize(cal::kBlockWidth, 135);
    block_ = new SymCldCont(this);
    block_->multiselect = false;
    block_->move(0, 0);
    empty_ = new QPushButton(QStringLiteral("{}"), this);
    ok_ = new QPushButton(QStringLiteral("Ok"), this);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    int x = 2;
    for (QPushButton* b : {empty_, ok_, cancel_}) {
        b->setFont(smallFont());
        b->setGeometry(x, 135 - 21, 45, 20);
        x += 46;
    }
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, [this] {
        value_ = std::optional<cal::Date>(block_->selection() ? block_->selection()->begin
                                                              : calendarToday());
        accept();
    });
    connect(empty_, &QPushButton::clicked, this, [this] {
        value_ = std::optional<cal::Date>();
        accept();
    });
    connect(cancel_, &QPushButton::clicked, this, [this] {
        value_.reset();
        reject();
    });
    const QRect area = mainWindow ? mainWindow->rect() : QRect(0, 0, 1 << 20, 1 << 20);
    const QPoint pointer = mainWindow ? mainWindow->mapFromGlobal(QCursor::pos()) : QCursor::pos();
    QPoint place = at ? *at : placement(pointer, area);
    move(mainWindow ? mainWindow->mapToGlobal(place) : place);
    ok_->setFocus();
}

// ---------------------------------------------------------------- MultiCalTest

MultiCalTest::MultiCalTest(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("Calendario"));
    resize(cal::kBlockWidth, cal::kBlockHeight);
    multi_ = new SymCldMulti(this);
    // The calendar follows the form's four edges.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(multi_);
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    connect(multi_, &SymCldMulti::interactiveChange, this, [this](cal::Range r) {
        korvex::forms::interaction().tell(QString::fromStdString(cal::ddmmyyyy(r.begin)) +
                                              QStringLiteral(" to fecha ") +
                                              QString::fromStdString(cal::ddmmyyyy(r.end)),
                                          QApplication::applicationName());
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", r.begin.year, r.begin.month, r.begin.day);
        korvex::forms::publicVariables().setDate("fecha", report::Date{buf});
        korvex::forms::publicVariables().setText("cie_cale", "S");
        close();
    });
}

}  // namespace korvex::shell::forms
