#pragma once
// A spectroscopy viewer: the top-level frame with its menu and the sheet of three pages (the
// spectroscopy page, the multi-buffer page and the signal-versus-time page). Slot 0 holds the
// live point-spectroscopy viewer, slot 1 the live electrochemistry viewer, the other slots show
// data files (even slots point spectroscopy, odd ones electrochemistry). A viewer once made lives
// until the program ends; closing it only hides it.
#include <map>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QPointer>
#include <QTabWidget>

#include "spectroscopy/spectroscopy_page.h"
#include "spectroscopy/viewer_slots.h"

class QAction;
class QMenu;

namespace quorra {

class CIVSpectroscopyXY;
class CxtSpectroscopy;

// The sheet: its pages in the order spectroscopy, multi-buffer, signal versus time.
class CIVSheetNew : public QTabWidget {
  Q_OBJECT

 public:
  CIVSheetNew(CIVSpectroscopyXY* spectroscopyPage, QWidget* parent);
  CIVSpectroscopyXY* SpectroscopyPage() const { return m_spectroscopy; }
  QWidget* MultiBufferPage() const { return m_multiBuffer; }
  QWidget* RecorderPage() const { return m_recorder; }
  ViewerPage VisiblePage() const;
  // The signal-versus-time page of the viewer, in place of the one it had.
  void SetRecorderPage(QWidget* recorder);

 private:
  // Null once the page is being taken down (a page can go before its frame).
  QPointer<CIVSpectroscopyXY> m_spectroscopy;
  QWidget* m_multiBuffer;
  QWidget* m_recorder;
};

class CIVFrameNew : public QMainWindow {
  Q_OBJECT

 public:
  // The frame of a slot around its spectroscopy page, which it takes over.
  CIVFrameNew(int slot, CIVSpectroscopyXY* page, QWidget* owner);
  ~CIVFrameNew() override;

  int Slot() const { return m_slot; }
  int Kind() const { return m_kind; }
  bool IsCompact() const { return m_compact; }
  CIVSheetNew* Sheet() const { return m_sheet; }
  SpectroscopyPage& Page() const;
  CIVSpectroscopyXY* PageWindow() const;
  // The menu item of a command id, nullptr when the menu has none.
  QAction* MenuItem(int id) const;
  // The frame's top-level menus by their title, nullptr when removed.
  QMenu* TopMenu(const QString& title) const;

  void UpdateMenuStates();
  // The File and Options items enabled and greyed as `visible` offers them with the page's
  // saving options and layout.
  void ApplyMenuStates(ViewerPage visible);
  // The check marks of the Options items and the channel menus' entries as the page has them.
  void RefreshChecks();
  // The main window's arrangement of the viewers reads these properties.
  void SetLayoutProperties();
  Q_INVOKABLE void OnCompactView();
  int SwitchProfile(const std::string& name);
  // recentIndex -1 asks for files, 0..3 opens that recent file.
  void OpenInNewViewer(int recentIndex);
  // Runs a menu command by its id.
  void OnCommand(int id);
  // The Mode menu's profile items, numbered from firstId; the page's own profile checked.
  void FillPlotMenu(const std::vector<std::string>& names, int firstId);
  // Shows the frame (restored when minimised) and raises it with toTop.
  void ShowViewer(bool toTop);
  // "Modify Profile" at the end of the second menu.
  void AddModifyProfileItem();
  // "Compact View" is offered only while the page shows its view-only layout; `changed` (the page
  // entered or left that layout) greys or enables the menus that set up sweeps, which stay so
  // through a restore from compact view.
  void SetViewOnlyMenus(bool viewOnly, bool changed);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenu();
  // The menus a slot's viewer shows after its set-up or a restore from compact view.
  void TrimMenuForSlot(bool restoring);
  void RemoveTopMenu(const QString& title);
  void GreyTopMenu(const QString& title);
  QAction* AddItem(QMenu* menu, int id, const char* caption, bool checkable = false);
  void OnChannelInput(int channel, int input);

  int m_slot;
  int m_kind;
  bool m_compact = false;
  struct {
    QSize size, minimum, maximum;
  } m_sizeBeforeCompact;  // what a restore from compact view returns to
  bool m_viewOnlyMenus = false;
  CIVSheetNew* m_sheet = nullptr;
  std::map<int, QAction*> m_items;
  std::vector<QMenu*> m_menus;
};

// The viewer of a slot, nullptr while the slot is empty.
CIVFrameNew* ViewerFrame(int slot);
// The spectroscopy page window of a slot: its viewer's page, nullptr while none exists.
CIVSpectroscopyXY* ViewerPageWindow(int slot);
// The signal-versus-time page of a slot: the live recorder of slots 0 and 1 (also before its viewer
// exists), the viewer's own recorder page for the others; null for a slot without a viewer.
CxtSpectroscopy* ViewerRecorder(int slot);

// Makes the viewer of a slot from 2 on: the frame, its sheet and a page of the slot's kind, set up
// and with its settings files loaded. 1 when the slot holds a viewer, 0 when none can be made.
int CreateViewerSlot(int slot, int kind, int viewOnly);

// The live viewers of slots 0 and 1 around their live pages; made hidden at start-up.
CIVFrameNew* CreateLiveViewer(int slot, CIVSpectroscopyXY* page, QWidget* owner);

// Start-up of the live viewers once the preference set was loaded: their settings files, combo
// lists and timers.
void InitSpectroscopyWindow();
void InitECWindow();

// A free slot of the kind, its viewer made when the slot is empty: the slot, or -1.
int FindFreeViewerSlot(int kind);

// Prints the page of a viewer with the print dialog: header, plots, cursor lines and comments.
void PrintData(CIVFrameNew& frame);

}  // namespace quorra
