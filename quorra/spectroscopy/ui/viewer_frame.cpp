#include "spectroscopy/ui/viewer_frame.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <strings.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>

#include "app/file_list_commands.h"
#include "app/services.h"
#include "app/ui/main_frame.h"
#include "control/controller_base.h"
#include "control/controller_state.h"
#include "data/buffer_banks.h"
#include "data/buffer_record.h"
#include "data/data_folder.h"
#include "data/scan_settings.h"
#include "data/view_only_state.h"
#include "display/ui/image_export.h"
#include "platform/file_dialog_service.h"
#include "platform/message_boxes.h"
#include "platform/system_version.h"
#include "platform/ui/fitting_scroll.h"
#include "platform/window_registry.h"
#include "spectroscopy/buffer_matrix.h"
#include "spectroscopy/curve_rebuilding.h"
#include "spectroscopy/output_values.h"
#include "spectroscopy/page_buffers.h"
#include "spectroscopy/page_files.h"
#include "spectroscopy/page_refresh.h"
#include "spectroscopy/page_setup.h"
#include "spectroscopy/page_tools.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_data_file.h"
#include "spectroscopy/spectroscopy_profile.h"
#include "spectroscopy/ui/spectroscopy_mult_buffer.h"
#include "spectroscopy/ui/spectroscopy_page_window.h"
#include "spectroscopy/ui/xt_recorder_window.h"

namespace quorra {

namespace {

// The viewer of a slot as the main window's slot table holds it.
CIVFrameNew* FrameOfSlot(int slot)
{
  return qobject_cast<CIVFrameNew*>(g_spectroscopyFrames[slot].data());
}

// The pages of the viewers that show files; the live pages belong to their windows' start-up.
std::unique_ptr<SpectroscopyPage> g_viewerPages[kSpectroscopySlots];

const char* const kTopMenuTitles[5] = {"File", "Mode", "Options", "2nd Channel", "3rd Channel"};
// What a live page sweeps and records: a page that shows a viewed file offers none of it (a Mode
// item would write the file's settings over the preference set's settings file).
const char* const kViewOnlyGreyedMenus[3] = {"Mode", "2nd Channel", "3rd Channel"};

// A page of the sheet that another part of the viewer fills.
QWidget* SheetPage(const char* caption, QWidget* parent)
{
  auto* page = new QWidget(parent);
  page->setObjectName(QString::fromLatin1(caption));
  page->setAccessibleName(QString::fromLatin1(caption));
  return page;
}

}  // namespace

CIVSheetNew::CIVSheetNew(CIVSpectroscopyXY* spectroscopyPage, QWidget* parent)
    : QTabWidget(parent), m_spectroscopy(spectroscopyPage)
{
  setWindowTitle("Spectroscopy");
  const auto& page = spectroscopyPage->Page();
  auto* multiBuffer = new CSpectMultBuffer(page.viewerSlot, this);
  m_multiBuffer = multiBuffer;
  // The live viewers take their live recorders once start-up has made them; a viewer of a file
  // gets a view-only recorder of its kind.
  if (page.viewerSlot >= 2)
    m_recorder = MakeRecorderPage(page.viewerSlot, page.pageKind, this);
  else
    m_recorder = SheetPage("signal vs. time", this);
  addTab(m_spectroscopy, "X vs. Y");
  addTab(ScrolledMultBufferPage(multiBuffer, this), "Spectroscopy Buffers A to Y");
  addTab(m_recorder, "signal vs. time");
  // The pages are activated last to first so that each exists, the spectroscopy page shown.
  for (int i : {2, 1, 0}) setCurrentIndex(i);
}

void CIVSheetNew::SetRecorderPage(QWidget* recorder)
{
  if (!recorder || recorder == m_recorder) return;
  const int current = currentIndex();
  removeTab(2);
  delete m_recorder;
  m_recorder = recorder;
  insertTab(2, recorder, "signal vs. time");
  setCurrentIndex(current);
}

ViewerPage CIVSheetNew::VisiblePage() const
{
  const int index = currentIndex();
  return index == 1 ? ViewerPage::MultiBuffer : index == 2 ? ViewerPage::Recorder : ViewerPage::Spectroscopy;
}

CIVFrameNew::CIVFrameNew(int slot, CIVSpectroscopyXY* page, QWidget* owner)
    : QMainWindow(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                             Qt::WindowCloseButtonHint),
      m_slot(slot),
      m_kind(slot % 2)
{
  setWindowTitle("Spectroscopy");
  // The sheet scrolls where the screen is too small for its pages (the spectroscopy page needs some
  // 990 pixels of height).
  auto* scroll = new FittingScroll(this);
  m_sheet = new CIVSheetNew(page, scroll);
  scroll->setWidget(m_sheet);
  setCentralWidget(scroll);
  BuildMenu();
  SetViewOnlyMenus(Page().viewOnly != 0, false);
  connect(m_sheet, &QTabWidget::currentChanged, this, [this] {
    if (m_sheet->SpectroscopyPage()) UpdateMenuStates();
  });
  g_spectroscopyFrames[slot] = this;
  SetLayoutProperties();
}

CIVFrameNew::~CIVFrameNew()
{
  // The sheet and its pages are taken down after this frame's own part: the tab changes that their
  // removal signals must not reach a frame whose page is already gone.
  disconnect(m_sheet, nullptr, this, nullptr);
}

SpectroscopyPage& CIVFrameNew::Page() const
{
  return m_sheet->SpectroscopyPage()->Page();
}

CIVSpectroscopyXY* CIVFrameNew::PageWindow() const
{
  return m_sheet->SpectroscopyPage();
}

QAction* CIVFrameNew::MenuItem(int id) const
{
  const auto it = m_items.find(id);
  return it == m_items.end() ? nullptr : it->second;
}

QMenu* CIVFrameNew::TopMenu(const QString& title) const
{
  for (QMenu* menu : m_menus)
    if (menu->title() == title) return menu;
  return nullptr;
}

QAction* CIVFrameNew::AddItem(QMenu* menu, int id, const char* caption, bool checkable)
{
  QAction* action = menu->addAction(QString::fromLatin1(caption));
  action->setData(id);
  action->setCheckable(checkable);
  connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
  m_items[id] = action;
  return action;
}

void CIVFrameNew::BuildMenu()
{
  for (QMenu* menu : m_menus) delete menu;
  m_menus.clear();
  m_items.clear();
  menuBar()->clear();
  for (const char* title : kTopMenuTitles) m_menus.push_back(menuBar()->addMenu(QString::fromLatin1(title)));
  QMenu* file = m_menus[0];
  AddItem(file, kCmdOpenData, "Open Data...");
  AddItem(file, kCmdSaveDataAs, "Save Data As...");
  AddItem(file, kCmdPrintWindow, "Print Window...");
  AddItem(file, kCmdPrintData, "Print Data...");
  AddItem(file, kCmdCopy, "Copy");
  AddItem(file, kCmdCopyRoi, "Copy ROI Numerically");
  AddItem(file, kCmdCompactView, "Compact View");
  file->addSeparator();
  static const char* const kFileItems[4] = {"File1", "File2", "File3", "File4"};
  for (int i = 0; i < 4; ++i) AddItem(file, kCmdRecentFirst + i, kFileItems[i]);
  m_menus[1]->addAction("x")->setEnabled(false);
  QMenu* options = m_menus[2];
  AddItem(options, kCmdSaveAsText, "Save Data As Text", true);
  AddItem(options, kCmdSaveAllBuffers, "Save All Buffers", true);
  AddItem(options, kCmdFilenameIncrement, "Filename ++", true);
  AddItem(options, kCmdAutoSave, "Auto Save", true);
  // The input items in menu order, named after the page's inputs, each choosing its input.
  for (int channel = 1; channel <= 2; ++channel) {
    QMenu* menu = m_menus[2 + channel];
    AddItem(menu, channel == 1 ? kCmdEnable2ndChannel : kCmdEnable3rdChannel,
            channel == 1 ? "Enable 2nd Channel" : "Enable 3rd Channel", true);
    int number = 0;
    for (const ChannelMenuEntry& entry : ChannelMenuEntries(Page(), channel, false)) {
      ++number;
      const std::string caption = entry.text.empty() ? "In" + std::to_string(number) : entry.text;
      QAction* action = AddItem(menu, entry.commandId, caption.c_str(), true);
      disconnect(action, &QAction::triggered, this, nullptr);
      connect(action, &QAction::triggered, this,
              [this, channel, input = entry.input] { OnChannelInput(channel, input); });
    }
  }
  TrimMenuForSlot(false);
  RefreshChecks();
}

void CIVFrameNew::RemoveTopMenu(const QString& title)
{
  QMenu* menu = TopMenu(title);
  if (!menu) return;
  for (auto it = m_items.begin(); it != m_items.end();)
    it = it->second->parent() == menu || menu->actions().contains(it->second) ? m_items.erase(it) : std::next(it);
  menuBar()->removeAction(menu->menuAction());
  m_menus.erase(std::find(m_menus.begin(), m_menus.end(), menu));
  menu->deleteLater();
}

void CIVFrameNew::GreyTopMenu(const QString& title)
{
  if (QMenu* menu = TopMenu(title)) menu->menuAction()->setEnabled(false);
}

void CIVFrameNew::TrimMenuForSlot(bool restoring)
{
  if (m_slot == 0) {
    if (restoring)
      for (const char* title : {"Mode", "2nd Channel", "3rd Channel"}) GreyTopMenu(title);
    return;
  }
  RemoveTopMenu("3rd Channel");
  RemoveTopMenu("2nd Channel");
  if (m_slot == 1) {
    if (restoring) GreyTopMenu("Mode");
    return;
  }
  RemoveTopMenu("Mode");
  if (!restoring)
    for (int id : {kCmdFilenameIncrement, kCmdAutoSave})
      if (QAction* item = MenuItem(id)) item->setEnabled(false);
}

void CIVFrameNew::RefreshChecks()
{
  const SpectroscopyPage& page = Page();
  // "Save Data As Text" shows the text flag of the page it acts on: the recorder's own while its
  // page is shown.
  bool asText = page.ascii_format != 0;
  if (m_sheet->VisiblePage() == ViewerPage::Recorder)
    if (CxtSpectroscopy* recorder = ViewerRecorder(m_slot)) asText = recorder->Recorder().asciiFormat != 0;
  const struct {
    int id;
    bool on;
  } checks[] = {{kCmdSaveAsText, asText},
                {kCmdSaveAllBuffers, page.store_all != 0},
                {kCmdFilenameIncrement, FileToolState(page).numberingChecked},
                {kCmdAutoSave, page.auto_save != 0},
                {kCmdEnable2ndChannel, page.store_aux != 0},
                {kCmdEnable3rdChannel, page.ch3_enabled != 0}};
  for (const auto& c : checks)
    if (QAction* item = MenuItem(c.id)) item->setChecked(c.on);
  // The input entries: the channel's input checked (one at a time), offered while the channel is on,
  // the upper inputs only with the interface board; named after the page's present inputs.
  const bool board = g_hardwareInfo.interfaceBoard != 0;
  for (int channel = 1; channel <= 2; ++channel)
    for (const ChannelMenuEntry& entry : ChannelMenuEntries(page, channel, board))
      if (QAction* item = MenuItem(entry.commandId)) {
        if (!entry.text.empty()) item->setText(QString::fromLatin1(entry.text.c_str()));
        item->setEnabled(entry.enabled);
        item->setChecked(entry.checked);
      }
}

void CIVFrameNew::SetLayoutProperties()
{
  setProperty("viewOnlyLayout", Page().viewOnly != 0);
  setProperty("compactView", m_compact);
}

void CIVFrameNew::ApplyMenuStates(ViewerPage visible)
{
  const SpectroscopyPage& page = Page();
  const ViewerMenuStates states = MenuStatesFor(visible, page.viewOnly != 0, page.auto_save != 0);
  for (int id : states.enabled)
    if (QAction* item = MenuItem(id)) item->setEnabled(true);
  for (int id : states.greyed)
    if (QAction* item = MenuItem(id)) item->setEnabled(false);
}

void CIVFrameNew::UpdateMenuStates()
{
  SetLayoutProperties();
  ApplyMenuStates(m_sheet->VisiblePage());
  for (int i = 0; i < 4; ++i)
    if (QAction* item = MenuItem(kCmdRecentFirst + i)) {
      item->setText(QString::fromLocal8Bit(g_spectroscopyRecentFiles[m_kind][i]));
    }
  RefreshChecks();
}

void CIVFrameNew::OnChannelInput(int channel, int input)
{
  SpectroscopyPage& page = Page();
  (channel == 1 ? page.aux_input_id : page.ch3_input_id) = input;
  if (input != 99) UpdateScaleFactors(page);
  if (m_sheet->VisiblePage() == ViewerPage::Spectroscopy) PageWindow()->OnRefresh();
  RefreshChecks();
}

void CIVFrameNew::OnCommand(int id)
{
  SpectroscopyPage& page = Page();
  const ViewerPage visible = m_sheet->VisiblePage();
  switch (id) {
    case kCmdOpenData:
      OpenInNewViewer(-1);
      break;
    case kCmdSaveDataAs:
      if (visible == ViewerPage::Recorder) {
        spectroscopy().SaveRecordingAs(m_slot);
      } else {
        SavePageData(page, page.currentBuffer, true, this);
        PageWindow()->OnRefresh();
      }
      break;
    case kCmdPrintWindow:
      shell().SchedulePrintWindow(m_sheet->currentWidget());
      break;
    case kCmdPrintData:
      if (visible != ViewerPage::Spectroscopy) break;
      PrintData(*this);
      PageWindow()->OnRefresh();
      break;
    case kCmdCopy:
      // The picture shows the page as it stands now, its read-outs included.
      if (visible == ViewerPage::Spectroscopy) {
        PageWindow()->OnRefresh();
        PageWindow()->ShowLiveReadouts();
      } else if (auto* recorder = qobject_cast<CxtSpectroscopy*>(m_sheet->RecorderPage());
                 recorder && visible == ViewerPage::Recorder) {
        recorder->Refresh();
      }
      CopyScreenWindowToClipboard(m_sheet->currentWidget());
      break;
    case kCmdCopyRoi:
      if (visible == ViewerPage::Spectroscopy) CopyCursorRangeToClipboard(page);
      break;
    case kCmdCompactView:
      OnCompactView();
      break;
    case kCmdSaveAsText:
      if (visible == ViewerPage::Recorder)
        spectroscopy().ToggleRecorderTextFormat(m_slot);
      else
        page.ascii_format = !page.ascii_format;
      break;
    case kCmdSaveAllBuffers:
      page.store_all = !page.store_all;
      break;
    case kCmdFilenameIncrement:
      page.file_incr = !page.file_incr;
      break;
    case kCmdAutoSave:
      if (page.auto_save)
        page.auto_save = 0;
      else if (AskSaveName(page, this, page.currentBuffer) == 0)
        page.auto_save = 1;
      UpdateMenuStates();
      PageWindow()->UpdateFileTools();
      break;
    case kCmdEnable2ndChannel:
      page.store_aux = !page.store_aux;
      if (!page.store_aux) page.ch3_enabled = page.split_plot_id = 0;
      PageWindow()->OnRefresh();
      break;
    case kCmdEnable3rdChannel:
      page.ch3_enabled = !page.ch3_enabled;
      if (page.ch3_enabled)
        page.store_aux = 1;
      else
        page.split_plot_id = 0;
      PageWindow()->OnRefresh();
      break;
    default:
      if (id >= kCmdRecentFirst && id < kCmdRecentFirst + 4) OpenInNewViewer(id - kCmdRecentFirst);
      break;
  }
  RefreshChecks();
}

void CIVFrameNew::FillPlotMenu(const std::vector<std::string>& names, int firstId)
{
  QMenu* mode = TopMenu("Mode");
  if (!mode) return;
  // Only the profile entries are refilled: "Modify Profile", appended by the access code, stays
  // below them (clearing the menu would delete it under the frame's own record of it).
  QAction* modify = MenuItem(kCmdModifyProfile);
  for (QAction* old : mode->actions())
    if (old != modify) delete old;
  for (size_t i = 0; i < names.size(); ++i) {
    auto* item = new QAction(QString::fromLatin1(names[i].c_str()), mode);
    mode->insertAction(modify, item);
    item->setData(firstId + static_cast<int>(i));
    item->setCheckable(true);
    item->setChecked(strcasecmp(names[i].c_str(), Page().profileName) == 0);
    connect(item, &QAction::triggered, this, [this, name = names[i]] { SwitchProfile(name); });
  }
}

int CIVFrameNew::SwitchProfile(const std::string& name)
{
  const int result = SwitchPageProfile(Page(), name, this);
  if (result == 0) {
    PageWindow()->OnRefresh();
    setFocus();
  }
  return result;
}

void CIVFrameNew::AddModifyProfileItem()
{
  if (MenuItem(kCmdModifyProfile) || m_menus.size() < 2) return;
  QAction* item = m_menus[1]->addAction("Modify Profile");
  item->setData(kCmdModifyProfile);
  m_items[kCmdModifyProfile] = item;
  connect(item, &QAction::triggered, this, [this] { spectroscopy().EditProfile(m_slot); });
}

void CIVFrameNew::SetViewOnlyMenus(bool viewOnly, bool changed)
{
  if (QAction* item = MenuItem(kCmdCompactView)) item->setEnabled(viewOnly);
  if (!changed) return;
  // "Auto Save" and "Filename ++" follow the layout at once, not at the next change of page.
  UpdateMenuStates();
  m_viewOnlyMenus = viewOnly;
  for (const char* title : kViewOnlyGreyedMenus)
    if (QMenu* menu = TopMenu(title)) menu->menuAction()->setEnabled(!viewOnly);
}

void CIVFrameNew::OnCompactView()
{
  m_compact = !m_compact;
  SetLayoutProperties();
  hide();
  // A compact viewer shows its plot alone: the sheet's tabs and the pages' controls go.
  m_sheet->tabBar()->setVisible(!m_compact);
  // The pages' controls need far more room than a compact frame has; sized by them the sheet would
  // scroll, showing a corner of the plot. Compact, it takes the frame's size and the plot covers it.
  const QSizePolicy::Policy policy = m_compact ? QSizePolicy::Ignored : QSizePolicy::Preferred;
  m_sheet->setSizePolicy(policy, policy);
  PageWindow()->SetCompact(m_compact);
  if (auto* recorder = qobject_cast<CxtSpectroscopy*>(m_sheet->RecorderPage())) recorder->SetCompact(m_compact);
  if (m_compact) {
    m_sizeBeforeCompact = {size(), minimumSize(), maximumSize()};
    setWindowFlag(Qt::Tool, true);
    if (QAction* item = MenuItem(kCmdCompactView)) item->setText("Restore View");
    while (m_menus.size() > 1) RemoveTopMenu(m_menus.back()->title());
    setFixedSize(270, 227);
  } else {
    // The tool type shares its bits with the plain window type: clearing it would leave a child
    // widget inside the owner, so the type is set back whole.
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Window);
    BuildMenu();
    TrimMenuForSlot(true);
    delete m_items[kCmdModifyProfile];
    m_items.erase(kCmdModifyProfile);
    UpdateMenuStates();
    SetViewOnlyMenus(Page().viewOnly != 0, m_viewOnlyMenus);
    // Back to the size the viewer had: its pages are laid out for it, and a smaller fixed frame
    // would stack their controls over each other.
    setMinimumSize(m_sizeBeforeCompact.minimum);
    setMaximumSize(m_sizeBeforeCompact.maximum);
    resize(m_sizeBeforeCompact.size);
  }
  show();
}

void CIVFrameNew::ShowViewer(bool toTop)
{
  if (isMinimized())
    showNormal();
  else
    show();
  if (toTop) {
    raise();
    activateWindow();
  }
}

void CIVFrameNew::closeEvent(QCloseEvent* event)
{
  // The close box of a live viewer is how the operator closes its page.
  if (CIVSpectroscopyXY* page = PageWindow()) page->AskToStopSweep();
  hide();
  event->ignore();
  // The main window's View menu shows the viewer as closed at once, not when it is opened next.
  shell().UpdateViewMenuChecks();
}

namespace {

// What the slot search sees of the viewers.
class FrameSlotProbe : public ViewerSlotProbe {
 public:
  bool HasFrame(int slot) const override { return FrameOfSlot(slot) != nullptr; }
  bool IsHidden(int slot) const override { return FrameOfSlot(slot) && FrameOfSlot(slot)->isHidden(); }
  bool HoldsData(int slot) const override
  {
    const SpectroscopyPage* page = g_spectroscopyPages[slot];
    return (page && HasData(*page, -1)) || spectroscopy().HasRecording(slot);
  }
};

bool EndsWithDataExtension(const std::string& path)
{
  if (path.size() < 4) return false;
  const char* tail = path.c_str() + path.size() - 4;
  return strcasecmp(tail, ".ivs") == 0 || strcasecmp(tail, ".ech") == 0;
}

}  // namespace

int FindFreeViewerSlot(int kind)
{
  const int slot = FindFreeSlot(kind, g_viewOnly != 0, FrameSlotProbe());
  if (slot < 0) return -1;
  if (!FrameOfSlot(slot) && !CreateViewerSlot(slot, kind, 1)) return -1;
  return slot;
}

void CIVFrameNew::OpenInNewViewer(int recentIndex)
{
  int slot = FindFreeViewerSlot(m_kind);
  if (slot < 0) {
    ShowWarning(this, "Unable to Open a New Spectroscopy Viewer Window.\nData are loaded into Current Window.");
    slot = m_slot;
  }
  std::vector<std::string> paths;
  if (recentIndex >= 0 && recentIndex < 4) {
    paths.push_back(g_spectroscopyRecentFiles[m_kind][recentIndex]);
  } else {
    CIVFrameNew* target = FrameOfSlot(slot);
    FileDialogRequest request;
    request.owner = target ? static_cast<QWidget*>(target->PageWindow()) : this;
    request.title = m_kind == 1 ? "Open EC Files" : "Open Spectroscopy Files";
    if (m_kind == 1)
      request.filters = {{"Spectroscopy files(*.ech)", "*.ech"}, {"EC vs. time files(*.xts)", "*.xts"}};
    else
      request.filters = {{"Spectroscopy files(*.ivs)", "*.ivs"}, {"SPS vs. time files(*.xt1)", "*.xt1"}};
    request.filterIndex = m_sheet->VisiblePage() == ViewerPage::Recorder ? 2 : 1;
    request.initialFolder = FolderOrDataFolder(g_spectroscopyLastFolder[m_kind]);
    request.initialName = Page().fileNames[std::clamp(Page().currentBuffer, 0, kSpectroscopyLetters - 1)];
    request.multipleSelection = true;
    const FileDialogResult result = CurrentFileDialogService().RunOpenFileDialog(request);
    if (!result.accepted) return;
    paths = result.paths;
    const OsVersionInfo system = CurrentOsVersion();
    OrderChosenNames(paths, system.major, system.minor);
  }
  CIVFrameNew* last = this;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (i > 0) {
      const int next = FindFreeViewerSlot(m_kind);
      if (next >= 0) slot = next;
    }
    const std::string& path = paths[i];
    if (path.size() < 4) return;
    CIVFrameNew* target = FrameOfSlot(slot);
    if (!target) return;
    last = target;
    if (EndsWithDataExtension(path)) {
      int select = -1;
      SpectroscopyPage& page = target->Page();
      if (OpenPageDataFile(page, -1, path, &select, target->PageWindow()) == 0) {
        // A buffer past Z means A; none chosen by the file leaves the current buffer as it is.
        if (select >= kSpectroscopyLetters) select = 0;
        if (select >= 0) SelectBuffer(page, select);
        if (page.simult_scale) UpdateSweepRangeDisplay(page);
      }
      target->PageWindow()->OnRefresh();
      target->Sheet()->setCurrentIndex(0);
    } else {
      spectroscopy().LoadRecorderData(slot, path);
      target->Sheet()->setCurrentIndex(2);
    }
    target->ShowViewer(true);
  }
  if (paths.size() > 1) shell().TileSpectroscopyWindows(m_kind);
  last->UpdateMenuStates();
}

CIVFrameNew* ViewerFrame(int slot)
{
  return slot >= 0 && slot < kSpectroscopySlots ? FrameOfSlot(slot) : nullptr;
}

CIVSpectroscopyXY* ViewerPageWindow(int slot)
{
  CIVFrameNew* frame = ViewerFrame(slot);
  return frame ? frame->PageWindow() : nullptr;
}

CxtSpectroscopy* ViewerRecorder(int slot)
{
  if (CxtSpectroscopy* live = LiveRecorder(slot)) return live;
  CIVFrameNew* frame = ViewerFrame(slot);
  return frame ? qobject_cast<CxtSpectroscopy*>(frame->Sheet()->RecorderPage()) : nullptr;
}

CIVFrameNew* CreateLiveViewer(int slot, CIVSpectroscopyXY* page, QWidget* owner)
{
  auto* frame = new CIVFrameNew(slot, page, owner);
  frame->move(7 * slot, 10 * slot + 44);
  RegisterWindow(slot == 0 ? WindowId::PointSpectroscopyViewer : WindowId::EcViewer, frame);
  return frame;
}

int CreateViewerSlot(int slot, int kind, int viewOnly)
{
  if (slot < 0 || slot >= kSpectroscopySlots) return 0;
  if (!FrameOfSlot(slot)) {
    if (!g_viewerPages[slot]) g_viewerPages[slot] = std::make_unique<SpectroscopyPage>();
    SpectroscopyPage& page = *g_viewerPages[slot];
    SetUpPageForKind(page, kind, slot);
    page.viewOnly = viewOnly ? 1 : 0;
    page.sweep_arg_0 = 0;
    g_spectroscopyPages[slot] = &page;
    auto* window = new CIVSpectroscopyXY(page);
    auto* frame = new CIVFrameNew(slot, window, qobject_cast<QWidget*>(RegisteredWindow(WindowId::MainFrame)));
    frame->move(7 * slot, 10 * slot + 44);
  }
  CIVFrameNew* frame = FrameOfSlot(slot);
  if (!frame) {
    ShowWarning(nullptr, "No spectrsocpy frame propertySheet");
    return 0;
  }
  SpectroscopyPage& page = frame->Page();
  if (g_currentBuffer >= 0 && g_bufferTable[g_currentBuffer])
    UpdatePageCalibration(page, g_bufferTable[g_currentBuffer]->calibration.values);
  if (!page.profileName[0]) {
    std::snprintf(page.profileName, sizeof page.profileName, "%s",
                  DefaultProfileName(kind, g_bufferTable[0] ? g_bufferTable[0]->op_mode : 'S').c_str());
  }
  // Readings and counts of an earlier use of the slot are no part of the new viewer.
  page.sweep.liveReadings[0] = page.sweep.liveReadings[1] = 0;
  page.sweep.averagingWord = 0;
  std::memset(&page.sweep.sweepCounters, 0, sizeof page.sweep.sweepCounters);
  std::memset(&page.sweep.curvePending, 0, sizeof page.sweep.curvePending);
  for (char* name : page.fileNames) std::snprintf(name, sizeof page.fileNames[0], "%s", g_scanSettings.Default_name);
  LoadDataFile(page, PageSettingsPath(page, DataFileExtension(page)), -1, nullptr, nullptr, true);
  spectroscopy().LoadRecorderFile(slot, PageSettingsPath(page, RecorderFileExtension(page)));
  InitPlotState(page);
  MarkOverlayBuffers(page);
  frame->SetLayoutProperties();
  frame->PageWindow()->OnRefresh();
  return 1;
}

namespace {

void InitLiveViewer(int slot)
{
  SpectroscopyPage* page = g_spectroscopyPages[slot];
  if (!page) return;
  // The live recorder, made beside the page, becomes the viewer's signal-versus-time page.
  if (CIVFrameNew* frame = ViewerFrame(slot)) frame->Sheet()->SetRecorderPage(LiveRecorder(slot));
  LoadInitialPageFiles(*page);
  InitPlotState(*page);
  // The Mode menus offer the profiles found now, for either live page that starts.
  BuildPlotMenu();
  MarkOverlayBuffers(*page);
  if (CIVSpectroscopyXY* window = ViewerPageWindow(slot)) window->OnRefresh();
  // The File menu names the recent files of the page's kind from the start.
  if (CIVFrameNew* frame = ViewerFrame(slot)) frame->UpdateMenuStates();
  page->started = 1;
}

}  // namespace

void InitSpectroscopyWindow()
{
  InitLiveViewer(0);
}

void InitECWindow()
{
  InitLiveViewer(1);
  if (g_currentBuffer >= 0 && g_bufferTable[g_currentBuffer] && g_spectroscopyPages[0])
    UpdatePageCalibration(*g_spectroscopyPages[0], g_bufferTable[g_currentBuffer]->calibration.values);
}

}  // namespace quorra
