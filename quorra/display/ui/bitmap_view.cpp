#include "display/ui/bitmap_view.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImageReader>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "app/message_boxes.h"
#include "app/ui/image_printing.h"
#include "app/work_blocks.h"
#include "data/buffer_banks.h"
#include "display/bitmap_save.h"
#include "display/image_copy.h"
#include "display/picture_paste.h"
#include "display/picture_operations.h"
#include "display/tile_drawing.h"
#include "display/ui/image_export.h"
#include "platform/file_dialog_service.h"
#include "platform/ui/qt_file_dialog_service.h"
#include "platform/window_registry.h"

using namespace quorra;

namespace {

struct ViewCommand {
  int id;
  const char* caption;
};
// Menu 166, in its three menus.
const ViewCommand kFileCommands[] = {{32791, "Save Bitmap As..."}, {32792, "Open Bitmap..."}, {32780, "Print Bitmap..."}};
const ViewCommand kProcessCommands[] = {{32793, "Contrast"}, {32794, "Brightness"}, {32795, "Sharpen"},
                                        {32796, "Median"},   {32797, "Hist.equal.contrast"}, {32807, "Emboss"},
                                        {32810, "Free Rotate"}, {32811, "Shear"}};
const ViewCommand kEditCommands[] = {{32779, "Copy"}, {32919, "Copy to Buffer"}};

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
        if (!on || g_bitmapSaveSettings.format == f.code) return;
        ChooseBitmapFormat(g_bitmapSaveSettings, f);
        Refresh();
      });
      formatGrid->addWidget(button, i % 8, i / 8);
      m_formats[i] = button;
    }
    auto* bits = new QGroupBox(QStringLiteral("Bits per pixel"), this);
    auto* bitsRow = new QHBoxLayout(bits);
    for (int i = 0; i < 4; ++i) {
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
      if (on == (g_bitmapSaveSettings.enableAll != 0)) return;
      g_bitmapSaveSettings.enableAll = on ? 1 : 0;
      Refresh();
    });
    layout->addWidget(formats, 0, 0, 2, 1);
    layout->addWidget(bits, 0, 1);
    layout->addWidget(m_all, 1, 1);
    Refresh();
  }

  void Refresh()
  {
    const BitmapSaveSettings& s = g_bitmapSaveSettings;
    for (int i = 0; i < kBitmapFormatCount; ++i) {
      m_formats[i]->setEnabled(IsBitmapFormatEnabled(kBitmapFormats[i], s.enableAll != 0));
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

// The amount of an operation, asked with its range; false when the dialog was cancelled.
bool AskAmount(QWidget* owner, const char* title, const char* label, int low, int high, int start, int& value)
{
  bool ok = false;
  value = QInputDialog::getInt(owner, QString::fromLatin1(title), QString::fromLatin1(label), start, low, high, 1, &ok);
  return ok;
}

bool AskAngle(QWidget* owner, const char* title, const char* label, double low, double high, double& value)
{
  bool ok = false;
  value = QInputDialog::getDouble(owner, QString::fromLatin1(title), QString::fromLatin1(label), 0.0, low, high, 2, &ok);
  return ok;
}

}  // namespace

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
  g_bitmapSaveSettings = BitmapSaveSettings{};
}

void CBitmapViewDlg::SetPicture(const QImage& picture)
{
  m_picture = picture;
  m_view->setPixmap(QPixmap::fromImage(picture));
}

void CBitmapViewDlg::FillFromClipboard(QSize size)
{
  m_view->setFixedSize(size);
  resize(std::max(size.width(), 150) + 5, size.height() + 40);
  showNormal();
  const QImage pasted = QGuiApplication::clipboard()->image();
  if (pasted.isNull()) {
    ShowWarning(this, "paste not ready");
    return;
  }
  SetPicture(pasted);
}

void CBitmapViewDlg::RunCommand(int id)
{
  switch (id) {
    case 32791: OnSaveBitmapAs(); break;
    case 32792: OnOpenBitmap(); break;
    case 32780: SchedulePrintWindow(this); break;
    case 32779: PutPictureOnClipboard(m_picture); break;
    case 32919: CopyToBuffer(); break;
    default: ApplyOperation(id); break;
  }
}

void CBitmapViewDlg::ApplyOperation(int id)
{
  if (m_picture.isNull()) return;
  QImage result;
  int amount = 0;
  double angle = 0.0;
  switch (id) {
    case 32793:
      if (AskAmount(this, "Contrast", "Contrast [%]", -100, 100, 0, amount)) result = AdjustContrast(m_picture, amount);
      break;
    case 32794:
      if (AskAmount(this, "Brightness", "Brightness", -255, 255, 0, amount)) result = AdjustBrightness(m_picture, amount);
      break;
    case 32795:
      if (AskAmount(this, "Sharpen", "Sharpen [%]", 0, 100, 50, amount)) result = SharpenPicture(m_picture, amount);
      break;
    case 32796: result = MedianPicture(m_picture); break;
    case 32797: result = EqualizePicture(m_picture); break;
    case 32807: result = EmbossPicture(m_picture); break;
    case 32810:
      if (AskAngle(this, "Free Rotate", "Angle [degrees]", -360.0, 360.0, angle)) result = RotatePicture(m_picture, angle);
      break;
    case 32811:
      if (AskAngle(this, "Shear", "Shear [x per y]", -1.0, 1.0, angle)) result = ShearPicture(m_picture, angle);
      break;
    default: return;
  }
  if (result.isNull()) return;
  SetPicture(result);
  m_view->setFixedSize(result.size());
}

void CBitmapViewDlg::OnSaveBitmapAs()
{
  FileDialogRequest request;
  request.owner = this;
  request.title = "Save Bitmap";
  request.filters = {{"bitmap files", "*.*"}};
  request.initialFolder = m_lastFolder;
  request.saveDialog = true;
  request.mustExist = false;
  request.panel = "LOADBITMAP";
  const FileDialogResult result = CurrentFileDialogService().RunOpenFileDialog(request);
  if (!result.accepted || result.paths.empty()) return;
  const std::string path = BitmapFileName(result.paths.front(), g_bitmapSaveSettings);
  if (QFileInfo::exists(QString::fromLocal8Bit(path)) && AskOkCancel(this, "FILE already exists! Overwrite ?") != 1)
    return;
  if (SaveBitmapFile(m_picture, path, g_bitmapSaveSettings) != 0) ShowWarning(this, "error while saving bitmap file");
}

void CBitmapViewDlg::OnOpenBitmap()
{
  if (m_picture.isNull()) CopyExportImage(kPictureAsShown);
  FileDialogRequest request;
  request.owner = this;
  request.title = "Open Image";
  request.filters = {{"All ", "*.*"}, {"CMP", "*.cmp"}, {"JPEG", "*.jpg"}, {"TIFF", "*.tif"}};
  request.initialFolder = m_lastFolder;
  const FileDialogResult result = CurrentFileDialogService().RunOpenFileDialog(request);
  if (!result.accepted || result.paths.empty()) return;
  QImageReader reader(QString::fromLocal8Bit(result.paths.front()));
  reader.setDecideFormatFromContent(true);
  const QImage loaded = reader.read();
  if (loaded.isNull()) {
    ShowWarning(this, "Unable to open image file");
    return;
  }
  SetPicture(loaded);
  m_view->setFixedSize(loaded.size());
  m_lastFolder = QFileInfo(QString::fromLocal8Bit(result.paths.front())).absolutePath().toLocal8Bit().toStdString() + "/";
}

void CBitmapViewDlg::CopyToBuffer()
{
  if (!PutPictureOnClipboard(m_picture)) return;
  BufferRecord& r = *g_bufferTable[g_currentBuffer];
  if (!PasteBitmapToBuffer(this, kPasteToBufferCommand, g_displayBitmapInfo, r)) return;
  r.partial_data = 0;
  StoreValidCount(r, r.samples_x * r.samples_y);
  RedrawBufferTile(g_currentBuffer, 0);
}

namespace quorra {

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
  RegisterFileDialogPanel("LOADBITMAP", [](QFileDialog* dialog) -> QWidget* { return new BitmapSavePanel(dialog); });
}

}  // namespace quorra
