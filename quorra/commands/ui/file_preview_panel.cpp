/*
 * Previews the highlighted file inside a file dialog and steps through a folder's files on a
 * timer. The dialog's signals and the panel's own controls end in handlers that set the shared
 * folder g_dataFolder and then call PreviewFile, which joins that folder with a bare file name, so
 * the folder has to be set first. Data previews are drawn from global bitmap and pixel blocks,
 * picture files from an image the area holds. A slideshow lists the folder on its first start, and
 * each tick moves the index, shows the entry and restarts the timer. A new folder or filter
 * empties the list, so the next start builds it again.
 */
#include "commands/ui/file_preview_panel.h"

#include <utility>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/ui/print_helpers.h"
#include "commands/file_preview.h"
#include "commands/open_commands.h"
#include "data/buffer_banks.h"
#include "data/channel_names.h"
#include "data/color_table.h"
#include "data/data_file.h"
#include "data/data_folder.h"
#include "data/startup_file.h"
#include "display/rendering.h"
#include "display/ui/image_export.h"
#include "platform/ui/dialog_controls.h"
#include "platform/ui/qt_file_dialog_service.h"

namespace quorra {

namespace {

// The slideshow buttons' pictures, drawn here: the "_U" form in the active colour, the "_D" form
// greyed.
QIcon SlideIcon(int id, bool up)
{
  QPixmap pixmap(24, 24);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(up ? QColor(0, 0, 160) : QColor(160, 160, 160));
  // Draws a triangle with an upright edge at x = back, from y 5 to 19, and its point at height 12.
  // The order of the two values sets the direction: (19, 6) points right, (5, 18) points left.
  const auto triangle = [&](int tip, int back) {
    p.drawPolygon(QPolygon({QPoint(back, 5), QPoint(back, 19), QPoint(tip, 12)}));
  };
  switch (id) {
    case kSlideForwardId:
      triangle(19, 6);
      break;
    case kSlideBackwardId:
      triangle(5, 18);
      break;
    case kSlideStopId:
      p.drawRect(6, 6, 12, 12);
      break;
    default:  // rewind: a bar and a triangle pointing to it
      p.drawRect(4, 5, 3, 14);
      triangle(8, 20);
      break;
  }
  return QIcon(pixmap);
}

void SetLabelColor(QLabel* label, int colorIndex)
{
  // The colour goes into a copy of the label's own palette, so other labels keep theirs.
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, QColor(ColorTableRgb(colorIndex)));
  label->setPalette(palette);
}

// The open option that a check box of the panel shows.
bool& OpenOption(int id)
{
  // Gives back the global itself, so the toggled handler can assign through it. Any id without a
  // case of its own reaches the contrast option, so a further check box needs its own case here.
  switch (id) {
    case kPreviewFitDiskDataId:
      return g_fitDiskData;
    case kPreviewLoadAllId:
      return g_loadAllImages;
    default:
      return g_forceContrastAdjust;
  }
}

}  // namespace

// The three Show methods each set the picture, the data flag and the message together, so that
// just one of them is in force when paintEvent looks.
void PreviewArea::ShowPicture(const QImage& picture)
{
  m_picture = picture;
  m_data = false;
  m_noPreview.clear();
  setAccessibleDescription(QString());
  update();
}

// Keeps only a flag, not a copy: the pixels are read from the global preview blocks at each paint,
// so these have to stay allocated while the area shows them.
void PreviewArea::ShowDataPicture()
{
  m_picture = QImage();
  m_data = true;
  m_noPreview.clear();
  setAccessibleDescription(QString());
  update();
}

void PreviewArea::ShowNoPreview(const QString& problem)
{
  m_picture = QImage();
  m_data = false;
  m_noPreview = QStringLiteral("no preview");
  if (!problem.isEmpty()) m_noPreview += QStringLiteral("\n\n") + problem;
  setAccessibleDescription(m_noPreview);
  update();
}

// The message comes first, then the held picture, then the data blocks. The background is filled
// before all of them, so an area with nothing to draw is left plain.
void PreviewArea::paintEvent(QPaintEvent*)
{
  QPainter dc(this);
  dc.fillRect(rect(), palette().color(QPalette::Window));
  if (!m_noPreview.isEmpty()) {
    dc.setPen(palette().color(QPalette::WindowText));
    dc.drawText(rect().adjusted(6, 6, -6, -6), Qt::AlignCenter | Qt::TextWordWrap, m_noPreview);
    return;
  }
  if (!m_picture.isNull()) {
    // Without smoothing the file's own pixels stay visible when enlarged. The picture fills the
    // whole area, whatever its proportions.
    dc.setRenderHint(QPainter::SmoothPixmapTransform, false);
    dc.drawImage(rect(), m_picture);
    return;
  }
  // The picture has the size its header gives: a file that failed to load leaves the previous
  // picture and its header in place.
  if (m_data && g_previewBitmapInfo && g_previewPixels) {
    const uint8_t* info = g_previewBitmapInfo.get();
    // Puts a little-endian 32-bit value together from single bytes, so the block needs no
    // alignment: bytes 0, 1, 0, 0 give 256. The top byte is widened to unsigned first, because
    // shifting a value of 128 or more by 24 would overflow a signed int.
    const auto le32 = [info](int at) {
      return static_cast<int32_t>(info[at] | info[at + 1] << 8 | info[at + 2] << 16 | uint32_t(info[at + 3]) << 24);
    };
    // In a Windows bitmap info header the width is at byte 4 and the height at byte 8.
    const int32_t columns = le32(4);
    const int32_t rows = le32(8);
    // Multiplied in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and pass the size test
    // below. A zero or negative dimension draws nothing.
    const int64_t size = static_cast<int64_t>(columns) * rows;
    if (columns > 0 && rows > 0 && size <= static_cast<int64_t>(kPreviewPixelsSize))
      StretchPicture(dc, info, g_previewPixels.get(), columns, rows, rect());
  }
}

// The image mode is copied once, so a later change of the global does not reach an open panel.
// Without a dialog no dialog signal is connected and the folder path stays empty until
// FolderChanged is called.
FilePreviewPanel::FilePreviewPanel(QFileDialog* dialog, QWidget* parent)
    : QWidget(parent ? parent : dialog), m_dialog(dialog), m_imageMode(g_previewImageMode)
{
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  auto* left = new QVBoxLayout;
  left->addWidget(MakeControl<QCheckBox>(this, kPreviewForceContrastId, "Force Contrast Adjust"));
  left->addWidget(MakeControl<QCheckBox>(this, kPreviewFitDiskDataId, "Fit Data Array on Disk to Buffer Size"));
  auto* loadAll = MakeControl<QCheckBox>(this, kPreviewLoadAllId, "Open All Image Files in Selected Group");
  loadAll->hide();
  left->addWidget(loadAll);
  auto* hint = MakeControl<QLabel>(this, kPreviewHintId,
                                   "Please select file for preview. The first image in data set is shown.");
  hint->setWordWrap(true);
  left->addWidget(hint);
  // The text lines have no label of their own: their names say what each shows.
  static const char* const kLineNames[] = {"name",         "mode and channel", "size",
                                           "height scale", "acquisition time", "images in the file"};
  // The ids must stay consecutive and in the order of the names above: PreviewFile fills the same
  // six fields by their distance from kPreviewNameId.
  for (int id = kPreviewNameId; id <= kPreviewImagesId; ++id) {
    auto* line = MakeControl<QLineEdit>(this, id);
    line->setReadOnly(true);
    line->setAccessibleName(QString::fromLatin1(kLineNames[id - kPreviewNameId]));
    left->addWidget(line);
  }
  auto* buttons = new QHBoxLayout;
  auto* spin = MakeControl<PreviewSpin>(this, kPreviewSpinId);
  spin->setAccessibleName(QStringLiteral("Spin1"));
  spin->setFixedWidth(spin->sizeHint().height() + 8);
  spin->hide();
  buttons->addWidget(spin);
  buttons->addWidget(MakeControl<QPushButton>(this, kPreviewPrintId, "print"));
  buttons->addWidget(MakeControl<QPushButton>(this, kPreviewCopyId, "copy"));
  buttons->addStretch();
  left->addLayout(buttons);
  left->addStretch();
  layout->addLayout(left, 1);

  m_area = MakeControl<PreviewArea>(this, kPreviewAreaId);
  m_area->setFixedSize(200, 200);
  layout->addWidget(m_area);

  auto* slides = new QVBoxLayout;
  auto* slideButtons = new QHBoxLayout;
  static const std::pair<int, const char*> kSlideButtons[] = {{kSlideRewindId, "Slideshow rewind"},
                                                              {kSlideBackwardId, "Slideshow backward"},
                                                              {kSlideStopId, "Slideshow stop"},
                                                              {kSlideForwardId, "Slideshow forward"}};
  for (const auto& [slideId, name] : kSlideButtons) {
    const int id = slideId;  // a plain copy the click can keep
    auto* b = MakeControl<QToolButton>(this, id);
    b->setIconSize(QSize(24, 24));
    b->setToolTip(QString::fromLatin1(name));
    b->setAccessibleName(QString::fromLatin1(name));
    slideButtons->addWidget(b);
    connect(b, &QToolButton::clicked, this, [this, id] { ClickControl(id); });
  }
  slides->addLayout(slideButtons);
  auto* period = new QHBoxLayout;
  auto* periodEdit = MakeControl<QLineEdit>(this, kSlidePeriodId);
  periodEdit->setFixedWidth(50);
  periodEdit->setAccessibleName(QStringLiteral("seconds per image"));
  period->addWidget(periodEdit);
  period->addWidget(new QLabel(QStringLiteral("seconds per image"), this));
  slides->addLayout(period);
  slides->addWidget(MakeControl<QListWidget>(this, kSlideListId));
  slides->addWidget(MakeControl<QLabel>(this, kSlideStatusId));
  layout->addLayout(slides, 1);

  // The open options follow their boxes' state however it changes (a click, the keyboard, an
  // assistive tool's toggle): a box that shows unticked while its option stays set would resample
  // or refit the data the user asked to keep as it is.
  for (int id : {kPreviewForceContrastId, kPreviewFitDiskDataId, kPreviewLoadAllId}) {
    auto* b = findChild<QAbstractButton*>(ControlName(id));
    // Connected before PaintPreviewPanel first ticks the boxes. That is harmless to the options,
    // since it sets each box from its own option and the handler writes the same value back.
    connect(b, &QAbstractButton::toggled, this, [id](bool checked) { OpenOption(id) = checked; });
  }
  for (int id : {kPreviewPrintId, kPreviewCopyId}) {
    auto* b = findChild<QAbstractButton*>(ControlName(id));
    connect(b, &QAbstractButton::clicked, this, [this, id] { ClickControl(id); });
  }
  // The sign is turned round: the up arrow reports +1 and reaches SpinChanged as -1.
  connect(spin, &PreviewSpin::stepped, this, [this](int steps) { SpinChanged(-steps); });
  // Any change of the period's text counts, typed or set by an assistive tool, so a running
  // slideshow takes the new period at once.
  connect(periodEdit, &QLineEdit::textChanged, this, &FilePreviewPanel::PeriodEdited);
  // TimerTick starts the timer again only after the next file is shown, so a slow load cannot pile
  // up ticks, and the period counts from the end of the load.
  m_timer.setSingleShot(true);
  connect(&m_timer, &QTimer::timeout, this, &FilePreviewPanel::TimerTick);
  if (m_dialog) {
    m_folderPath = m_dialog->directory().absolutePath().toLocal8Bit().toStdString();
    connect(m_dialog, &QFileDialog::directoryEntered, this, &FilePreviewPanel::FolderChanged);
    connect(m_dialog, &QFileDialog::currentChanged, this, &FilePreviewPanel::SelectionChanged);
    connect(m_dialog, &QFileDialog::filterSelected, this, [this](const QString& filter) {
      const QStringList filters = m_dialog->nameFilters();
      for (int i = 0; i < filters.size(); ++i) {
        // The dialog may report a filter with or without its bracketed patterns, so both forms
        // match: "Images" finds "Images (*.bmp)". The index passed on counts from 1, as
        // m_fileTypeIndex does, so the second filter gives 2.
        if (filters[i] == filter || filters[i].startsWith(filter + QLatin1Char(' '))) return FilterChanged(i + 1);
      }
    });
  }

  // The dialog opens with no preview record holding memory and the slideshow at rest.
  for (int i = 0; i < kPreviewRecordCount; ++i) g_previewTable[i] = nullptr;
  SetSlideshowButtons(0, 0, 0, 1);
}

FilePreviewPanel::~FilePreviewPanel()
{
  // Reads entry 0 of the buffer table, which must therefore still exist when the panel is
  // destroyed.
  BuildChannelNameTable(*g_bufferTable[0]);
  m_timer.stop();
  // The blocks are freed before the record table is cleared, and the clearing leaves no entry
  // pointing at freed memory.
  FreePreviewBlocks();
  for (int i = 0; i < kPreviewRecordCount; ++i) g_previewTable[i] = nullptr;
}

QWidget* FilePreviewPanel::control(int id) const
{
  // Finds the control by the object name made from its id, at any depth below the panel. An
  // unknown id gives null, and the callers cast the result without a type check, so an id must
  // keep the widget type it was made with.
  return findChild<QWidget*>(ControlName(id));
}

bool FilePreviewPanel::ButtonUp(int id) const
{
  const QWidget* b = control(id);
  // Reads the property that SetSlideshowButtons stores beside the icon, since an icon cannot be
  // asked which picture it holds.
  return b && b->property("up").toBool();
}

void FilePreviewPanel::showEvent(QShowEvent* event)
{
  QWidget::showEvent(event);
  PaintPreviewPanel();
}

void FilePreviewPanel::moveEvent(QMoveEvent* event)
{
  QWidget::moveEvent(event);
  PaintPreviewPanel();
}

void FilePreviewPanel::resizeEvent(QResizeEvent* event)
{
  QWidget::resizeEvent(event);
  PaintPreviewPanel();
}

// Brings the controls back in line with the global options whenever the panel is shown, moved or
// resized. Repeating it changes nothing, because setChecked signals only a real change.
void FilePreviewPanel::PaintPreviewPanel()
{
  control(kPreviewLoadAllId)->setEnabled(!m_slideRunning);
  static_cast<QAbstractButton*>(control(kPreviewForceContrastId))->setChecked(g_forceContrastAdjust);
  static_cast<QAbstractButton*>(control(kPreviewFitDiskDataId))->setChecked(g_fitDiskData);
  static_cast<QAbstractButton*>(control(kPreviewLoadAllId))->setChecked(g_loadAllImages);
  // Only a different text is put in: the same one would restart a running slideshow's timer.
  auto* period = static_cast<QLineEdit*>(control(kSlidePeriodId));
  const QString periodText = QString::fromStdString(SlidePeriodText(g_slidePeriodMs));
  if (period->text() != periodText) period->setText(periodText);
  m_area->update();
}

// Up means the active colour and only changes the picture: the buttons stay enabled, and
// ClickControl decides what a click does. For example (0, 0, 1, 0) shows only stop as active while
// a show runs.
void FilePreviewPanel::SetSlideshowButtons(int rewindUp, int backwardUp, int stopUp, int forwardUp)
{
  const std::pair<int, int> states[] = {
      {kSlideBackwardId, backwardUp}, {kSlideStopId, stopUp}, {kSlideForwardId, forwardUp}, {kSlideRewindId, rewindUp}};
  for (const auto& [id, up] : states) {
    auto* b = static_cast<QToolButton*>(control(id));
    b->setProperty("up", up != 0);
    b->setIcon(SlideIcon(id, up != 0));
  }
}

void FilePreviewPanel::SetStatus(const char* text, int colorIndex)
{
  auto* status = static_cast<QLabel*>(control(kSlideStatusId));
  SetLabelColor(status, colorIndex);
  status->setText(QString::fromLatin1(text));
  // Painted at once, because StartSlideshow goes straight on to build the list and an ordinary
  // update would wait until that is over.
  status->repaint();
}

void FilePreviewPanel::PreviewFile(const std::string& name, int imageIndex)
{
  if (name.empty()) return;
  // No separator is added, so the directory part has to end with one. SelectionChanged and
  // ShowSlideEntry set the folder just before they call; SpinChanged relies on the folder already
  // set.
  const std::string path = std::string(g_dataFolder.drive) + g_dataFolder.directory + name;
  // A highlighted file that shows nothing says so in the preview area; the previous file's
  // picture would pass for this one's.
  if (IsPicturePath(path)) {
    const QImage picture = PreviewPictureFile(path);
    if (!picture.isNull())
      m_area->ShowPicture(picture);
    else
      m_area->ShowNoPreview(QStringLiteral("The file holds no picture that can be read."));
    return;
  }
  control(kPreviewHintId)->hide();
  const DataPreview preview = PreviewDataFile(name, imageIndex);
  // The description lines are written before the load result is looked at, so they belong to this
  // file even when its picture fails.
  for (int i = 0; i < 6; ++i)
    static_cast<QLineEdit*>(control(kPreviewNameId + i))->setText(QString::fromLatin1(preview.texts.lines[i]));
  if (!preview.loaded) {
    m_area->ShowNoPreview(QString::fromLatin1(preview.problem));
    control(kPreviewSpinId)->hide();
    return;
  }
  m_lastImage = preview.lastImage;
  // The index counts from 0, so a last image of 0 means a single image and nothing to step
  // through. During a slideshow the spin stays hidden.
  control(kPreviewSpinId)->setVisible(!m_slideRunning && m_lastImage > 0);
  m_area->ShowDataPicture();
}

void FilePreviewPanel::FolderChanged(const QString& folder)
{
  // Cut to 511 bytes just as TakeShownFolder cuts the path it compares; with different limits a
  // long path would look like a new folder at each check.
  m_folderPath = folder.toLocal8Bit().toStdString().substr(0, 511);
  ResetSlideshow();
}

void FilePreviewPanel::SelectionChanged(const QString& path)
{
  const std::string selected = path.toLocal8Bit().toStdString().substr(0, 512);
  const size_t slash = selected.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? selected : selected.substr(slash + 1);
  // The folder and the name are taken over even when the file cannot be previewed; only the
  // preview below is skipped. A path "C:/data/scan.dat" gives the name "scan.dat".
  SplitDataFolder(selected.c_str(), g_dataFolder);
  m_previewName = name;
  if (name.empty() || !IsPreviewablePath(selected)) return;
  m_previewImage = 0;
  m_lastImage = 0;
  control(kPreviewLoadAllId)->setVisible(FindApostrophe(name.c_str()) >= 0);
  PreviewFile(m_previewName, 0);
}

void FilePreviewPanel::FilterChanged(int filterIndex)
{
  // Choosing the same filter again keeps the list and the place in it. Another one changes the
  // pattern StartSlideshow searches with, so the list has to be built anew.
  if (filterIndex == m_fileTypeIndex) return;
  m_fileTypeIndex = filterIndex;
  ResetSlideshow();
}

void FilePreviewPanel::SpinChanged(int delta)
{
  m_previewImage = StepPreviewImage(m_previewImage, delta, m_lastImage);
  PreviewFile(m_previewName, m_previewImage);
}

void FilePreviewPanel::PeriodEdited(const QString& text)
{
  g_slidePeriodMs = SlidePeriodFromText(text.toLatin1().constData(), g_slidePeriodMs);
  // Starting a running timer begins its count again from now. It also revives a show that
  // TimerTick left waiting because the period was out of range, as m_slideRunning stays set
  // meanwhile.
  if (m_slideRunning && SlidePeriodRunsTimer(g_slidePeriodMs)) m_timer.start(g_slidePeriodMs);
}

// Leaves the timer and the running flag alone: a running show that meets the emptied list at its
// next tick ends there.
void FilePreviewPanel::ResetSlideshow()
{
  static_cast<QListWidget*>(control(kSlideListId))->clear();
  m_listBuilt = 0;
  m_slideIndex = -1;
  m_slideDirection = 1;
  m_previewImage = 0;
  m_lastImage = 0;
  m_slideLast = 0;
  SetSlideshowButtons(0, 0, 0, 1);
}

// The dialog reports a folder entered from its list, not one reached by a path typed into its
// name box: the folder it shows now is the one the slideshow lists, and another one resets it.
void FilePreviewPanel::TakeShownFolder()
{
  if (m_dialog && m_dialog->directory().absolutePath().toLocal8Bit().toStdString().substr(0, 511) != m_folderPath)
    FolderChanged(m_dialog->directory().absolutePath());
}

void FilePreviewPanel::StartSlideshow(int direction)
{
  auto* list = static_cast<QListWidget*>(control(kSlideListId));
  TakeShownFolder();
  // The list is kept between starts, so stopping and starting again goes on from the same index
  // without another search of the folder.
  if (!m_listBuilt) {
    SetStatus("Sorting files ... may take several minutes", 253);
    const std::string pattern = SlideshowPattern(m_imageMode, m_fileTypeIndex);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::vector<SlideshowEntry> entries = BuildSlideshowList(m_folderPath, pattern);
    QApplication::restoreOverrideCursor();
    list->clear();
    for (const SlideshowEntry& e : entries) {
      auto* item = new QListWidgetItem(QString::fromLocal8Bit(e.name), list);
      item->setData(Qt::UserRole, static_cast<qlonglong>(e.writeTime));
    }
    // An empty folder gives -1 and a single file 0, so the tests for m_slideLast > 0 light a
    // button only when there are at least two files.
    m_slideLast = static_cast<int>(entries.size()) - 1;
    SetStatus("Sorted by: time of writing the file (ascending)", 243);
    // -1 is the place before the first entry: a forward tick steps first and then shows entry 0.
    m_slideIndex = -1;
    m_slideDirection = 1;
    m_previewImage = 0;
    m_lastImage = 0;
    m_listBuilt = 1;
  }
  if (m_slideRunning) return;
  m_slideRunning = 1;
  m_slideDirection = direction;
  g_slidePeriodMs = SlidePeriodFromText(static_cast<QLineEdit*>(control(kSlidePeriodId))->text().toLatin1().constData(),
                                        g_slidePeriodMs);
  // Only the timer is started here, so the next file appears after one full period. With a period
  // out of range the show counts as running but waits for PeriodEdited to start the timer.
  if (SlidePeriodRunsTimer(g_slidePeriodMs)) m_timer.start(g_slidePeriodMs);
  SetSlideshowButtons(0, 0, 1, 0);
  control(kPreviewLoadAllId)->setEnabled(false);
  control(kPreviewSpinId)->hide();
}

// Scrolls the list so that the entry is its top one, without selecting it, and previews it; the
// slideshow's files are taken from the folder the dialog shows.
void FilePreviewPanel::ShowSlideEntry(int index)
{
  auto* list = static_cast<QListWidget*>(control(kSlideListId));
  QListWidgetItem* item = list->item(index);
  // An index outside the list gives no item, which also covers a rewind before the list is built.
  if (!item) return;
  list->scrollToItem(item, QAbstractItemView::PositionAtTop);
  const std::string path = m_folderPath + "/" + item->text().toLocal8Bit().toStdString();
  // PreviewFile builds its path from g_dataFolder, which may still name the folder of an earlier
  // selection.
  SplitDataFolder(path.c_str(), g_dataFolder);
  m_previewImage = 0;
  m_lastImage = 0;
  PreviewFile(item->text().toLocal8Bit().toStdString(), 0);
}

void FilePreviewPanel::ClickControl(int id)
{
  switch (id) {
    case kPreviewFitDiskDataId:
    case kPreviewForceContrastId:
    case kPreviewLoadAllId:
      // Only toggles the box; the option itself is written by the toggled handler connected in the
      // constructor, as with a click by the user.
      static_cast<QAbstractButton*>(control(id))->toggle();
      break;
    case kPreviewCopyId:
      CopyScreenWindowToClipboard(m_area);
      break;
    case kPreviewPrintId:
      if (StartPrintJob(g_printDlg, this)) {
        m_area->repaint();
        PrintWindowImage(m_area);
      }
      break;
    case kSlideStopId:
      if (m_slideRunning) {
        m_slideRunning = 0;
        m_timer.stop();
        // The index is kept, so the next start goes on from here. Stopped at entry 0 there is
        // nothing to go back to, and rewind and backward turn grey.
        SetSlideshowButtons(m_slideIndex > 0, m_slideIndex > 0, 0, m_slideLast > 0);
        control(kPreviewLoadAllId)->setEnabled(true);
      }
      break;
    case kSlideForwardId:
    case kSlideBackwardId:
      StartSlideshow(id == kSlideForwardId ? 1 : -1);
      break;
    case kSlideRewindId:
      TakeShownFolder();
      SetSlideshowButtons(0, 0, 0, m_slideLast > 0);
      // Entry 0 is shown right away, so the next forward tick goes to entry 1. If the list is not
      // built yet, nothing is shown and building it sets the index back to -1.
      m_slideIndex = 0;
      m_slideDirection = 1;
      m_previewImage = 0;
      m_lastImage = 0;
      ShowSlideEntry(0);
      break;
    default:
      break;
  }
}

void FilePreviewPanel::TimerTick()
{
  // Also covers a direct call while no show is running.
  if (!m_slideRunning) return;
  m_timer.stop();
  // The step comes before the range test: with five files, a forward tick at index 4 gives 5 and
  // ends the show below.
  m_slideIndex += m_slideDirection;
  auto* list = static_cast<QListWidget*>(control(kSlideListId));
  if (m_slideIndex >= 0 && m_slideIndex < list->count()) {
    ShowSlideEntry(m_slideIndex);
    // A period out of range stops the show until a valid one is entered.
    if (SlidePeriodRunsTimer(g_slidePeriodMs)) m_timer.start(g_slidePeriodMs);
    return;
  }
  m_slideRunning = 0;
  control(kPreviewLoadAllId)->setEnabled(true);
  if (m_slideDirection > 0) {
    // Goes back to the last valid entry, so a backward start after five files shows index 3 first.
    // After a backward run the index rests at -1, and a forward start begins with entry 0.
    m_slideIndex = m_slideLast;
    SetSlideshowButtons(m_slideLast > 0, m_slideLast > 0, 0, 0);
  } else {
    m_slideIndex = -1;
    SetSlideshowButtons(0, 0, 0, m_slideLast > 0);
  }
}

void RegisterFilePreviewPanel()
{
  // Registers a function, not a panel: each call makes a new panel as a child of the given dialog,
  // which deletes it along with itself.
  RegisterFileDialogPanel("LOADFILE", [](QFileDialog* dialog) -> QWidget* { return new FilePreviewPanel(dialog); });
}

}  // namespace quorra
