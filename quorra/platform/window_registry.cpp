/*
 * Keeps two arrays indexed by WindowId: a compile-time table of names, roles and View-menu
 * entries, and a mutex-guarded one of weak pointers to the live windows. Registering overwrites
 * the id's pointer, and a lookup returns what it holds at that moment, null once the object is
 * destroyed. ForEachRegisteredWindow in the header reads both by id, so the table's order is also
 * the order in which windows are visited.
 */
#include "platform/window_registry.h"

#include <array>
#include <mutex>

#include <QPointer>

namespace quorra {

namespace {

// Carries both bits, so these windows match a request for either role alone or for the two
// together.
constexpr uint32_t kTool = kRoleToolWindow | kRoleLockedWithOthers;

// Order, roles and View-menu entries of every window id.
constexpr std::array<WindowInfo, static_cast<size_t>(WindowId::Count)> kWindows{{
    {WindowId::MainFrame, "CMainFrameDlg", 0, 0},
    {WindowId::RenderingFrame, "C2DViewFrame", kTool | kRoleToolFrame, 17},
    {WindowId::ScanControlFrame, "CScanCntrlPropertyFrame", kTool | kRoleToolFrame, 20},
    {WindowId::ServoControlFrame, "CServoControlFrame", kTool | kRoleToolFrame, 110},
    {WindowId::BufferAssignment, "CBufferAssignDlg", kTool, 111},
    {WindowId::SignalMonitor, "CScopeDlg", kTool, 18},
    {WindowId::BitmapView, "CBitmapViewDlg", kTool, 22},
    {WindowId::BufferInfo, "CBufferInfoDlg", kTool, 19},
    {WindowId::ColorEditor, "CColorEditorDlg", kTool, 0},
    {WindowId::CrossSection, "CCrossSectionDlg", kTool, 23},
    {WindowId::Comments, "CCommentsDlg", kTool, 40},
    {WindowId::AcMode, "CACModeDlg", kTool, 68},
    {WindowId::LayoutEditor, "CLayoutEditorDlg", kTool, 4},
    {WindowId::ScriptEditor, "CScriptEditorDlg", kTool, 87},
    {WindowId::Browser, "CBrowserDlg", kTool, 0},
    {WindowId::AuxIo, "CAuxIODlg", kTool, 69},
    {WindowId::DataBuffers, "CBufferWindowDlg", kRoleLockedWithOthers, 21},
    {WindowId::DataBuffersToolBar, "CBufferWindowDlg tool bar", 0, 0},
    {WindowId::FilterToolbox, "CToolboxFrame", kRoleLockedWithOthers, 113},
    {WindowId::SetupSheet, "CPrefSheet", kRoleLockedWithOthers | kRoleOnlyWhenVisible, 0},
    {WindowId::RichTextMessage, "CRichTextOkDlg", kRoleLockedWithOthers, 0},
    {WindowId::CalFactor, "CCalFactorDlg", 0, 0},
    {WindowId::PointSpectroscopyViewer, "CIVFrameNew", 0, 25},
    {WindowId::EcViewer, "CIVFrameNew", 0, 31},
    {WindowId::ApproachPage, "CScanCntrlPage1", 0, 0},
    {WindowId::ScanPage, "CScanCntrlPage2", 0, 0},
    {WindowId::AdvancedScanPage, "CScanCntrlPage3", 0, 0},
    {WindowId::InchwormApproachPage, "CScanCntrlPageIW", 0, 0},
    {WindowId::EsdApproachPage, "CScanCntrlPageCustomZ", 0, 0},
    {WindowId::ServoPage, "CServoControlPage1", 0, 0},
    {WindowId::ServoAdvancedPage, "CServoControlPage2", 0, 0},
    {WindowId::SignalLevelsPage, "C2DViewPage1", 0, 0},
    {WindowId::OptimizingPage, "C2DViewPage2", 0, 0},
    {WindowId::View3DPages, "DDDViewPage", 0, 0},
    {WindowId::PointSpectroscopyPage, "CIVSpectroscopyXY", 0, 0},
    {WindowId::EcPage, "CIVSpectroscopyXY", 0, 0},
    {WindowId::PointSpectroscopyRecorder, "CxtSpectroscopy", 0, 0},
    {WindowId::EcRecorder, "CxtSpectroscopy", 0, 0},
}};

// Ids serve directly as indexes, so a misplaced row would give one window another's roles. A
// missing row fails too: it leaves a zeroed last entry, whose id 0 differs from its index.
constexpr bool InIdOrder()
{
  for (size_t i = 0; i < kWindows.size(); ++i)
    if (static_cast<size_t>(kWindows[i].id) != i) return false;
  return true;
}
static_assert(InIdOrder(), "the window table follows the order of WindowId");

std::mutex g_registryMutex;
std::array<QPointer<QObject>, kWindows.size()> g_windows;

// Count equals the array size and a negative id turns into a huge index, so the at() calls fed
// from here throw std::out_of_range for both.
size_t Index(WindowId id)
{
  return static_cast<size_t>(id);
}

}  // namespace

const WindowInfo& DescribeWindow(WindowId id)
{
  return kWindows.at(Index(id));
}

void RegisterWindow(WindowId id, WindowHandle window)
{
  std::lock_guard<std::mutex> lock(g_registryMutex);
  g_windows.at(Index(id)) = window;
}

WindowHandle RegisteredWindow(WindowId id)
{
  // The lock ends on return, so a callback of ForEachRegisteredWindow may itself register or look
  // up windows without deadlocking.
  std::lock_guard<std::mutex> lock(g_registryMutex);
  return g_windows.at(Index(id)).data();
}

void ResetWindowRegistry()
{
  std::lock_guard<std::mutex> lock(g_registryMutex);
  // Only the entries are emptied; the windows live on.
  for (auto& window : g_windows) window = nullptr;
}

}  // namespace quorra
