// The Data Buffers window's menu bar, its tool bar of named bands with the tools addressed by
// their ids, the tool states, and the canvas's mouse handling under the current mouse tool.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "analysis/filter_commands.h"
#include "analysis/services.h"
#include "app/shell_state.h"
#include "app/ui/image_printing.h"
#include "app/work_blocks.h"
#include "commands/acquired_data_saving.h"
#include "control/controller_state.h"
#include "control/sps_grid_data.h"
#include "data/buffer_banks.h"
#include "data/preference_file.h"
#include "data/scan_settings.h"
#include "data/setup_sheet.h"
#include "data/view_only_state.h"
#include "display/buffer_window_commands.h"
#include "display/frame_tools.h"
#include "display/mouse_tool_state.h"
#include "display/picture_paste.h"
#include "display/tile_drawing.h"
#include "display/tool_mouse.h"
#include "display/ui/buffer_window.h"
#include "display/undo_files.h"
#include "platform/file_stream.h"
#include "platform/message_boxes.h"
#include "platform/ui/wrapping_band.h"
#include "spectroscopy/grid_maps.h"

using namespace quorra;

namespace {

// BuildMenu tests the id before it reads the caption, so a separator row can leave its caption
// null.
struct MenuItem {
  int id;  // 0 a separator
  const char* caption;
  bool checkable;
};

// Menu 150.
const MenuItem kFileMenu[] = {
    {kMenuOpenData, "Open Data...", false},         {kMenuOpenOldData, "Open quorra 2000 data...", false},
    {kMenuImportRaw, "Import Raw Data...", false},  {kMenuSaveData, "Save Data", false},
    {kMenuSaveDataAs, "Save Data As...", false},    {0, nullptr, false},
    {kMenuSelectFolder, "Select Folder...", false}, {0, nullptr, false},
};
// BuildMenu recognises this table by its address and adds the band toggles and "Customize" below
// its items, so those entries are kept in m_tools and run through ClickTool instead of
// RunMenuCommand.
const MenuItem kViewMenu[] = {
    {kMenuView2D, "2 D", true},
    {kMenuView3D, "3 D", true},
    {0, nullptr, false},
    {kMenuHideCoordinates, "Hide Coordinate System", true},
    {kMenuHideTipIcon, "Hide Tip Icon", true},
    {kMenuShowImageId, "Show Image ID", true},
    {kMenuShowTimeStamp, "Show Time Stamp", true},
};
const MenuItem kImageMenu[] = {
    {kMenuFrameCutout, "Frame Cutout", false},
    {0, nullptr, false},
    {32789, "Copy/Export Selected Image (No Labels)", false},
    {32831, "Copy/Export Selected Image 1:1", false},
    {32788, "Copy/Export Selected Image As Displayed", false},
    {32787, "Copy/Export Entire Window", false},
    {101, "Copy/Export Cutout (As Is)", false},
    {0, nullptr, false},
    {32816, "Print Selected Image (No Labels)", false},
    {32815, "Print Selected Image As Displayed", false},
    {kMenuPrintWindow, "Print Entire Window", false},
    {104, "Print Cutout (As Is)", false},
    {0, nullptr, false},
    {kMenuPaste, "Paste To Image Buffer", false},
    {kMenuImportImage, "Import Image (bmp,jpg,tif)", false},
};
const MenuItem kOptionsMenu[] = {
    {kMenuCrossSectionsAll, "Cross Sections on All Buffers", true},
    {kMenuSquareZoom, "Square Zoom Area", true},
    {kMenuCrosshair, "Crosshair Cursor Inside Image", true},
};

// The id is the key in m_tools and the number handed to ClickTool, so it has to be unique across
// all bands and the band toggles. Menu command ids and mouse tool numbers are separate series that
// may overlap with it: 101 is "MedianXY" here, a cutout command in the image menu, and the mouse
// tool that ticks tool 23.
struct Tool {
  int id;
  const char* caption;
  bool checkable;
};

const Tool kZoomBand[] = {
    {6, "Frame Zoom Cntr", true},
    {7, "Frame Corner", true},
    {5, "Relocate", true},
    {46, "Relocate Origin", true},
    {4, "Unzoom", false},
    {20012, "Undo", false},
    {36, "Select", true},
    {251, "Scroll forward", false},
    {252, "Scroll back", false},
    {37, "Position tip", true},
    {52, "Position tip direct", true},
    {38, "Edit Tippositions", true},
    {160, "Toggle Flexgrid", false},
    {150, "AtomTrack", true},
    {40, "Layout Modify", true},
};
const Tool kFileBand[] = {
    {20001, "Open", false},  {20002, "Save", false},     {20003, "Save As", false},
    {20008, "Print", false}, {51, "Cancel Save", false},
};
// The caption of tool 26 holds only until the first UpdateToolStates, which rewrites it from the
// power-spectrum pick chosen last.
const Tool kCrossSectionBand[] = {
    {23, "Horizontal", true},      {24, "Vertical", true},           {25, "Arbitrary", true},
    {26, "Horizontal  FFT", true}, {27, "Realtime", true},           {33, "Measure angle", true},
    {34, "Remove markers", false}, {39, "Multiple Sections", false}, {47, "Show EC XT", true},
    {48, "Show EC XY", true},      {49, "Show IV XT", true},
};
const Tool kProcessingBand[] = {
    {1, "Linearity Correction", false},
    {76, "Marking Frames", true},
    {77, "Marking Frame", true},
    {243, "Marking Frames Alike", true},
    {8, "Zoom To Frame", false},
    {18, "Square Zoom", false},
    {53, "Extract SPS bulk curve", true},
    {245, "Construct image from SPS", false},
    {246, "CITS Current Interval", false},
    {247, "F/D Trigger Topology", false},
    {248, "F/D Retract Adhesion Z", false},
    {249, "F/DRetract Adhesion V", false},
    {250, "F/D Stiffness A", false},
    {253, "CITS dI/dV(ds)", false},
    {254, "CITS dlnI/dV(ds)", false},
    {255, "CITS 0.95*sqr(dlnI/dV)", false},
    // What the levelling fits work on and with: the scope, the option and the fit order.
    {84, "Level This Buffer", false},
    {80, "Level Group", false},
    {81, "Level Buffers on Screen", false},
    {82, "Level All Buffers", false},
    {83, "Level Option", false},
    {239, "Fit Order 1", false},
    {240, "Fit Order 2", false},
    {241, "Fit Order 3", false},
    {242, "Fit Order 4", false},
};
// The levelling fits, the filters along one axis or both, the arithmetic, the matrix and the
// statistics, armed for "Execute Filter"; and the whole-image filters, which run at once.
const Tool kFilterBand[] = {
    {73, "level", true},
    {237, "flatten linebyline", true},
    {94, "MedianX", true},
    {100, "MedianY", true},
    {101, "MedianXY", true},
    {95, "SmoothX", true},
    {102, "SmoothY", true},
    {103, "SmoothXY", true},
    {106, "HighPassX", true},
    {107, "HighPassY", true},
    {108, "HighPassXY", true},
    {109, "Arithmetic", true},
    {114, "Matrix", true},
    {35, "Statistics", true},
    {90, "Rotate", false},
    {91, "MirrorX", false},
    {93, "Invert", false},
    {105, "Sharpen", false},
    {104, "Execute Filter", false},
};
// The power-spectrum picks; the one chosen last is what tool 26 starts.
const Tool kFftBand[] = {{1001, "Horizontal", true}, {1002, "Vertical", true}};
const Tool kPrintBand[] = {
    {44, "Frame new printarea", true},
    {41, "Show Printarea", true},
    {42, "C&opy", false},
    {43, "Print...", false},
};

// The tools that show or hide a band of the bar, offered in the View menu with the bar's
// customisation.
const struct BandToggle {
  int tool;
  const char* caption;
  // Has to equal a name BuildToolBar gives to AddBand, since the toggle finds its band in m_bands
  // by this text. The bands "BF", "FFT" and "BPO" have no toggle and are shown or hidden through
  // the Customize dialog or a layout file.
  const char* band;
} kBandToggles[] = {{19, "Status", "BST"},
                    {20, "Zoom", "BZM"},
                    {79, "File Tools", "BFI"},
                    {20009, "Cross Section", "BCR"},
                    {20010, "Printout", "BPR"}};

QMenu* AddMenu(QMenuBar* bar, const char* title)
{
  return bar->addMenu(QString::fromLatin1(title));
}

// Mode 0 and negative modes count as 2-D, and 1 and above as 3-D. The current buffer's table entry
// is read without a test, so it must exist.
bool Is2D()
{
  return g_bufferTable[g_currentBuffer]->view3d_draw_mode < 1;
}

}  // namespace

// Turns the tables into menus and files each action by id in m_commands, or in m_tools for the
// band toggles. UpdateToolStates and ShowRecentFiles index these maps without a test, so a command
// they use must have its row here. It runs in the constructor before the first UpdateToolStates.
void CBufferWindowDlg::BuildMenu()
{
  const struct {
    const char* title;
    const MenuItem* items;
    size_t count;
  } menus[] = {{"File", kFileMenu, std::size(kFileMenu)},
               {"View", kViewMenu, std::size(kViewMenu)},
               {"Print/Copy/Export Images", kImageMenu, std::size(kImageMenu)},
               {"Options", kOptionsMenu, std::size(kOptionsMenu)}};
  for (const auto& m : menus) {
    QMenu* menu = AddMenu(m_menuBar, m.title);
    for (size_t i = 0; i < m.count; ++i) {
      const MenuItem& item = m.items[i];
      if (!item.id) {
        menu->addSeparator();
        continue;
      }
      QAction* action = menu->addAction(QString::fromLatin1(item.caption));
      action->setObjectName(QString::number(item.id));
      action->setCheckable(item.checkable);
      const int id = item.id;
      // The triggered signal comes from a user's choice and not from setChecked, so
      // UpdateToolStates can set the menu ticks without blocking signals and without running the
      // command.
      connect(action, &QAction::triggered, this, [this, id] { RunMenuCommand(id); });
      m_commands[id] = action;
    }
    if (m.items == kViewMenu) {
      menu->addSeparator();
      for (const BandToggle& t : kBandToggles) {
        QAction* action = menu->addAction(QString::fromLatin1(t.caption));
        action->setObjectName(QString::number(t.tool));
        action->setCheckable(true);
        // Bands start out shown. Afterwards the tick follows the band's real state, which
        // UpdateToolStates copies back after each change.
        action->setChecked(true);
        const int tool = t.tool;
        connect(action, &QAction::triggered, this, [this, tool] { ClickTool(tool); });
        m_tools[tool] = action;
      }
      QAction* customize = menu->addAction(QStringLiteral("Customize"));
      customize->setObjectName(QStringLiteral("22"));
      connect(customize, &QAction::triggered, this, [this] { ClickTool(22); });
      m_tools[22] = customize;
    }
    // The file table ends with a separator, so the recent files stand in a section of their own.
    // Their ids run on from kMenuRecent1, which lets RunMenuCommand recognise them by range and
    // ShowRecentFiles address them by position.
    if (m.items == kFileMenu) {
      for (int k = 0; k < kRecentFileCount; ++k) {
        QAction* action = menu->addAction(QString());
        const int id = kMenuRecent1 + k;
        action->setObjectName(QString::number(id));
        connect(action, &QAction::triggered, this, [this, id] { RunMenuCommand(id); });
        m_commands[id] = action;
      }
    }
  }
  // The recent items were made without text; this fills them and hides the slots that have no
  // path.
  ShowRecentFiles();
}

// The name is the band's key in m_bands and is also what the layout file stores. After a rename, a
// saved file's line for the old name no longer matches and is passed over, so the band keeps its
// current state.
WrappingBand* CBufferWindowDlg::AddBand(const char* name, const char* title)
{
  auto* band = new WrappingBand(QString::fromLatin1(title), m_barArea);
  band->setObjectName(QString::fromLatin1(name));
  m_bands[name] = band;
  return band;
}

// Both kinds of tool end in ClickTool, but a checkable one gets there on any change of its tick,
// on or off. Code that sets such a tick must therefore block the action's signals first, or it
// starts the tool.
void CBufferWindowDlg::AddTool(WrappingBand* band, int tool, const char* caption, bool checkable)
{
  QAction* action = band->addAction(QString::fromLatin1(caption));
  action->setObjectName(QString::number(tool));
  action->setCheckable(checkable);
  // A ticked tool is clicked when its tick changes (an assistive tool's toggle changes only the
  // tick); the tool states set the ticks with the signals blocked.
  if (checkable)
    connect(action, &QAction::toggled, this, [this, tool] { ClickTool(tool); });
  else
    connect(action, &QAction::triggered, this, [this, tool] { ClickTool(tool); });
  // A second tool with the same id would take over this entry, and the first one's button would no
  // longer receive its enabled and ticked states.
  m_tools[tool] = action;
}

// The width is a minimum, so a longer text can still widen the label. The label is found again by
// its tool id, through m_readouts here and through ToolText from outside.
void CBufferWindowDlg::AddReadout(WrappingBand* band, int tool, const char* name, int width)
{
  auto* label = new QLabel(band);
  label->setObjectName(QString::number(tool));
  label->setAccessibleName(QString::fromLatin1(name));
  label->setMinimumWidth(width);
  label->setFrameShape(QFrame::StyledPanel);
  band->addWidget(label);
  m_readouts[tool] = label;
}

void CBufferWindowDlg::BuildToolBar()
{
  // The bands run one after the other and wrap onto more rows in a narrow window, so that every
  // tool stays in view.
  auto* rows = new FlowLayout(m_barArea);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // The bar's height depends on how many rows its bands wrap onto. Without this flag the window's
  // layout would not ask for the height at a given width, and the rows could be cut off or leave a
  // gap above the picture.
  policy.setHeightForWidth(true);
  m_barArea->setSizePolicy(policy);
  const struct {
    const char* name;
    const char* title;
    const Tool* tools;
    size_t count;
  } bands[] = {{"BFI", "File Tools", kFileBand, std::size(kFileBand)},
               {"BPR", "Printout", kPrintBand, std::size(kPrintBand)},
               {"BF", "Filter", kFilterBand, std::size(kFilterBand)},
               {"BZM", "Zoom", kZoomBand, std::size(kZoomBand)},
               {"BCR", "Cross Section", kCrossSectionBand, std::size(kCrossSectionBand)},
               {"FFT", "FFT", kFftBand, std::size(kFftBand)},
               {"BPO", "Processing", kProcessingBand, std::size(kProcessingBand)}};
  for (const auto& b : bands) {
    WrappingBand* band = AddBand(b.name, b.title);
    for (size_t i = 0; i < b.count; ++i) AddTool(band, b.tools[i].id, b.tools[i].caption, b.tools[i].checkable);
    // The save status stands beside the file tools, while the other read-outs share the Status
    // band. UpdateToolStates fills it from the auto-save state.
    if (b.tools == kFileBand) AddReadout(band, 50, "Save status", 120);
    rows->addWidget(band);
  }
  // The Status band holds labels and no tools, so it is built apart from the table above. Added
  // last, it comes after the other bands in the flow.
  WrappingBand* status = AddBand("BST", "Status");
  const struct {
    int tool;
    const char* name;
    int width;
  } readouts[] = {{15, "Prompt", 260},       {10, "X position", 90},  {12, "Y position", 90}, {14, "Z value", 90},
                  {13, "Z unit", 10},        {16, "Dimensions", 150}, {17, "Zoom size", 10},  {28, "Profile", 10},
                  {30, "Profile value", 10}, {31, "Length", 90},      {32, "Angle", 10}};
  for (const auto& r : readouts) AddReadout(status, r.tool, r.name, r.width);
  rows->addWidget(status);
}

// The item's text is the path itself, and RunMenuCommand reads it back from there. An empty slot
// is hidden, so it cannot be chosen from the menu.
void CBufferWindowDlg::ShowRecentFiles()
{
  for (int k = 0; k < kRecentFileCount; ++k) {
    QAction* action = m_commands[kMenuRecent1 + k];
    action->setText(g_recentFileMenu[k]);
    action->setVisible(!g_recentFileMenu[k].isEmpty());
  }
}

// Disables the bands' common parent, so the bar goes as a whole. The menu bar lies outside it and
// stays usable, including the band toggles in the View menu.
void CBufferWindowDlg::EnableToolBar(bool enable)
{
  m_barArea->setEnabled(enable);
}

// Matches the full caption exactly and searches only m_commands, so the band toggles and
// "Customize" are not reached and an unknown caption changes nothing. For the commands
// UpdateToolStates enables by 2-D or 3-D view, such as 32789, its next call overrides what is set
// here.
void CBufferWindowDlg::EnableMenuCommand(const char* caption, bool enable)
{
  const QString text = QString::fromLatin1(caption);
  for (auto& [id, action] : m_commands)
    if (action->text() == text) action->setEnabled(enable);
}

void CBufferWindowDlg::EnableRecentFiles(bool enable)
{
  for (int k = 0; k < kRecentFileCount; ++k) m_commands[kMenuRecent1 + k]->setEnabled(enable);
}

// An id without an item is ignored. Commands that UpdateToolStates, ShowRecentFiles or
// EnableRecentFiles address must stay, because their unchecked lookup would insert a null action
// and then use it.
void CBufferWindowDlg::DeleteMenuCommand(int command)
{
  const auto it = m_commands.find(command);
  if (it == m_commands.end()) return;
  delete it->second;  // leaves its menu with it
  // The entry has to go as well, or EnableMenuCommand would walk onto the deleted action.
  m_commands.erase(it);
}

// Paste is handled here and returns at once. Any other command goes to RunBufferMenuCommand, after
// which the recent files and the tool states are brought up to date, since the command may have
// changed both.
void CBufferWindowDlg::RunMenuCommand(int command)
{
  if (command == kMenuPaste) {
    PasteClipboardToCurrentBuffer(this);
    return;
  }
  // Stays empty unless a recent-file item was chosen. The path is copied, cut to 255 characters,
  // before the command runs, because ShowRecentFiles rewrites the item texts afterwards.
  std::string recent;
  if (command >= kMenuRecent1 && command <= kMenuRecent4)
    recent = m_commands[command]->text().left(255).toLocal8Bit().toStdString();
  RunBufferMenuCommand(command, this, recent);
  ShowRecentFiles();
  UpdateToolStates();
}

// Sorts a click by who handles it: band toggles, the Customize dialog and tool 20008 are dealt
// with here, and the rest goes to OnToolClick. While the setup sheet is open none of them runs,
// not even a band toggle.
void CBufferWindowDlg::ClickTool(int tool)
{
  if (g_setupOpen) return;
  for (const BandToggle& t : kBandToggles) {
    if (t.tool != tool) continue;
    // isHidden tells whether the band itself was hidden, whereas isVisible would also be false
    // whenever the whole window is hidden. The toggle, the Customize dialog and the layout file
    // all rely on this distinction.
    if (WrappingBand* b = m_bands[t.band]) b->setHidden(!b->isHidden());
    UpdateToolStates();
    return;
  }
  if (tool == 22) {
    CustomizeBar();
    return;
  }
  if (tool == 20008) {
    PrintImage(nullptr, 0.5f, 0.5f, -1.0f, -1.0f, -1.0f);
    return;
  }
  if (tool == 20002 || tool == 20003) setFocus();
  OnToolClick(tool, this);
  // Qt has already flipped a checkable tool's tick by now. This sets it again from the mouse tool
  // and modes that OnToolClick left behind, so a tool that did not start loses its tick.
  UpdateToolStates();
}

// Each box acts on its band at once, so closing the dialog keeps the changes and there is nothing
// to cancel. The boxes appear in the order of the bands' names, which is the map's order, not in
// the order of the bar.
void CBufferWindowDlg::CustomizeBar()
{
  // Every band of the bar with its title, shown while ticked.
  QDialog dialog(this);
  dialog.setWindowTitle(QStringLiteral("Customize"));
  auto* rows = new QVBoxLayout(&dialog);
  for (const auto& [name, band] : m_bands) {
    auto* box = new QCheckBox(band->windowTitle(), &dialog);
    // Set before the connection below, so that filling in the current state does not count as a
    // change.
    box->setChecked(!band->isHidden());
    // A plain copy of the pointer, because a lambda cannot capture a structured binding before
    // C++20.
    WrappingBand* shown = band;
    connect(box, &QCheckBox::toggled, &dialog, [this, shown](bool on) {
      shown->setHidden(!on);
      UpdateToolStates();
    });
    rows->addWidget(box);
  }
  auto* close = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
  // The Close button has the reject role, so its click arrives as rejected and not as accepted.
  connect(close, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  rows->addWidget(close);
  dialog.exec();
}

namespace {

// The bar's layout file: this header, a line "band <name> <1 shown, 0 hidden>" per band (fields
// separated by tabs), then "end".
constexpr const char* kBarLayoutHeader = "DataBuffersBar\t1";

}  // namespace

bool CBufferWindowDlg::SaveToolbarLayout(const std::string& path) const
{
  // Written through the checked write; a failure is said.
  FileStream file;
  std::string reason;
  // Failure can show at two points, here when the file is opened and at Commit when the writing is
  // finished. Both give a warning with the reason and return false.
  if (!file.OpenChecked(path, true, &reason)) {
    ShowWarning(nullptr, WriteFailureText(path, reason).c_str());
    return false;
  }
  file.Print("%s\n", kBarLayoutHeader);
  // A shown Zoom band gives the fields band, BZM and 1. The hidden flag is used because a save
  // while the window is hidden would otherwise record every band as hidden.
  for (const auto& [name, band] : m_bands) file.Print("band\t%s\t%d\n", name.c_str(), band->isHidden() ? 0 : 1);
  file.Print("end\n");
  if (file.Commit(&reason)) return true;
  ShowWarning(nullptr, WriteFailureText(path, reason).c_str());
  return false;
}

// Reads all lines, checks them, and only then touches the bands. A missing or malformed file gives
// false without a message, and bands the file does not name keep their state.
bool CBufferWindowDlg::LoadToolbarLayout(const std::string& path)
{
  FileStream file(path, "r");
  if (!file.IsOpen()) return false;
  std::vector<std::string> lines;
  char buffer[256];
  for (bool atEnd = false; !atEnd;) {
    const size_t n = file.GetLine(buffer, sizeof buffer, atEnd);
    std::string line(buffer, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // A read that delivers nothing adds no line. A line left empty only by stripping its line end
    // is kept, and it makes the file fail the checks below.
    if (n > 0) lines.push_back(line);
  }
  // The whole file is read before a band changes, so that a damaged file changes nothing.
  if (lines.empty() || lines.front() != kBarLayoutHeader || lines.back() != "end") return false;
  std::map<std::string, bool> shown;
  // Runs over the lines between the header and "end". A file with only those two is valid and
  // changes nothing, and if a band is listed twice the later line wins.
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::string& line = lines[i];
    const size_t tab = line.rfind('\t');
    // For the fields band, BZM and 1 the line has 10 characters and its last tab is at 8: 8 is
    // above 5, 8 + 2 equals the length, and the name is the 3 characters from position 5. A line
    // with an empty name has its last tab at 5, and one without a second tab has it at 4, so both
    // are refused.
    if (line.rfind("band\t", 0) != 0 || tab <= 5 || tab + 2 != line.size() ||
        (line[tab + 1] != '0' && line[tab + 1] != '1'))
      return false;
    shown[line.substr(5, tab - 5)] = line[tab + 1] == '1';
  }
  // A band this window does not have (one of another version) is passed over.
  for (const auto& [name, on] : shown)
    if (const auto band = m_bands.find(name); band != m_bands.end()) band->second->setHidden(!on);
  // The toggles in the View menu take their ticks from the bands, which have just changed.
  UpdateToolStates();
  return true;
}

// Gives an empty string for an id that has no read-out. It uses find because operator[] could add
// an entry and is not available in a const method.
QString CBufferWindowDlg::ToolText(int tool) const
{
  const auto it = m_readouts.find(tool);
  return it == m_readouts.end() ? QString() : it->second->text();
}

void CBufferWindowDlg::ShowStateLine()
{
  const QString text = QString::fromStdString(BufferWindowStateLine());
  // RedrawAll comes here on each redraw, and a text that wraps onto another number of rows moves
  // the picture and makes OnCanvasResize ask for a re-fit. An unchanged text is therefore left
  // alone.
  if (m_stateLine->text() != text) m_stateLine->setText(text);
  // The view-only state stands out: the operator sees at once why acquisition is gone.
  m_stateLine->setStyleSheet(g_viewOnly ? QStringLiteral("background: #fff3b0; color: black;") : QString());
}

// Copies the prompt and the read-out texts into their labels and nothing else, which keeps it
// light enough for CanvasMouse to call on every mouse move. Which read-outs are visible is decided
// in UpdateToolStates.
void CBufferWindowDlg::ShowReadouts()
{
  // The read-out's text is also its accessible description; its name says what it shows.
  auto show = [this](int id, const std::string& text) {
    const QString t = QString::fromLatin1(text.c_str());
    m_readouts[id]->setText(t);
    m_readouts[id]->setAccessibleDescription(t);
  };
  show(15, g_promptText);
  for (int id : {10, 12, 14, 16, 31}) show(id, g_statusReadouts[id]);
  for (int id : {16, 31}) m_readouts[id]->setToolTip(QString::fromLatin1(g_statusDescriptions[id].c_str()));
}

// Derives ticks, enables, visibility and texts afresh from the shared state and keeps no state of
// its own, so it can be called after any change. It needs the menus and the bar to be built, with
// each id used below present in its map, and a valid current buffer.
void CBufferWindowDlg::UpdateToolStates()
{
  const ScanSettings& s = g_scanSettings;
  m_commands[kMenuCrossSectionsAll]->setChecked(s.multiple_cs);
  m_commands[kMenuSquareZoom]->setChecked(s.zoom_square);
  m_commands[kMenuCrosshair]->setChecked(s.crosshair_crs);
  const bool twoD = Is2D();
  m_commands[kMenuView2D]->setChecked(twoD);
  m_commands[kMenuView3D]->setChecked(!twoD);
  for (int id : {32804, 32836, 32868, 32935, 32831, 32789, 32816}) m_commands[id]->setEnabled(twoD);
  // In 3-D view these three ticks are not touched and keep what they last showed.
  if (twoD) {
    m_commands[kMenuHideCoordinates]->setChecked(s.showno_scales);
    m_commands[kMenuShowImageId]->setChecked(s.show_imageid);
    m_commands[kMenuShowTimeStamp]->setChecked(s.show_time);
  }
  m_commands[kMenuHideTipIcon]->setChecked(!g_showTipIcon);

  const bool noScan = LoadScanning() == 0;
  // Tools that depend on this need a 2-D view and a session that is not view-only. Those that also
  // ask for noScan are disabled during a scan as well.
  const bool editable = twoD && !g_viewOnly;
  const BufferRecord& current = *g_bufferTable[g_currentBuffer];
  const bool fft = current.fft_flag != 0;
  const bool grid = HasGridSpectroscopy(g_currentBuffer);
  const bool saveScheduled = g_autoSave.scheduled != 0;
  int tilesShown = 0;
  // Counts the buffers on screen, without going past the table's end if the buffer count is
  // larger. "Select" needs at least two tiles to choose between.
  for (int b = 0; b < std::min(LoadBufferCount(), MaxBuffers); ++b) tilesShown += g_bufferTable[b]->on_screen != 0;
  const struct {
    int tool;
    bool enabled;
    // This is a value of g_mouseTool, not a tool id of the bar: tool 23 is ticked while the mouse
    // tool is 101, and tool 36 while it is 116. Tool 33 drops its tick in 3-D view even if 118 is
    // still the mouse tool.
    int tickedBy;  // the mouse tool that ticks it, 0 none
  } states[] = {
      {6, twoD, 6},
      {7, twoD, 7},
      {5, editable, 5},
      {4, editable, 0},
      {20012, twoD && g_undoCount > 0, 0},
      {36, tilesShown >= 2 && noScan, 116},
      {251, noScan, 0},
      {252, noScan, 0},
      {37, editable && noScan, 108},
      {38, twoD && noScan && grid, 115},
      {160, twoD && grid, 0},
      {40, twoD, 401},
      {46, editable, 46},
      {52, editable && noScan, 52},
      {20002, !saveScheduled && !fft, 0},
      {20003, !fft, 0},
      {51, saveScheduled && !s.file_auto_sav, 0},
      {25, twoD && !fft, 103},
      {23, twoD, 101},
      {24, twoD, 102},
      {27, twoD, 104},
      {26, twoD && current.drawmode != 3 && !fft, 0},
      {33, twoD, twoD ? 118 : 0},
      {34, twoD, 0},
      {47, twoD, 47},
      {48, twoD, 48},
      {49, twoD, 49},
      {41, true, 41},
      {44, true, 44},
      {43, g_cutoutRect.right > 0, 0},
      {53, twoD && FindSpectroscopyGridBuffer() >= 0, 53},
  };
  for (const auto& t : states) {
    QAction* action = m_tools[t.tool];
    // Without the blocker a changed tick would emit toggled and run ClickTool, which would start
    // the tool and come back into this method.
    const QSignalBlocker quiet(action);
    action->setEnabled(t.enabled);
    // With 0 in the table a checkable tool is unticked here. That applies to tool 26, whose real
    // tick is set further down from the power-spectrum pick.
    if (action->isCheckable()) action->setChecked(t.tickedBy && g_mouseTool == t.tickedBy);
  }
  // A frame mode's tool is ticked only while its mode is on and its frames are the mouse tool:
  // ending the mouse tool (View, another tool) leaves the mode and the frames but not the tick.
  // "AtomTrack" is ticked while atom tracking is on so that the bar shows it.
  const struct {
    // The mouse tool belonging to a frame tool need not have the same number: 76 goes with mouse
    // tool 77 and 77 with 78, while 243 goes with 243.
    int tool;
    bool on;
  } modes[] = {{76, g_frameModes.five && g_mouseTool == 77},
               {77, g_frameModes.single && g_mouseTool == 78},
               {243, g_frameModes.fiveAlike && g_mouseTool == 243},
               {150, s.atomtrack_on != 0}};
  for (const auto& m : modes) {
    const QSignalBlocker quiet(m_tools[m.tool]);
    m_tools[m.tool]->setChecked(m.on);
  }
  // The power-spectrum picks are ticked while theirs is the mouse tool; tool 26 while the one it
  // starts is. The filters are ticked while they are the pending filter.
  for (const auto& [tool, ticked] : {std::pair{1001, g_mouseTool == 1001}, std::pair{1002, g_mouseTool == 1002},
                                     std::pair{26, g_mouseTool == g_fftPickTool}}) {
    const QSignalBlocker quiet(m_tools[tool]);
    m_tools[tool]->setChecked(ticked);
  }
  // Tool 26 wears the face of the power-spectrum pick chosen last, which is what it starts.
  m_tools[26]->setText(m_tools[g_fftPickTool == 1002 ? 1002 : 1001]->text() + QStringLiteral("  FFT"));
  for (const Tool& t : kFilterBand) {
    if (!t.checkable) continue;
    const QSignalBlocker quiet(m_tools[t.id]);
    m_tools[t.id]->setChecked(IsPendingFilterTool(t.id));
  }
  // The read-outs that are shown follow the mouse tool. 6 and 7 show 16 and 17; 103 shows 16, 28,
  // 30 and 31; 118 shows 31 and 32. With other mouse tools these six are hidden, while the rest of
  // the Status band is left as it is.
  const bool zooming = g_mouseTool == 6 || g_mouseTool == 7;
  m_readouts[17]->setVisible(zooming);
  m_readouts[16]->setVisible(zooming || g_mouseTool == 103);
  for (int id : {28, 30}) m_readouts[id]->setVisible(g_mouseTool == 103);
  m_readouts[31]->setVisible(g_mouseTool == 103 || g_mouseTool == 118);
  m_readouts[32]->setVisible(g_mouseTool == 118);
  for (const BandToggle& t : kBandToggles) {
    const QSignalBlocker quiet(m_tools[t.tool]);
    // Read from the band itself, so the toggles agree with changes made in the Customize dialog or
    // by a loaded layout file.
    m_tools[t.tool]->setChecked(m_bands[t.band] && !m_bands[t.band]->isHidden());
  }
  // Empty while no save is scheduled. Otherwise the text tells whether it comes from the automatic
  // saving or was asked for singly.
  m_readouts[50]->setText(QString::fromLatin1(!saveScheduled    ? ""
                                              : s.file_auto_sav ? "auto save scheduled"
                                                                : "save data scheduled"));
  ShowRecentFiles();
  ShowReadouts();
  ShowStateLine();
  analysis().UpdateToolboxTools();
}

// Kind 0 is a press, 1 a move and 2 a release, as BufferCanvas sends them. Presses and releases
// arrive for the left button only, but moves arrive without any button too, because the canvas
// tracks the mouse.
void CBufferWindowDlg::CanvasMouse(int kind, int x, int y, bool leftDown)
{
  if (kind == 0)
    OnToolMouseDown(x, y);
  else if (kind == 1)
    OnToolMouseMove(x, y, leftDown);
  else
    OnToolMouseUp(x, y);
  // A press or release may change the mouse tool or a mode, so it gets the full update. Moves come
  // in quick succession and refresh only the read-out texts.
  if (kind != 1)
    UpdateToolStates();
  else
    ShowReadouts();
  // Comes last, so that the pointer reflects the state the mouse handler has just left.
  ShowMouseCursor(x, y);
}

void CBufferWindowDlg::ShowMouseCursor(int x, int y)
{
  // While the setup sheet is open the pointer keeps whatever shape it has.
  if (g_setupOpen) return;
  // The system's own shapes stand for the cursor resources of the same meaning.
  static const std::map<std::string, Qt::CursorShape> kShapes = {
      {"CRS_MOVE", Qt::SizeAllCursor},      {"CRS_VERT", Qt::SizeHorCursor},
      {"CRS_HORIZ", Qt::SizeVerCursor},     {"CRS_CORNER", Qt::SizeBDiagCursor},
      {"CRS_CORNER1", Qt::SizeFDiagCursor}, {"CRS_DESTINATION", Qt::PointingHandCursor},
      {"CRS_TIP", Qt::UpArrowCursor},       {"CRS_CROSSHAIR", Qt::CrossCursor},
      {"CRS_ARROW", Qt::ArrowCursor},
  };
  const auto it = kShapes.find(MouseCursorName(x, y));
  // A name missing from the table gives the plain arrow.
  const Qt::CursorShape shape = it == kShapes.end() ? Qt::ArrowCursor : it->second;
  // This runs on every mouse move, so the cursor is set only when its shape really changes.
  if (m_canvas->cursor().shape() != shape) m_canvas->setCursor(shape);
}
