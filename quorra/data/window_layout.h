#pragma once
// Window layouts: the compositions that divide the "Data Buffers" window into image windows
// ("COMP.STA", older sets the binary "COMP.CMP"), fitted to that window whenever it is placed, and
// the screen positions of the tool windows (desktop files ".des" and the end of the preference
// file).
#include <cstdint>
#include <string>

namespace quorra {

inline constexpr int kCompositionCount = 10;
inline constexpr int kWindowsPerComposition = 20;
inline constexpr int kEntriesPerWindow = 20;

struct CompositionRect {
  int32_t left, top, right, bottom;
};

// One contiguous block so that it can be copied whole. Window w of composition c is
// windows[c * 20 + w]; its entries w0..w19 are described in window_layout.cpp.
struct WindowComposition {
  CompositionRect rects[kCompositionCount];
  float windows[kCompositionCount * kWindowsPerComposition][kEntriesPerWindow];
  int32_t Graphics_contr;  // kept in the start-up file
};
static_assert(sizeof(WindowComposition) == 16164, "the composition block is 16,164 bytes");

// The live block in pixels of the Data Buffers window, and the block as the file stores it.
extern WindowComposition g_windowCompositions;
extern WindowComposition g_savedCompositions;
extern int32_t g_layoutChanged;
extern float g_compositionAspect;

// The screen position and visibility of every tool window, by slot.
inline constexpr int kDesktopSlotCount = 25;
inline constexpr int32_t kShownFlag = 9;
struct DesktopSlot {
  int32_t left, top, right, bottom;
  int32_t shown;  // 9 shown, 0 hidden
};
// The flag is the show command the window was given: 0 hides it, every other command shows it
// (9 restores it, which is what a capture writes).
inline bool IsShownFlag(int32_t flag)
{
  return flag != 0;
}
extern DesktopSlot g_desktopLayout[kDesktopSlotCount];

// Slots of the windows that the layout code treats specially.
inline constexpr int kDataBuffersSlot = 4;
inline constexpr int kBufferInfoSlot = 11;
inline constexpr int kSpectroscopyViewerSlot = 15;
inline constexpr int kElectrochemistryViewerSlot = 20;
inline constexpr int kScriptEditorSlot = 24;

// A tool window as the layout code sees it. The window registers itself in g_layoutWindows at
// its slot when it is created and removes itself when destroyed; an empty slot means no window.
class LayoutWindow {
 public:
  virtual ~LayoutWindow() = default;
  virtual CompositionRect ScreenRect() const = 0;  // window rectangle in screen pixels
  virtual CompositionRect ClientRect() const = 0;  // client area, origin 0, 0
  virtual bool IsVisible() const = 0;
  // Moves without resizing, changing the z-order or activating.
  virtual void MoveTo(int32_t left, int32_t top) = 0;
  // Resizes without moving, changing the z-order or activating.
  virtual void ResizeTo(int32_t width, int32_t height) = 0;
  virtual void SetShown(bool shown) = 0;
  virtual void BringToTop() {}
  // What a window does after it was placed from its slot (the script editor fits its text
  // and loads its script, the buffer information window refreshes).
  virtual void AfterRestore(int32_t /*shownFlag*/) {}
};
extern LayoutWindow* g_layoutWindows[kDesktopSlotCount];

// The desktop and the main window, as the Qt side reports them.
class LayoutDesktop {
 public:
  virtual ~LayoutDesktop() = default;
  virtual CompositionRect DesktopRect() const = 0;
  virtual bool MainWindowMinimised() const = 0;
};
extern LayoutDesktop* g_layoutDesktop;

// Forgets the blocks, the slots and the registered windows (tests start clean).
void ResetWindowLayout();

// "COMP.STA" in `folder` (ending with its separator): 1 on success, 0 on failure.
int SaveLayoutFile(const std::string& folder);
int LoadLayoutFile(const std::string& folder);
int LoadObsoleteLayoutFile(const std::string& folder);

void FitCompositionsToWindow();
void CaptureWindowPositions();
void RestoreWindowPositions();
void KeepWindowsOnDesktop();
// The two live spectroscopy viewers, which the desktop layout only moves: placed at their slots'
// positions (size, z-order and activation unchanged), and shown or hidden as their slots remember.
void MoveLiveViewersToSlots();
void ShowLiveViewersBySlots();
// 1 when the window lay beyond the desktop's right or bottom edge, else 0.
int MoveWindowOntoDesktop(const CompositionRect& desktop, LayoutWindow* window);

// A visible window that does not lie wholly on the desktop: one larger than the desktop is first
// made as small as the desktop (or as the window allows), then it is moved onto the desktop with
// the least move. 1 when it was resized or moved, else 0 (also 0 for no window or a hidden one).
int FitWindowOnDesktop(const CompositionRect& desktop, LayoutWindow* window);

// Desktop files: drive + directory + name + ".des". 1 when the file cannot be created/opened.
int SaveDesktopFile(const char* drive, const char* directory, const char* name);
// The same, written to exactly `path`.
int SaveDesktopFileTo(const std::string& path);
int LoadDesktopFile(const char* drive, const char* directory, const char* name);

// The 25 "winpos" lines, shared by desktop and preference files.
class SettingsText;
void WriteWindowPositions(SettingsText& text);
// Fills slot `count` from a "winpos" line and counts it; lines beyond 25 are ignored.
void ReadWindowPosition(const char* line, int& count);

}  // namespace quorra
