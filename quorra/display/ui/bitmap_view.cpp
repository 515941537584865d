/*
 * Keeps one picture in a tool window and lets menu commands load, alter, save, print and copy it.
 * Commands reach RunCommand by menu id; an image operation shows an OperationDialog that edits an
 * OperationValues, and ApplyPictureOperation turns those values and the picture into the new
 * picture. SetPicture stores each new picture and displays it, so the next operation builds on the
 * result of the last. Saving shares g_bitmapSaveSettings with the panel inside the file dialog:
 * the panel writes the choices while the dialog is open, and the save command reads them after it
 * closes.
 */
#include "display/ui/bitmap_view.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/ui/image_printing.h"
#include "app/ui/main_frame.h"
#include "app/work_blocks.h"
#include "data/buffer_banks.h"
#include "data/buffer_data.h"
#include "data/data_folder.h"
#include "display/bitmap_save.h"
#include "display/image_copy.h"
#include "display/picture_operations.h"
#include "display/picture_paste.h"
#include "display/tile_drawing.h"
#include "display/ui/image_export.h"
#include "platform/file_dialog_service.h"
#include "platform/file_stream.h"
#include "platform/message_boxes.h"
#include "platform/ui/qt_file_dialog_service.h"
#include "platform/window_registry.h"

using namespace quorra;

namespace {

// One menu entry. The id is handed to RunCommand and is also the action's object name; for an
// image operation the caption doubles as its dialog's title.
struct ViewCommand {
  int id;
  const char* caption;
};
// Menu 166, in its three menus.
const ViewCommand kFileCommands[] = {
    {32791, "Save Bitmap As..."}, {32792, "Open Bitmap..."}, {32780, "Print Bitmap..."}};
// ApplyOperation accepts just the ids listed here. A new entry also needs a case in
// ApplyPictureOperation, which otherwise returns a null picture, and one in OperationDialog if it
// has values to ask for.
const ViewCommand kProcessCommands[] = {
    {32793, "Contrast"}, {32794, "Brightness"},  {32795, "Sharpen"}, {32796, "Median"}, {32797, "Hist.equal.contrast"},
    {32807, "Emboss"},   {32810, "Free Rotate"}, {32811, "Shear"}};
const ViewCommand kEditCommands[] = {{32779, "Copy"}, {32919, "Copy to Buffer"}};

// Turns null by itself when Qt destroys the window, so later calls can test it instead of holding
// a dangling pointer.
QPointer<CBitmapViewDlg> g_bitmapViewDlg;

// The panel below the file list of "Save Bitmap": formats, bits per pixel and "Enable all
// formats", refreshed from the save settings after every choice.
class BitmapSavePanel : public QWidget {
 public:
  explicit BitmapSavePanel(QWidget* parent) : QWidget(parent)
  {
    setObjectName(QStringLiteral("LOADBITMAP"));
    auto* layout = new QGridLayout(this);
    auto* formats = new QGroupBox(QStringLiteral("Format"), this);
    auto* formatGrid = new QGridLayout(formats);
    for (int i = 0; i < kBitmapFormatCount; ++i) {
      const BitmapFormat& f = kBitmapFormats[i];
      auto* button = new QRadioButton(QString::fromLatin1(f.caption), formats);
      button->setObjectName(QString::number(f.button));
      // Ticks, by a click or by an assistive tool's toggle; the refresh's own ticks change nothing.
      connect(button, &QRadioButton::toggled, this, [this, &f](bool on) {
        // The button losing its tick also reports here, with `on` false, and is ignored. When
        // Refresh sets a tick the settings already hold this code, so the handler ends here and
        // does not start another Refresh from within the first.
        if (!on || g_bitmapSaveSettings.format == f.code) return;
        ChooseBitmapFormat(g_bitmapSaveSettings, f);
        Refresh();
      });
      // Fills columns of eight from the top down: entry 10 lands in row 2 of column 1.
      formatGrid->addWidget(button, i % 8, i / 8);
      m_formats[i] = button;
    }
    auto* bits = new QGroupBox(QStringLiteral("Bits per pixel"), this);
    auto* bitsRow = new QHBoxLayout(bits);
    for (int i = 0; i < 4; ++i) {
      // Each row of kBitsButtons pairs the button's object name [0] with its bits per pixel [1].
      const int count = kBitsButtons[i][1];
      auto* button = new QRadioButton(QString::number(count), bits);
      button->setObjectName(QString::number(kBitsButtons[i][0]));
      button->setAccessibleName(QStringLiteral("%1 bits per pixel").arg(count));
      connect(button, &QRadioButton::toggled, this, [this, count](bool on) {
        if (!on || g_bitmapSaveSettings.bits == count) return;
        g_bitmapSaveSettings.bits = count;
        Refresh();
      });
      bitsRow->addWidget(button);
      m_bits[i] = button;
    }
    m_all = new QCheckBox(QStringLiteral("Enable all formats"), this);
    m_all->setObjectName(QStringLiteral("1007"));
    connect(m_all, &QCheckBox::toggled, this, [this](bool on) {
      // enableAll is an int, so it is reduced to a bool before comparing; equal values mean that
      // Refresh set the tick and nothing is left to do.
      if (on == (g_bitmapSaveSettings.enableAll != 0)) return;
      g_bitmapSaveSettings.enableAll = on ? 1 : 0;
      Refresh();
    });
    layout->addWidget(formats, 0, 0, 2, 1);
    layout->addWidget(bits, 0, 1);
    layout->addWidget(m_all, 1, 1);
    Refresh();
  }

  // Carries state one way, from the settings to the buttons. The handlers change the settings
  // first and then call this, because a new format or "Enable all formats" can alter which buttons
  // are enabled.
  void Refresh()
  {
    const BitmapSaveSettings& s = g_bitmapSaveSettings;
    for (int i = 0; i < kBitmapFormatCount; ++i) {
      m_formats[i]->setEnabled(IsBitmapFormatEnabled(kBitmapFormats[i], s.enableAll != 0));
      // Buttons in one group box exclude each other, and Qt ignores setChecked(false) on the one
      // that is ticked. The old tick therefore goes when the new button receives its own,
      // whichever of the two the loop meets first.
      m_formats[i]->setChecked(kBitmapFormats[i].code == s.format);
    }
    for (int i = 0; i < 4; ++i) {
      m_bits[i]->setEnabled(IsBitsEnabled(s.format, kBitsButtons[i][1], s.enableAll != 0));
      m_bits[i]->setChecked(kBitsButtons[i][1] == s.bits);
    }
    m_all->setChecked(s.enableAll != 0);
  }

 private:
  QRadioButton* m_formats[kBitmapFormatCount] = {};
  QRadioButton* m_bits[4] = {};
  QCheckBox* m_all = nullptr;
};

// What an image operation's dialog hands on to the operation.
struct OperationValues {
  int amount = 0;          // contrast and sharpen in percent, brightness in levels
  int size = 3;            // median neighbourhood
  int direction = 3;       // emboss: south-east
  int depth = 100;         // emboss, percent
  double angle = 0.0;      // rotate and shear, degrees
  bool resize = true;      // rotate: grow to hold the turned picture
  bool horizontal = true;  // shear along x
  QRgb fill = qRgb(255, 255, 255);
};

// Serves both the preview and the final run, so the two cannot differ in how they read the values.
// Each operation takes just its own fields. An unknown id gives a null picture, which
// ApplyOperation treats as no result.
QImage ApplyPictureOperation(int id, const QImage& picture, const OperationValues& v)
{
  switch (id) {
    case 32793:
      return AdjustContrast(picture, v.amount);
    case 32794:
      return AdjustBrightness(picture, v.amount);
    case 32795:
      return SharpenPicture(picture, v.amount);
    case 32796:
      return MedianPicture(picture, v.size);
    case 32797:
      return EqualizePicture(picture);
    case 32807:
      return EmbossPicture(picture, v.direction, v.depth);
    case 32810:
      return RotatePicture(picture, v.angle, v.resize, v.fill);
    case 32811:
      // The dialog's angle is in degrees while the shear takes a slope: 0 degrees gives 0 and 45
      // degrees gives about 1. The dialog's limits of -45 and 45 keep the slope within about -1 to
      // 1.
      return ShearPicture(picture, std::tan(v.angle * M_PI / 180.0), v.horizontal, v.fill);
    default:
      return {};
  }
}

// The dialog of one image operation: its values and, for the processing operations, a preview of
// the picture as the values would leave it.
class OperationDialog : public QDialog {
 public:
  // The controls write straight into the caller's `values` as they change, not on OK, so the
  // struct must outlive the dialog. Cancel does not restore it; the caller has to discard the
  // values itself.
  OperationDialog(QWidget* owner, int id, const char* title, const QImage& picture, OperationValues& values)
      : QDialog(owner), m_id(id), m_values(values)
  {
    setWindowTitle(QString::fromLatin1(title));
    setObjectName(QStringLiteral("OperationDialog"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    // Adds a labelled whole-number box tied to one field of the values. The start value is set
    // before the signal is connected, so filling the box does not count as a change. The handler
    // keeps a reference to the field, which belongs to the caller's struct and not to this
    // constructor.
    auto spin = [&](const char* label, int low, int high, int step, int& value) {
      auto* box = new QSpinBox(this);
      box->setRange(low, high);
      box->setSingleStep(step);
      box->setValue(value);
      box->setAccessibleName(QString::fromLatin1(label));
      connect(box, &QSpinBox::valueChanged, this, [this, &value](int v) {
        value = v;
        UpdatePreview();
      });
      form->addRow(QString::fromLatin1(label), box);
    };
    // Unlike `spin` this refreshes no preview, since the two operations that ask for an angle have
    // none.
    auto angle = [&](double low, double high) {
      auto* box = new QDoubleSpinBox(this);
      box->setRange(low, high);
      box->setDecimals(1);
      box->setValue(values.angle);
      box->setAccessibleName(QStringLiteral("Angle [degrees]"));
      connect(box, &QDoubleSpinBox::valueChanged, this, [this](double v) { m_values.angle = v; });
      form->addRow(QStringLiteral("Angle [degrees]"), box);
    };
    switch (id) {
      case 32793:
        spin("Contrast [%]", -100, 100, 1, values.amount);
        break;
      case 32794:
        spin("Brightness", -255, 255, 1, values.amount);
        break;
      case 32795:
        spin("Sharpen [%]", 0, 100, 1, values.amount);
        break;
      case 32796:
        // Starting from 3 in steps of 2, the arrows pass through the odd sizes 3, 5, 7 up to 15.
        spin("Neighbourhood [pixels]", 3, 15, 2, values.size);
        break;
      case 32807: {
        auto* direction = new QComboBox(this);
        // The position in this list is the number stored as the direction, clockwise from North at
        // 0; the default 3 is South-East. Reordering the names would change what each one does.
        for (const char* name :
             {"North", "North-East", "East", "South-East", "South", "South-West", "West", "North-West"})
          direction->addItem(QString::fromLatin1(name));
        direction->setCurrentIndex(values.direction);
        direction->setAccessibleName(QStringLiteral("Direction"));
        connect(direction, &QComboBox::currentIndexChanged, this, [this](int i) {
          m_values.direction = i;
          UpdatePreview();
        });
        form->addRow(QStringLiteral("Direction"), direction);
        spin("Depth [%]", 0, 500, 10, values.depth);
        break;
      }
      case 32810: {
        angle(-360.0, 360.0);
        auto* resize = new QCheckBox(QStringLiteral("Resize"), this);
        resize->setToolTip(QStringLiteral("Enlarge the picture to hold all of the turned picture."));
        resize->setChecked(values.resize);
        connect(resize, &QCheckBox::toggled, this, [this](bool on) { m_values.resize = on; });
        form->addRow(resize);
        AddFillButton(form);
        break;
      }
      case 32811: {
        angle(-45.0, 45.0);
        auto* horizontal = new QRadioButton(QStringLiteral("Horizontal"), this);
        auto* vertical = new QRadioButton(QStringLiteral("Vertical"), this);
        horizontal->setChecked(values.horizontal);
        vertical->setChecked(!values.horizontal);
        // One connection is enough: the two buttons exclude each other, so ticking Vertical
        // unticks Horizontal and stores false here.
        connect(horizontal, &QRadioButton::toggled, this, [this](bool on) { m_values.horizontal = on; });
        auto* row = new QHBoxLayout;
        row->addWidget(horizontal);
        row->addWidget(vertical);
        form->addRow(QStringLiteral("Direction"), row);
        AddFillButton(form);
        break;
      }
      // Histogram equalization (32797) comes here: it has no values to ask for and shows just the
      // preview and the buttons.
      default:
        break;
    }
    if (id != 32810 && id != 32811) {
      // The preview works on a copy no larger than 160 pixels either way.
      m_sample = picture.width() > 160 || picture.height() > 160
                     ? picture.scaled(160, 160, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                     : picture;
      m_preview = new QLabel(this);
      m_preview->setObjectName(QStringLiteral("preview"));
      m_preview->setAccessibleName(QStringLiteral("Preview"));
      m_preview->setAlignment(Qt::AlignCenter);
      m_preview->setMinimumSize(160, 160);
      layout->addWidget(m_preview);
      // The first drawing has to wait until both the sample and the label exist; until then
      // UpdatePreview returns without doing anything.
      UpdatePreview();
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
  }

 private:
  void AddFillButton(QFormLayout* form)
  {
    auto* fill = new QPushButton(QStringLiteral("Fill Color..."), this);
    fill->setToolTip(QStringLiteral("The colour of the pixels the picture leaves uncovered."));
    // Captures the button pointer by value, because the click handler keeps a copy of this lambda
    // and runs it long after this method has returned.
    auto show = [this, fill] {
      fill->setStyleSheet(QStringLiteral("background-color: %1").arg(QColor(m_values.fill).name()));
    };
    show();
    connect(fill, &QPushButton::clicked, this, [this, show] {
      const QColor chosen = QColorDialog::getColor(QColor(m_values.fill), this, QStringLiteral("Fill Color"));
      // A cancelled colour dialog returns an invalid colour; the earlier fill then stays.
      if (!chosen.isValid()) return;
      m_values.fill = chosen.rgb();
      show();
    });
    form->addRow(fill);
  }
  // Starts from the untouched sample each time, so successive changes do not pile up. On a reduced
  // sample a median neighbourhood of 5 pixels covers a larger share of the picture than it will in
  // the final run.
  void UpdatePreview()
  {
    if (!m_preview) return;
    m_preview->setPixmap(QPixmap::fromImage(ApplyPictureOperation(m_id, m_sample, m_values)));
  }

  int m_id;
  // The caller's struct, not a copy: ApplyOperation reads the chosen values from it after the
  // dialog closes.
  OperationValues& m_values;
  // The picture the preview works from: 640 x 320 is reduced to 160 x 80, while 120 x 90 is used
  // as it is. Stays null for rotate and shear.
  QImage m_sample;
  QLabel* m_preview = nullptr;
};

}  // namespace

// Activated, the window brings the main window up behind it.
void CBitmapViewDlg::changeEvent(QEvent* event)
{
  QDialog::changeEvent(event);
  // The event is also sent when the window loses activation, hence the second test.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) CMainFrameDlg::ShowBehind(this);
}

CBitmapViewDlg::CBitmapViewDlg(QWidget* parent) : QDialog(parent, Qt::Tool)
{
  setWindowTitle(QStringLiteral("Bitmap View"));
  setObjectName(QStringLiteral("CBitmapViewDlg"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* menuBar = new QMenuBar(this);
  const struct {
    const char* title;
    const ViewCommand* items;
    size_t count;
  } menus[] = {{"File", kFileCommands, std::size(kFileCommands)},
               {"Process", kProcessCommands, std::size(kProcessCommands)},
               {"Edit", kEditCommands, std::size(kEditCommands)}};
  for (const auto& m : menus) {
    QMenu* menu = menuBar->addMenu(QString::fromLatin1(m.title));
    for (size_t i = 0; i < m.count; ++i) {
      const int id = m.items[i].id;
      // The id is captured by value because the loop variable is gone by the time the action
      // fires.
      QAction* action = menu->addAction(QString::fromLatin1(m.items[i].caption), this, [this, id] { RunCommand(id); });
      action->setObjectName(QString::number(id));
    }
  }
  layout->setMenuBar(menuBar);
  m_view = new QLabel(this);
  m_view->setObjectName(QStringLiteral("1097"));
  m_view->setAccessibleName(QStringLiteral("Picture"));
  m_view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  layout->addWidget(m_view, 1);
  resize(261 * 3 / 2, 222 * 3 / 2);
  // The save settings are global, so making the window puts them back to their defaults; choices
  // then last across saves for as long as no new window is made.
  g_bitmapSaveSettings = BitmapSaveSettings{};
}

// Leaves the label's size alone. Since the label gets a fixed size elsewhere, a caller that brings
// a picture of another size must set the label's size too.
void CBitmapViewDlg::SetPicture(const QImage& picture)
{
  m_picture = picture;
  m_view->setPixmap(QPixmap::fromImage(picture));
}

void CBitmapViewDlg::FillFromClipboard(QSize size)
{
  m_view->setFixedSize(size);
  // Leaves room around the picture and keeps narrow ones at a usable width: 100 x 200 gives a
  // window of 155 x 240.
  resize(std::max(size.width(), 150) + 5, size.height() + 40);
  showNormal();
  const QImage pasted = QGuiApplication::clipboard()->image();
  // The window is already sized and shown at this point, so the warning appears over it and the
  // former picture stays in place.
  if (pasted.isNull()) {
    ShowWarning(this, "paste not ready");
    return;
  }
  SetPicture(pasted);
}

void CBitmapViewDlg::RunCommand(int id)
{
  switch (id) {
    case 32791:
      OnSaveBitmapAs();
      break;
    case 32792:
      OnOpenBitmap();
      break;
    case 32780:
      SchedulePrintWindow(this);
      break;
    case 32779:
      PutPictureOnClipboard(m_picture);
      break;
    case 32919:
      CopyToBuffer();
      break;
    default:
      // Other ids are taken for image operations; ApplyOperation ignores those missing from its
      // table.
      ApplyOperation(id);
      break;
  }
}

void CBitmapViewDlg::ApplyOperation(int id)
{
  if (m_picture.isNull()) return;
  const ViewCommand* command = std::find_if(std::begin(kProcessCommands), std::end(kProcessCommands),
                                            [id](const ViewCommand& c) { return c.id == id; });
  if (command == std::end(kProcessCommands)) return;
  // Each dialog starts from the values a first use would show; a cancelled one changes nothing.
  OperationValues values;
  // The amount is 0 by default, which suits contrast and brightness as a neutral middle of their
  // ranges; sharpening starts halfway through its 0 to 100.
  if (id == 32795) values.amount = 50;
  OperationDialog dialog(this, id, command->caption, m_picture, values);
  if (dialog.exec() != QDialog::Accepted) return;
  // Runs on the full picture, not on the reduced sample the preview used.
  const QImage result = ApplyPictureOperation(id, m_picture, values);
  if (result.isNull()) return;
  SetPicture(result);
  // Rotating with "Resize" can enlarge the picture, and the label's earlier fixed size would cut
  // it off.
  m_view->setFixedSize(result.size());
}

void CBitmapViewDlg::OnSaveBitmapAs()
{
  FileDialogRequest request;
  request.owner = this;
  request.title = "Save Bitmap";
  request.filters = {{"bitmap files", "*.*"}};
  // The folder of the last picture opened; saving elsewhere does not change it.
  request.initialFolder = FolderOrDataFolder(m_lastFolder);
  request.saveDialog = true;
  request.mustExist = false;
  request.folderMustExist = true;
  // The name chosen is not the file written: its suffix gives way to the chosen format's, so the
  // command asks about the file it writes, not the dialog about the name.
  request.dialogAsksOverwrite = false;
  // Must match the name given in RegisterBitmapSavePanel.
  request.panel = "LOADBITMAP";
  const FileDialogResult result = CurrentFileDialogService().RunOpenFileDialog(request);
  if (!result.accepted || result.paths.empty()) return;
  // Worked out after the dialog has closed, because the format may have been changed in its panel
  // up to that moment.
  const std::string path = BitmapFileWritten(result.paths.front(), g_bitmapSaveSettings);
  // An answer of 1 means go ahead; any other leaves the existing file untouched.
  if (!ExistingFileFor(path).empty() && AskOkCancel(this, "FILE already exists! Overwrite ?") != 1) return;
  std::string reason;
  if (SaveBitmapFile(m_picture, path, g_bitmapSaveSettings, &reason) != 0) {
    // A write that failed says which file and why; a picture the format cannot hold has no reason.
    std::string text = "error while saving bitmap file";
    if (!reason.empty()) text += "\n" + WriteFailureText(path, reason);
    ShowWarning(this, text.c_str());
  }
}

void CBitmapViewDlg::OnOpenBitmap()
{
  // With no picture held yet, the export runs before the file dialog opens, so it has happened
  // even if the user then cancels.
  if (m_picture.isNull()) CopyExportImage(kPictureAsShown);
  FileDialogRequest request;
  request.owner = this;
  request.title = "Open Image";
  request.filters = {{"All ", "*.*"}, {"CMP", "*.cmp"}, {"JPEG", "*.jpg"}, {"TIFF", "*.tif"}};
  request.initialFolder = FolderOrDataFolder(m_lastFolder);
  const FileDialogResult result = CurrentFileDialogService().RunOpenFileDialog(request);
  if (!result.accepted || result.paths.empty()) return;
  const QImage loaded = ReadPictureFile(result.paths.front());
  // A file that cannot be read leaves both the current picture and the remembered folder as they
  // were.
  if (loaded.isNull()) {
    ShowWarning(this, "Unable to open image file");
    return;
  }
  SetPicture(loaded);
  m_view->setFixedSize(loaded.size());
  // absolutePath drops the file name and the closing slash, so the slash is put back:
  // /data/img/a.tif is remembered as /data/img/.
  m_lastFolder =
      QFileInfo(QString::fromLocal8Bit(result.paths.front())).absolutePath().toLocal8Bit().toStdString() + "/";
}

// The picture travels by way of the clipboard, replacing what was there. If either the copy or the
// paste fails, the steps that update the buffer's record and its tile are skipped.
void CBitmapViewDlg::CopyToBuffer()
{
  if (!PutPictureOnClipboard(m_picture)) return;
  BufferRecord& r = *g_bufferTable[g_currentBuffer];
  if (!PasteBitmapToBuffer(this, kPasteToBufferCommand, g_displayBitmapInfo, r)) return;
  r.partial_data = 0;
  // The whole area counts as valid, so a buffer of 256 x 128 samples stores 32768. The dimensions
  // are read after the paste.
  StoreValidCount(r, r.samples_x * r.samples_y);
  MarkBuffersChanged(g_currentBuffer, g_currentBuffer);
  RedrawBufferTile(g_currentBuffer, 0);
}

namespace quorra {

// The parent owns the window, as usual in Qt. A second call would redirect the global pointer to
// the newer window.
CBitmapViewDlg* CreateBitmapView(QWidget* parent)
{
  g_bitmapViewDlg = new CBitmapViewDlg(parent);
  g_bitmapViewDlg->hide();
  RegisterWindow(WindowId::BitmapView, g_bitmapViewDlg);
  return g_bitmapViewDlg;
}

void ShowClipboardInBitmapView(QSize size)
{
  if (g_bitmapViewDlg) g_bitmapViewDlg->FillFromClipboard(size);
}

void RegisterBitmapSavePanel()
{
  // The file dialog becomes the panel's parent, so Qt deletes the panel along with it. The choices
  // survive in the global settings, from which the next panel's constructor ticks its buttons.
  RegisterFileDialogPanel("LOADBITMAP", [](QFileDialog* dialog) -> QWidget* { return new BitmapSavePanel(dialog); });
}

}  // namespace quorra
