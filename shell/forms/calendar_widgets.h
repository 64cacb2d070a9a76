#pragma once
// The calendar picker's widgets: the month block SymCldCont, the tiled
// calendar SymCldMulti, the pop-up SymCldBrowse and the form MultiCalTest.
// They paint what shell/core/calendar.h gives and turn the mouse into its
// calls; today comes from os::clock().
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>
#include <optional>
#include <vector>

#include "shell/core/calendar.h"

namespace korvex::shell::forms {

// Today by os::clock().
calendar::Date calendarToday();

// SymCldCont: one month, its header (month and year titles with their lists,
// the arrows), the day initials, the separator and 42 day cells.
class SymCldCont : public QWidget {
    Q_OBJECT
  public:
    explicit SymCldCont(QWidget* parent = nullptr, std::optional<calendar::MonthYear> shown = {});

    calendar::MonthYear shown() const { return {year_, month_}; }
    void setShown(calendar::MonthYear m);
    // The block's own selection (a stand-alone block) or the one painted.
    std::optional<calendar::Range> selection() const { return selection_; }
    void setSelection(std::optional<calendar::Range> r);
    bool multiselect = true;
    int index = 0;  // 0 alone; 1, 2, ... in a tiled calendar
    calendar::BlockRole role;
    void setHeaderEnabled(bool on);
    calendar::MonthGrid grid() const;

    QListWidget* monthList() const { return monthList_; }
    QListWidget* yearList() const { return yearList_; }
    // The header's hit areas, in the block.
    static calendar::Rect monthTitleRect();
    calendar::Rect yearTitleRect() const;
    static calendar::Rect leftArrowRect();
    calendar::Rect rightArrowRect() const;

    void step(int delta);         // the arrows
    void chooseMonth(int month);  // the month list
    void chooseYear(int year);    // the year list
    int hoveredCell() const { return hovered_; }
    void hideLists();

  signals:
    void interactiveChange();

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent*) override;

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void dropDown(QListWidget* list, int current);
    int month_, year_;
    std::optional<calendar::Range> selection_;
    std::optional<calendar::Date> dragStart_;
    bool headerEnabled_ = true;
    int hovered_ = -1;
    QListWidget* monthList_;
    QListWidget* yearList_;
};

// SymCldMulti: as many blocks as fit, block 1's month first; a drag selects
// across blocks; a selection that ends with a range other than the one last
// reported raises interactiveChange.
class SymCldMulti : public QWidget {
    Q_OBJECT
  public:
    explicit SymCldMulti(QWidget* parent = nullptr);
    const std::vector<SymCldCont*>& calendars() const { return calendars_; }
    calendar::Range dateselected() const { return selected_; }
    calendar::Range lastselected() const { return last_; }
    calendar::Date DateHit(int x, int y) const;
    void Redraw();

  signals:
    void interactiveChange(calendar::Range range);

  protected:
    void mousePressEvent(QMouseEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void layoutBlocks();
    void repaintSelection();
    std::vector<SymCldCont*> calendars_;
    calendar::Tiling tiling_;
    calendar::Range selected_, last_;
    std::optional<calendar::Date> pointbeg_;
};

// SymCldBrowse: the pop-up with one single-select block and "{}", "Ok",
// "Cancel". datevalue(): the date after "Ok", an empty date after "{}",
// nullopt after "Cancel" or Esc.
class SymCldBrowse : public QDialog {
    Q_OBJECT
  public:
    // At `at` (pixels of the main window), else at the pointer -70, -7; kept
    // inside `mainWindow` when it would cross its right or bottom edge.
    explicit SymCldBrowse(QWidget* mainWindow = nullptr, std::optional<QPoint> at = {});
    // nullopt: no value; a value holding nullopt: the empty date.
    std::optional<std::optional<calendar::Date>> datevalue() const { return value_; }
    SymCldCont* block() const { return block_; }
    QPushButton* emptyButton() const { return empty_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    // Where the pop-up lands for a pointer at `pointer` over a main window of
    // `area` (both in its pixels).
    static QPoint placement(QPoint pointer, QRect area);

  private:
    std::optional<std::optional<calendar::Date>> value_;
    SymCldCont* block_;
    QPushButton* empty_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

// MultiCalTest "Calendario": on the first reported change, a message with
// the range, `fecha` = its first date, `cie_cale` = "S", and the form closes.
class MultiCalTest : public QWidget {
    Q_OBJECT
  public:
    explicit MultiCalTest(QWidget* parent = nullptr);
    SymCldMulti* calendar() const { return multi_; }

  private:
    SymCldMulti* multi_;
};

}  // namespace korvex::shell::forms
