#include "display/ui/buffer_info_dlg.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/ui/image_printing.h"
#include "app/ui/main_frame.h"
#include "app/ui/print_helpers.h"
#include "control/current_buffer.h"
#include "control/services.h"
#include "data/buffer_banks.h"
#include "data/buffer_window_utils.h"
#include "data/color_table.h"
#include "data/deferred_action.h"
#include "data/view_only_state.h"
#include "display/buffer_info.h"
#include "display/ui/image_export.h"
#include "platform/window_registry.h"

namespace quorra {

namespace {

QString Latin1(const std::string& text)
{
  return QString::fromLatin1(text.c_str());
}

// Beside the name list: group brackets, the buffers on screen, the numbers and the current group.
// Its rows are the name list's rows, so that each buffer's marks stand beside its name.
class GroupStrip : public QWidget {
 public:
  GroupStrip(QWidget* parent, const QListWidget* names) : QWidget(parent), names_(names)
  {
    setObjectName(QStringLiteral("131"));
    setAccessibleName(QStringLiteral("Buffer groups"));
    setFixedWidth(44);
  }
  void SetFirstRow(int row)
  {
    firstRow_ = row;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter dc(this);
    dc.fillRect(rect().adjusted(1, 1, -1, -1), QColor(ColorTableRgb(250)));
    const int count = std::min(LoadBufferCount(), MaxBuffers);
    // The first row shown and the row height are taken from the list; an empty list falls
    // back to a thirtieth of the strip per row.
    int firstTop = 0;
    int rowHeight = std::max(1, height() / 30);
    if (const QListWidgetItem* first = names_->item(firstRow_)) {
      const QRect r = names_->visualItemRect(first);
      firstTop = mapFrom(window(), names_->viewport()->mapTo(window(), r.topLeft())).y();
      rowHeight = std::max(1, r.height());
    }
    auto rowTop = [&](int b) { return firstTop + (b - firstRow_) * rowHeight; };
    bool grouped = false;
    for (int b = 0; b < count; ++b) grouped = grouped || BufferAt(b).Group_id != b;
    if (grouped) {
      dc.setPen(QColor(255, 255, 0));
      for (int b = 0; b < count;) {
        int end = b;
        while (end + 1 < count && BufferAt(end + 1).Group_id == BufferAt(b).Group_id) ++end;
        dc.drawRect(1, rowTop(b) + 1, 5, rowTop(end + 1) - rowTop(b) - 2);
        b = end + 1;
      }
    }
    dc.setPen(QColor(0, 0, 255));
    for (int b = g_firstShownBuffer; b < std::min(count, g_firstShownBuffer + CountVisibleTiles()); ++b)
      dc.drawRect(7, rowTop(b) + 1, 10, std::min(12, rowHeight - 2));
    const int id = BufferAt(std::clamp(g_currentBuffer, 0, MaxBuffers - 1)).Group_id;
    for (int b = 0; b < count; ++b) {
      if (!g_viewOnly && BufferAt(b).Group_id == id)
        dc.fillRect(18, rowTop(b) + 2, 6, rowHeight - 4,
                    QColor(ColorTableRgb(GroupIsControllerEnabled(b) ? 254 : 253)));
      dc.setPen(Qt::white);
      dc.drawText(28, rowTop(b), 16, rowHeight, Qt::AlignVCenter, QString::number(b + 1));
    }
  }

 private:
  const QListWidget* names_;
  int firstRow_ = 0;
};

// The parameter grid: column 0, the row labels, stays in place while the buffers' columns scroll
// beneath it (a second view of the same model over the grid's left edge shows only that column).
class ParameterGrid : public QTableWidget {
 public:
  explicit ParameterGrid(QWidget* parent) : QTableWidget(parent), labels_(new QTableView(this))
  {
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setDefaultSectionSize(kBufferColumnWidth);
    setColumnCount(1);
    // The labels are half as wide again as a buffer's values.
    setColumnWidth(0, static_cast<int>(columnWidth(0) * 1.5));
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerPixel);

    labels_->setObjectName(QStringLiteral("1193 labels"));
    labels_->setAccessibleName(QStringLiteral("Parameter names"));
    labels_->setModel(model());
    labels_->setSelectionModel(selectionModel());
    labels_->setFocusPolicy(Qt::NoFocus);
    labels_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    labels_->horizontalHeader()->hide();
    labels_->verticalHeader()->hide();
    labels_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    labels_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    labels_->setVerticalScrollMode(ScrollPerPixel);
    labels_->setFrameShape(QFrame::NoFrame);
    labels_->setColumnWidth(0, columnWidth(0));
    viewport()->stackUnder(labels_);
    connect(model(), &QAbstractItemModel::columnsInserted, this, [this](const QModelIndex&, int first, int last) {
      for (int c = std::max(first, 1); c <= last; ++c) labels_->setColumnHidden(c, true);
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
      if (column != 0) return;
      labels_->setColumnWidth(0, size);
      PlaceLabels();
    });
    connect(verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int row, int, int size) { labels_->setRowHeight(row, size); });
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, labels_->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(labels_->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    PlaceLabels();
  }

  // Scrolls so that `column` is the first column shown after the labels.
  void SetLeftColumn(int column)
  {
    updateGeometries();
    if (column < 1 || column >= columnCount()) return;
    horizontalScrollBar()->setValue(columnViewportPosition(column) + horizontalOffset() - columnWidth(0));
  }
  // The first buffer column whose left edge is not under the labels.
  int LeftColumn() const { return columnAt(columnWidth(0)); }

  static constexpr int kBufferColumnWidth = 65;

 protected:
  void resizeEvent(QResizeEvent* event) override
  {
    QTableWidget::resizeEvent(event);
    PlaceLabels();
  }
  void scrollTo(const QModelIndex& index, ScrollHint hint) override
  {
    // The labels' column never scrolls.
    if (index.column() > 0) QTableWidget::scrollTo(index, hint);
  }

 private:
  void PlaceLabels() { labels_->setGeometry(frameWidth(), frameWidth(), columnWidth(0), viewport()->height()); }

  QTableView* labels_;
};

class CBufferInfoDlg : public QDialog {
 public:
  explicit CBufferInfoDlg(QWidget* parent) : QDialog(parent, Qt::Tool)
  {
    setWindowTitle(QStringLiteral("Buffer Info"));
    setObjectName(QStringLiteral("CBufferInfoDlg"));
    auto* outer = new QVBoxLayout(this);
    // Sized by hand the grid's width follows the window's; were the layout to give the window
    // its minimum, that width would also become the smallest the window can be made.
    outer->setSizeConstraint(QLayout::SetNoConstraint);
    auto* menuBar = new QMenuBar(this);
    menuBar->addAction(QStringLiteral("Print..."), this, [this] { SchedulePrintWindow(this); });
    menuBar->addAction(QStringLiteral("Copy"), this, [this] { CopyWindowToClipboard(this); });
    autoSize_ = menuBar->addAction(QStringLiteral("Auto Size"));
    autoSize_->setCheckable(true);
    connect(autoSize_, &QAction::triggered, this, [this] { ChangeFrame(); });
    outer->setMenuBar(menuBar);

    count_ = new QLineEdit(this);
    count_->setObjectName(QStringLiteral("122"));
    count_->setReadOnly(true);
    count_->setAccessibleName(QStringLiteral("Buffer count"));
    outer->addWidget(count_);

    auto* body = new QHBoxLayout;
    outer->addLayout(body, 1);
    names_ = new QListWidget(this);
    strip_ = new GroupStrip(this, names_);
    names_->setObjectName(QStringLiteral("145"));
    names_->setAccessibleName(QStringLiteral("Buffer names"));
    names_->setMaximumWidth(110);
    numbers_ = new QListWidget(this);
    numbers_->setObjectName(QStringLiteral("146"));
    numbers_->setAccessibleName(QStringLiteral("Numbers in group"));
    numbers_->setMaximumWidth(36);
    grid_ = new ParameterGrid(this);
    grid_->setObjectName(QStringLiteral("1193"));
    grid_->setAccessibleName(QStringLiteral("Buffer parameters"));
    body->addWidget(strip_);
    body->addWidget(names_);
    body->addWidget(numbers_);
    body->addWidget(grid_, 1);
    // The strip's rows stay beside the names however the list is scrolled.
    connect(names_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { strip_->SetFirstRow(TopRow()); });
    connect(names_, &QListWidget::currentRowChanged, this, [this](int row) {
      if (filling_ || row < 0 || row == g_currentBuffer) return;
      SetCurrentBuffer(row, true);
      control().FillBufferTabs();
      Refresh();
    });
    resize(620, 466);
  }

  void Refresh()
  {
    count_->setText(Latin1(BufferCountText()));
    const int count = std::min(LoadBufferCount(), MaxBuffers);
    grid_->setRowCount(kBufferInfoRows);
    grid_->setColumnCount(count + 1);
    for (int row = 0; row < kBufferInfoRows; ++row)
      grid_->setItem(row, 0, new QTableWidgetItem(QString::fromLatin1(kBufferInfoLabels[row])));
    // Names and processing histories wrap in their cells: their rows are as many plain rows
    // high as ten characters go into their longest text.
    size_t longestName = 0, longestFilter = 0;
    for (int b = 0; b < count; ++b) {
      const std::vector<std::string> column = BufferInfoColumn(b);
      for (int row = 0; row < kBufferInfoRows; ++row)
        grid_->setItem(row, b + 1, new QTableWidgetItem(Latin1(column[row])));
      longestName = std::max(longestName, column[kNameRow].size());
      longestFilter = std::max(longestFilter, column[kImageFilterRow].size());
    }
    const int plainRow = grid_->rowHeight(2);
    grid_->setRowHeight(kNameRow, plainRow * static_cast<int>(longestName / 10 + 1));
    grid_->setRowHeight(kImageFilterRow, plainRow * static_cast<int>(longestFilter / 10 + 1));
    grid_->SetLeftColumn(g_firstShownBuffer + 1);
    FillBufferLists();
    strip_->SetFirstRow(TopRow());
  }

  // The first name the list shows.
  int TopRow() const { return std::max(0, names_->indexAt(QPoint(1, 1)).row()); }

  void FillBufferLists()
  {
    filling_ = true;
    names_->clear();
    numbers_->clear();
    const std::vector<int> numbers = GroupMemberNumbers();
    for (size_t b = 0; b < numbers.size(); ++b) {
      names_->addItem(Latin1(BufferAt(static_cast<int>(b)).buffername));
      numbers_->addItem(QString::number(numbers[b]));
    }
    names_->setCurrentRow(g_currentBuffer);
    numbers_->setCurrentRow(g_currentBuffer);
    filling_ = false;
  }

  // With "Auto Size" the window fits the visible tiles, at most six columns, and the grid a
  // column of labels and one column per tile.
  void ShowAndFit()
  {
    if (autoSize_->isChecked()) {
      const int n = std::min(CountVisibleTiles(), 6);
      grid_->setFixedSize(n * 65 + 115, 420);
      setFixedSize((n + 5) * 65, 466);
    }
    show();
    Refresh();
  }

  // "Auto Size": ticked, the window keeps the size it is given; unticked, the user sizes it and
  // the grid follows.
  void ChangeFrame()
  {
    hide();
    if (!autoSize_->isChecked()) {
      setMinimumSize(0, 0);
      setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      grid_->setMinimumSize(0, 0);
      grid_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      FitGridToClient();
    }
    show();
    ShowAndFit();
  }

 protected:
  void changeEvent(QEvent* event) override
  {
    QDialog::changeEvent(event);
    // Active, the window brings the main window up behind it without taking the focus.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) CMainFrameDlg::ShowBehind(this);
  }
  void showEvent(QShowEvent* event) override
  {
    Refresh();
    QDialog::showEvent(event);
  }
  void closeEvent(QCloseEvent* event) override
  {
    hide();
    event->ignore();
  }
  // Sized by hand, the grid takes the client width less 200 pixels; the name lists keep what
  // is left beside it.
  void resizeEvent(QResizeEvent* event) override
  {
    QDialog::resizeEvent(event);
    if (!autoSize_->isChecked()) FitGridToClient();
  }
  void FitGridToClient() { grid_->setFixedWidth(std::max(0, width() - 200)); }

 private:
  QAction* autoSize_ = nullptr;
  QLineEdit* count_ = nullptr;
  GroupStrip* strip_ = nullptr;
  QListWidget* names_ = nullptr;
  QListWidget* numbers_ = nullptr;
  ParameterGrid* grid_ = nullptr;
  bool filling_ = false;
  static constexpr int kNameRow = 1;
  static constexpr int kImageFilterRow = 19;
};

QPointer<CBufferInfoDlg> g_bufferInfoDlg;

}  // namespace

QWidget* CreateBufferInfoWindow(QWidget* parent)
{
  g_bufferInfoDlg = new CBufferInfoDlg(parent);
  g_bufferInfoDlg->hide();
  RegisterWindow(WindowId::BufferInfo, g_bufferInfoDlg);
  return g_bufferInfoDlg;
}

void RefreshBufferInfoWindow()
{
  if (g_bufferInfoDlg && g_bufferInfoDlg->isVisible()) g_bufferInfoDlg->Refresh();
}

void FitBufferInfoWindow()
{
  if (g_bufferInfoDlg && g_bufferInfoDlg->isVisible()) g_bufferInfoDlg->ShowAndFit();
}

void ShowAndFitBufferInfoWindow(QWidget* window)
{
  if (window && window == g_bufferInfoDlg)
    g_bufferInfoDlg->ShowAndFit();
  else if (window)
    window->show();
}

}  // namespace quorra
