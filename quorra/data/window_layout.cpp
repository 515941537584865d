/*
 * Saves, loads and applies two kinds of layout: the image windows inside the data buffers window,
 * and the screen places of the tool windows. Composition files are read into g_savedCompositions
 * and copied to the live block; FitCompositionsToWindow then scales from the saved block into the
 * live one, so repeated fits do not pile up rounding. Tool windows are reached through the
 * pointers in g_layoutWindows, where null means no window. CaptureWindowPositions copies their
 * state into g_desktopLayout, and RestoreWindowPositions applies that table and ends with a fit.
 */
#include "data/window_layout.h"

#include <algorithm>
#include <cstring>

#include "data/scan_settings.h"
#include "data/settings_io.h"
#include "data/startup_file.h"
#include "display/composition_window.h"
#include "platform/cformat.h"
#include "platform/file_stream.h"
#include "platform/message_boxes.h"

// Entries of one composition window: w0 frame shown; w2..w5 frame left, bottom, width, height;
// w6 the buffer shown (run time only); w7..w10 image left, bottom, width, height; w11, w12 further
// frame measures; w13 image shown; w16..w19 caption offsets; w1, w14, w15 run time only.

namespace quorra {

WindowComposition g_windowCompositions = {};
WindowComposition g_savedCompositions = {};
int32_t g_layoutChanged = 0;
float g_compositionAspect = 0.0f;
DesktopSlot g_desktopLayout[kDesktopSlotCount] = {};
LayoutWindow* g_layoutWindows[kDesktopSlotCount] = {};
LayoutDesktop* g_layoutDesktop = nullptr;

namespace {

constexpr int kWindowCount = kCompositionCount * kWindowsPerComposition;

// Rows lie composition by composition: window 3 of composition 2 is row 2 * 20 + 3 = 43. Neither
// index is checked, so callers must keep both in range.
float* Window(WindowComposition& block, int composition, int window)
{
  return block.windows[composition * kWindowsPerComposition + window];
}

// The entries a load takes from the file into the live block; w1, w6, w14, w15 and w19 keep
// their live values.
void CopySavedIntoLive()
{
  for (int i = 0; i < kWindowCount; ++i) {
    const float* saved = g_savedCompositions.windows[i];
    float* live = g_windowCompositions.windows[i];
    for (int k : {0, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 16, 17, 18}) live[k] = saved[k];
  }
  // Graphics_contr is in neither copy, so its live value survives a load.
  std::memcpy(g_windowCompositions.rects, g_savedCompositions.rects, sizeof g_savedCompositions.rects);
}

// Step 1 of the fit: the bounding box of the shown frames and images of each composition.
void BoundCompositions(WindowComposition& block)
{
  for (int c = 0; c < kCompositionCount; ++c) {
    int32_t maxX = 0;
    int32_t maxY = 0;
    for (int w = 0; w < kWindowsPerComposition; ++w) {
      const float* e = Window(block, c, w);
      if (e[0] == 1.0f) {
        // The right edge is left plus width, but w3 is already the bottom edge, so no height is
        // added. Left 10, width 200 and bottom 150 give maxX 210 and maxY 150.
        maxX = std::max(maxX, static_cast<int32_t>(e[2] + e[4]));
        maxY = std::max(maxY, static_cast<int32_t>(e[3]));
      }
      if (e[13] == 1.0f) {
        maxX = std::max(maxX, static_cast<int32_t>(e[7] + e[9]));
        maxY = std::max(maxY, static_cast<int32_t>(e[8]));
      }
    }
    // The box starts at 0, 0, not at the leftmost window. A composition that shows nothing keeps
    // the rectangle it had.
    if (maxX != 0 && maxY != 0) block.rects[c] = {0, 0, maxX, maxY};
  }
}

// The slots that belong to a window; 2, 6, 16, 17, 18, 21 and 22 belong to none.
constexpr int kWindowSlots[] = {0, 1, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 19, 20, 23, 24};

// The slot table in the order windows are kept on the desktop (the electrochemistry viewer is
// not among them).
constexpr int kKeepOnDesktopOrder[] = {4, 10, 13, 14, 24, 8, 9, 5, 12, 7, 15, 3, 11, 23, 1, 0, 19};

std::string DesktopFilePath(const char* drive, const char* directory, const char* name)
{
  return ResolvePathCase(std::string(drive) + directory + name + ".des");
}

}  // namespace

void ResetWindowLayout()
{
  g_windowCompositions = {};
  g_savedCompositions = {};
  g_layoutChanged = 0;
  g_compositionAspect = 0.0f;
  std::memset(g_desktopLayout, 0, sizeof g_desktopLayout);
  for (LayoutWindow*& window : g_layoutWindows) window = nullptr;
  g_layoutDesktop = nullptr;
}

int SaveLayoutFile(const std::string& folder)
{
  // The live block becomes the saved one before the file is written, so later fits scale from the
  // current layout even if the write fails.
  g_savedCompositions = g_windowCompositions;
  SettingsText text;
  text.Int("CompFileVers", 4);
  text.Int("LayoutNrComps", kCompositionCount);
  text.Int("WindowsInComp", kWindowsPerComposition);
  text.Int("CompListSize", kEntriesPerWindow);
  for (int c = 0; c < kCompositionCount; ++c) {
    const CompositionRect& r = g_savedCompositions.rects[c];
    text.Entry("LayoutWindow", FormatC("%i %i %i %i %i", c, r.left, r.top, r.right, r.bottom));
    for (int w = 0; w < kWindowsPerComposition; ++w) {
      text.Int("BufferWindow", w);
      const float* e = Window(g_savedCompositions, c, w);
      for (int k = 0; k < kEntriesPerWindow; ++k) text.Line(FormatC("%i %f", k, static_cast<double>(e[k])));
    }
  }
  text.KeyAlone("last_entry");
  std::string reason;
  const std::string path = ResolvePathCase(folder + "COMP.STA");
  if (!WriteFileChecked(path, text.Text(), true, &reason)) {
    ShowWarning(nullptr, ("Can't open COMP.STA\n" + WriteFailureText(path, reason)).c_str());
    return 0;
  }
  // Reached only after a successful write; a failed one leaves the flag as it was.
  g_layoutChanged = 0;
  return 1;
}

int LoadLayoutFile(const std::string& folder)
{
  SettingsLineReader reader(ResolvePathCase(folder + "COMP.STA"));
  if (!reader.IsOpen()) return 0;
  int composition = 0;
  // The end of the file counts like "last_entry".
  while (reader.Next() && !IsEndMarker(reader.Line())) {
    const char* line = reader.Line();
    struct Count {
      const char* key;
      int32_t expected;
    };
    bool rejected = false;
    // Each count is checked only when its line turns up, so a file that lacks one is not refused
    // for that. The sizes must match exactly because the entries below are stored by position.
    for (const Count& count :
         {Count{"CompFileVers", 4}, Count{"LayoutNrComps", kCompositionCount},
          Count{"WindowsInComp", kWindowsPerComposition}, Count{"CompListSize", kEntriesPerWindow}}) {
      if (KeyIs(line, count.key) && IntValue(line) != count.expected) rejected = true;
    }
    if (rejected) return 0;
    if (KeyIs(line, "LayoutWindow")) {
      // The index starts at -1 so that a line from which no number could be read fails the range
      // check.
      int32_t values[5] = {-1, 0, 0, 0, 0};
      ScanC(TextValue(line), "%i %i %i %i %i", &values[0], &values[1], &values[2], &values[3], &values[4]);
      if (values[0] < 0 || values[0] >= kCompositionCount) return 0;
      // Stays in force for the BufferWindow lines that follow, which give only the window number.
      composition = values[0];
      g_savedCompositions.rects[composition] = {values[1], values[2], values[3], values[4]};
    } else if (KeyIs(line, "BufferWindow")) {
      int32_t window = IntValue(line);
      if (window < 0 || window >= kWindowsPerComposition) return 0;
      float* e = Window(g_savedCompositions, composition, window);
      for (int k = 0; k < kEntriesPerWindow; ++k) {
        if (!reader.Next()) return 0;
        int32_t index = 0;
        float value = 0.0f;
        ScanC(reader.Line(), "%i %f", &index, &value);
        // The line's place decides where the value goes; the index written beside it is read only
        // to get past it. The 20 lines must therefore stay in order.
        e[k] = value;
      }
    }
  }
  reader.Close();
  CopySavedIntoLive();
  return 1;
}

int LoadObsoleteLayoutFile(const std::string& folder)
{
  FileStream file(ResolvePathCase(folder + "COMP.CMP"), "rb");
  if (!file.IsOpen()) return 0;
  auto readInt = [&file](int32_t& value) {
    uint8_t bytes[4];
    if (file.Read(bytes, 4) != 4) return false;
    // Put together lowest byte first, whatever the byte order of the machine: 4, 0, 0, 0 gives 4.
    // The top byte is made unsigned before the shift, since 128 or more shifted by 24 does not fit
    // a signed int.
    value = static_cast<int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24);
    return true;
  };
  struct HeaderCheck {
    int32_t limit;
    bool exact;
    const char* message;
  };
  const HeaderCheck checks[] = {
      {4, true, "Buffer window layout file COMP.CMP\nis obsolete and can not be loaded"},
      {kCompositionCount, false, "COMP.CMP: MaxCompList too large"},
      {kWindowsPerComposition, false, "COMP.CMP: MaxComp too large"},
      {kEntriesPerWindow, false, "COMP.CMP: NrEntries too large"},
  };
  for (const HeaderCheck& check : checks) {
    int32_t value = 0;
    if (!readInt(value)) return 0;
    if (check.exact ? value != check.limit : value > check.limit) {
      ShowWarning(nullptr, check.message);
      return 0;
    }
  }
  // Read into a copy first: a file that ends early must not leave half a layout behind.
  WindowComposition loaded = g_savedCompositions;
  for (CompositionRect& r : loaded.rects) {
    if (!readInt(r.left) || !readInt(r.top) || !readInt(r.right) || !readInt(r.bottom)) return 0;
  }
  for (auto& entries : loaded.windows) {
    for (float& value : entries) {
      int32_t bits = 0;
      if (!readInt(bits)) return 0;
      // The file holds the bit pattern of the float, so the bits are copied, not converted:
      // 0x3F800000 becomes 1.0, where a cast would give 1065353216.
      std::memcpy(&value, &bits, 4);
    }
  }
  file.Close();
  g_savedCompositions = loaded;
  CopySavedIntoLive();
  for (int c = 0; c < kCompositionCount; ++c) {
    for (int w = 0; w < kWindowsPerComposition; ++w) NormalizeCompositionWindow(c, w);
  }
  return 1;
}

void FitCompositionsToWindow()
{
  BoundCompositions(g_savedCompositions);
  const DesktopSlot& slot = g_desktopLayout[kDataBuffersSlot];
  int32_t roomWidth = slot.right - slot.left;
  int32_t roomHeight = slot.bottom - slot.top;
  if (LayoutWindow* dataBuffers = g_layoutWindows[kDataBuffersSlot]) {
    CompositionRect outer = dataBuffers->ScreenRect();
    CompositionRect inner = dataBuffers->ClientRect();
    // The slot holds the outer size, but the images get only the client area. With a slot 816 wide
    // and a window of 816 whose client area is 800, the room is 816 - 16 = 800.
    roomWidth -= (outer.right - outer.left) - (inner.right - inner.left);
    roomHeight -= (outer.bottom - outer.top) - (inner.bottom - inner.top);
  }
  for (int c = 0; c < kCompositionCount; ++c) {
    const CompositionRect& r = g_savedCompositions.rects[c];
    float width = static_cast<float>(r.right - r.left);
    float height = static_cast<float>(r.bottom - r.top);
    // An empty composition has nothing to scale; its windows stay as they are.
    if (width == 0.0f || height == 0.0f) continue;
    // The smaller of the two ratios wins, so the whole composition fits and keeps its proportions.
    // In a room of 800 by 600, a box of 1000 by 1000 first gets 0.8, but 800 is too high, so the
    // scale becomes 600 / 1000 = 0.6.
    float scale = roomWidth / width;
    if (scale * height > roomHeight) scale = roomHeight / height;
    for (int w = 0; w < kWindowsPerComposition; ++w) {
      const float* saved = Window(g_savedCompositions, c, w);
      float* live = Window(g_windowCompositions, c, w);
      if (saved[0] == 1.0f) {
        for (int k : {2, 3, 4, 5, 11, 12}) live[k] = saved[k] * scale;
        // The caption offsets are set to fixed values, not scaled, so they are the same at every
        // window size.
        live[16] = 46.0f;
        live[17] = -54.0f;
        live[18] = -74.0f;
        live[19] = -74.0f;
      }
      // Frame and image are scaled separately, since either can be shown without the other. A
      // hidden part keeps its earlier live numbers.
      if (saved[13] == 1.0f) {
        for (int k : {7, 8, 9, 10}) live[k] = saved[k] * scale;
      }
    }
  }
  BoundCompositions(g_windowCompositions);
  int32_t current = g_scanSettings.comp_entry;
  if (current >= 0 && current < kCompositionCount) {
    const CompositionRect& r = g_savedCompositions.rects[current];
    // A box of 1000 by 500 gives 0.5. Zero width would divide by zero, so the last aspect is kept
    // then.
    if (r.right != r.left)
      g_compositionAspect = static_cast<float>(r.bottom - r.top) / static_cast<float>(r.right - r.left);
  }
  if (LayoutWindow* dataBuffers = g_layoutWindows[kDataBuffersSlot])
    dataBuffers->ResizeTo(slot.right - slot.left, slot.bottom - slot.top);
}

void CaptureWindowPositions()
{
  for (int slot = 0; slot < kDesktopSlotCount; ++slot) {
    if (LayoutWindow* window = g_layoutWindows[slot]) {
      CompositionRect r = window->ScreenRect();
      g_desktopLayout[slot].left = r.left;
      g_desktopLayout[slot].top = r.top;
      g_desktopLayout[slot].right = r.right;
      g_desktopLayout[slot].bottom = r.bottom;
    }
  }
  // A minimised main window hides every tool window; their flags keep what they were.
  if (g_layoutDesktop && g_layoutDesktop->MainWindowMinimised()) return;
  // A window not made yet is not on screen: its slot says hidden. The slots that belong to no
  // window keep what they hold.
  for (int slot : kWindowSlots) {
    const LayoutWindow* window = g_layoutWindows[slot];
    // Any other show command read from a file turns into 9 here once its window is visible.
    g_desktopLayout[slot].shown = window && window->IsVisible() ? kShownFlag : 0;
  }
}

void RestoreWindowPositions()
{
  for (int slot = 0; slot < kDesktopSlotCount; ++slot) {
    LayoutWindow* window = g_layoutWindows[slot];
    if (!window) continue;
    const DesktopSlot& s = g_desktopLayout[slot];
    window->MoveTo(s.left, s.top);
    // Only the script editor takes its size from the slot here. The data buffers window gets its
    // size in the fit below, and the others are only moved.
    if (slot == kScriptEditorSlot) window->ResizeTo(s.right - s.left, s.bottom - s.top);
  }
  // A second pass, so that every window is in place before the first one is shown or raised.
  for (int slot = 0; slot < kDesktopSlotCount; ++slot) {
    LayoutWindow* window = g_layoutWindows[slot];
    if (!window) continue;
    if (slot == kSpectroscopyViewerSlot || slot == kElectrochemistryViewerSlot) {
      // The live viewers are only moved, and raised when they are visible.
      if (window->IsVisible()) window->BringToTop();
      continue;
    }
    window->SetShown(IsShownFlag(g_desktopLayout[slot].shown));
    window->AfterRestore(g_desktopLayout[slot].shown);
  }
  // Comes last because it measures the borders of the data buffers window and then resizes it to
  // its slot.
  FitCompositionsToWindow();
}

void MoveLiveViewersToSlots()
{
  for (int slot : {kSpectroscopyViewerSlot, kElectrochemistryViewerSlot})
    if (LayoutWindow* viewer = g_layoutWindows[slot])
      viewer->MoveTo(g_desktopLayout[slot].left, g_desktopLayout[slot].top);
}

void ShowLiveViewersBySlots()
{
  // RestoreWindowPositions leaves the visibility of these two viewers alone, so their flags take
  // effect only through this call.
  for (int slot : {kSpectroscopyViewerSlot, kElectrochemistryViewerSlot})
    if (LayoutWindow* viewer = g_layoutWindows[slot]) viewer->SetShown(IsShownFlag(g_desktopLayout[slot].shown));
}

int MoveWindowOntoDesktop(const CompositionRect& desktop, LayoutWindow* window)
{
  if (!window) return 0;
  CompositionRect w = window->ScreenRect();
  // At least 20 pixels must remain inside the edge. With the right edge at 1920, a left of 1900
  // stays, while 1901 counts as beyond and is moved to 1820.
  bool beyondRight = w.left + 20 > desktop.right;
  bool beyondBottom = w.top + 20 > desktop.bottom;
  if (!beyondRight && !beyondBottom) return 0;
  // A hidden window is not moved, yet the result is still 1.
  if (window->IsVisible()) {
    int32_t left = beyondRight ? desktop.right - 100 : w.left;
    int32_t top = beyondBottom ? desktop.bottom - 50 : w.top;
    window->MoveTo(left, top);
  }
  return 1;
}

int FitWindowOnDesktop(const CompositionRect& desktop, LayoutWindow* window)
{
  if (!window || !window->IsVisible()) return 0;
  CompositionRect w = window->ScreenRect();
  const int32_t roomWidth = desktop.right - desktop.left, roomHeight = desktop.bottom - desktop.top;
  int fitted = 0;
  if (w.right - w.left > roomWidth || w.bottom - w.top > roomHeight) {
    window->ResizeTo(std::min(w.right - w.left, roomWidth), std::min(w.bottom - w.top, roomHeight));
    // A window that cannot become that small keeps its top left corner on the desktop.
    w = window->ScreenRect();
    fitted = 1;
  }
  // The inner minimum pulls the right edge in, the outer maximum then protects the left one. On a
  // desktop from 0 to 1920, a window 500 wide at 1600 moves to 1420; one still 2000 wide would get
  // -80 and ends at 0.
  const int32_t left = std::max(desktop.left, std::min(w.left, desktop.right - (w.right - w.left)));
  const int32_t top = std::max(desktop.top, std::min(w.top, desktop.bottom - (w.bottom - w.top)));
  if (left != w.left || top != w.top) {
    window->MoveTo(left, top);
    fitted = 1;
  }
  return fitted;
}

void KeepWindowsOnDesktop()
{
  if (g_allowDualScreens || !g_layoutDesktop) return;
  CompositionRect desktop = g_layoutDesktop->DesktopRect();
  for (int slot : kKeepOnDesktopOrder) {
    MoveWindowOntoDesktop(desktop, g_layoutWindows[slot]);
    // A window partly off the desktop, or covering its edges, hides controls the operator needs.
    FitWindowOnDesktop(desktop, g_layoutWindows[slot]);
  }
}

void WriteWindowPositions(SettingsText& text)
{
  // The lines carry no slot number, so the reader relies on their order: each slot must be
  // written, in use or not.
  for (const DesktopSlot& s : g_desktopLayout)
    text.Entry("winpos", FormatC("%i %i %i %i %i", s.left, s.top, s.right, s.bottom, s.shown));
}

void ReadWindowPosition(const char* line, int& count)
{
  if (count >= kDesktopSlotCount) return;
  // The caller's count picks the slot and must start at 0. Fields missing from the line keep what
  // the slot held.
  DesktopSlot& s = g_desktopLayout[count++];
  ScanC(TextValue(line), "%i %i %i %i %i", &s.left, &s.top, &s.right, &s.bottom, &s.shown);
}

int SaveDesktopFile(const char* drive, const char* directory, const char* name)
{
  return SaveDesktopFileTo(DesktopFilePath(drive, directory, name));
}

int SaveDesktopFileTo(const std::string& path)
{
  CaptureWindowPositions();
  SettingsText text;
  text.Line("ZU RORA");
  text.Entry("software", "RA2002R 5.3");
  WriteWindowPositions(text);
  text.KeyAlone("last_entry");
  // 0 means success here, the reverse of SaveLayoutFile.
  return WriteSettingsFile(path, text) ? 0 : 1;
}

int LoadDesktopFile(const char* drive, const char* directory, const char* name)
{
  // A slot without a line in the file keeps this default: shown, 100 by 100 at the top left.
  for (DesktopSlot& s : g_desktopLayout) s = {0, 0, 100, 100, kShownFlag};
  SettingsLineReader reader(DesktopFilePath(drive, directory, name));
  if (!reader.IsOpen()) return 1;
  int count = 0;
  while (reader.Next() && !IsEndMarker(reader.Line())) {
    if (KeyIs(reader.Line(), "winpos")) ReadWindowPosition(reader.Line(), count);
  }
  reader.Close();
  // The windows must be placed first, because KeepWindowsOnDesktop works from their actual
  // rectangles and corrects positions saved on a larger desktop.
  RestoreWindowPositions();
  KeepWindowsOnDesktop();
  return 0;
}

}  // namespace quorra
