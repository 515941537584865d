// The operator's screen as a script shapes it while it runs: controls of the scan windows enabled
// or hidden, tools of the main window's bar, setup pages, the window layout, the 2-D and 3-D view
// and the marker and frame mouse tools of the Data Buffers window.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "app/services.h"
#include "control/services.h"
#include "data/buffer_banks.h"
#include "data/buffer_window_utils.h"
#include "data/services.h"
#include "display/buffer_window_commands.h"
#include "display/frame_tools.h"
#include "display/marker_lines.h"
#include "display/mouse_tool_state.h"
#include "display/point_pick_tools.h"
#include "display/services.h"
#include "display/surface_tile.h"
#include "display/tile_drawing.h"
#include "display/tool_geometry.h"
#include "platform/window_registry.h"
#include "scripting/automation_object.h"

namespace quorra::automation {

namespace {

struct ControlSwitch {
  int id;  // dispatch id
  WindowId window;
  int controls[10];  // 0 ends the list
  bool hides;        // shown or hidden instead of enabled or disabled
  bool falseWithoutWindow;
};

constexpr ControlSwitch kControlSwitches[] = {
    {120, WindowId::ScanPage, {1046, 1047}, false, false},
    {121, WindowId::BufferAssignment, {241, 242}, false, false},
    {122, WindowId::ScanPage, {172}, false, false},
    // Scan size: the sliders, the edits, "Full Range", and the size spins, ruler and label.
    {123, WindowId::ScanPage, {219, 220, 223, 224, 1195, 1093, 1096, 129, 258}, false, true},
    {124, WindowId::ScanPage, {217, 1028, 1293}, false, true},
    {125, WindowId::ScanPage, {261}, false, false},
    {126, WindowId::BufferAssignment, {164}, false, false},
    {127, WindowId::BufferAssignment, {1351}, true, false},
    {128, WindowId::BufferAssignment, {118}, false, false},
    {147, WindowId::ScanPage, {112, 1097}, false, false},
    {156, WindowId::AdvancedScanPage, {1398, 1399}, false, false},
};

template <int Id>
Value CallSwitchControls(MemberCall& c)
{
  const ControlSwitch* s = std::find_if(std::begin(kControlSwitches), std::end(kControlSwitches),
                                        [](const ControlSwitch& e) { return e.id == Id; });
  const int how = (s->hides ? 2 : 0) + (c.Bool(0) ? 1 : 0);
  bool exists = true;
  for (int id : s->controls)
    if (id != 0) exists = control().SwitchPageControl(int(s->window), id, how);
  return Value::MakeBool(exists || !s->falseWithoutWindow);
}

Value CallSelectLayout(MemberCall& c)
{
  const int n = c.Short(0);
  if (n < 1 || n > 8) return Value::MakeBool(false);
  display().SelectComposition(n - 1);
  return Value::MakeBool(true);
}

// Tools of the main window's bar that AccessTool knows by name. The menus are the tools of the
// bar's menu band, where the main window puts them.
struct NamedTool {
  const char* name;
  const char* band;
  int id;
};
constexpr NamedTool kNamedTools[] = {
    {"MenuFile", "Menu", 120},     {"MenuOpModes", "Menu", 129}, {"MenuPreferences", "Menu", 115},
    {"MenuScanners", "Menu", 118}, {"MenuColors", "Menu", 119},  {"MenuScripts", "Menu", 121},
    {"MenuPlots", "Menu", 114},    {"MenuView", "Menu", 12},     {"OpModeSTM", "MOD", 125},
    {"OpModeAFM", "MOD", 128},     {"OpModeACAFM", "MOD", 127},
};

Value CallAccessTool(MemberCall& c)
{
  static const char* const kActions[] = {"Disable", "Enable", "Hide", "Show"};
  const std::string action = c.Ansi(1), name = c.Ansi(0);
  int how = -1;
  for (int i = 0; i < 4; ++i)
    if (action == kActions[i]) how = i;
  if (how < 0) return Value::MakeShort(-1);
  for (const NamedTool& t : kNamedTools)
    if (name == t.name) {
      shell().SetToolState(t.band, t.id, how);
      return Value::MakeShort(0);
    }
  return Value::MakeShort(-2);
}

// The band and the tool are keyed by their first two characters. A tool's key is its id written in
// decimal, so only such a text names one: "9" and "93" do, while "09", " 9", "+9" or "9a" name no
// tool and change nothing.
Value CallEnableTools(MemberCall& c)
{
  const std::string band = c.Ansi(0).substr(0, 2), key = c.Ansi(1).substr(0, 2);
  const bool digits =
      !key.empty() && std::all_of(key.begin(), key.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
  if (digits && (key.size() == 1 || key[0] != '0'))
    shell().SetToolState(band.c_str(), std::stoi(key), c.Bool(2) ? 1 : 0);
  return {};
}

Value CallAccessDialog(MemberCall& c)
{
  const std::string page = c.Ansi(0), action = c.Ansi(1);
  const int which = page == "SetupOptions" ? 0 : page == "SetupCalibration" ? 1 : -1;
  if (which < 0) return Value::MakeShort(-2);
  static const char* const kActions[] = {"Disable", "Enable", "AddPage", "RemovePage"};
  for (int i = 0; i < 4; ++i)
    if (action == kActions[i]) {
      data().AccessSetupPage(which, i);
      return Value::MakeShort(0);
    }
  return Value::MakeShort(-1);
}

// After a switch of the view: no mouse tool, the current buffer redrawn, the tools' states.
void ShowSwitchedView()
{
  CancelMouseTool();
  RedrawBufferWindow(g_currentBuffer, 0, 0);
  display().UpdateToolStates();
}

Value CallShowData2D(MemberCall&)
{
  // 2-D before the pages go, as the "2 D" command: the Optimizing page shown again enables its
  // Mode and Order.
  int32_t& mode = CurrentRecord().view3d_draw_mode;
  if (mode > 0) mode = -mode;
  Remove3DViewPages();
  ShowSwitchedView();
  return Value::MakeBool(true);
}

Value CallShowData3D(MemberCall&)
{
  Add3DViewPages();
  int32_t& mode = CurrentRecord().view3d_draw_mode;
  if (mode < 0) mode = -mode;
  if (mode < 1 || mode > 3) mode = 1;
  ShowSwitchedView();
  return Value::MakeBool(true);
}

Value CallDDDrotateXYZincr(MemberCall& c)
{
  constexpr int kReducedQuality = 0;
  float* angles = CurrentRecord().view3d_xyzrot;
  float turned[3];  // all three summed before any angle moves
  for (size_t i = 0; i < 3; ++i) turned[i] = MemberCall::SingleSum(angles[i], c.Single(i));
  Redraw3DView(g_currentBuffer, kReducedQuality);
  std::copy(turned, turned + 3, angles);
  Redraw3DView(g_currentBuffer, kReducedQuality);
  return Value::MakeBool(true);
}

// Starts a mouse tool afresh: the previous one ended, `tool` current with its prompt, which the
// Data Buffers window shows at once.
void SelectScriptTool(int tool, const char* prompt)
{
  SelectMouseTool(tool, prompt);
}

bool OnCurrentBuffer(int x, int y)
{
  return x >= 0 && y >= 0 && x < CurrentRecord().samples_x && y < CurrentRecord().samples_y;
}

// A sample column or row given in a Variant, truncated; one past any buffer reads as -1, which no
// buffer holds either.
int SampleIndex(const Value& v)
{
  const double d = std::trunc(MemberCall::Number(v));
  return d >= 0 && d <= double(std::numeric_limits<int32_t>::max()) ? int(d) : -1;
}

Value CallAccessMarkerTool(MemberCall& c)
{
  const int op = c.Short(0);
  switch (op) {
    case 2: {
      const int x = SampleIndex(c.Arg(1)), y = SampleIndex(c.Arg(2));
      if (!OnCurrentBuffer(x, y)) return Value::MakeShort(-1);
      g_markerPoint = SampleToTilePoint(g_currentBuffer, x, y);
      [[fallthrough]];
    }
    case 0:
    case 1:
      SelectScriptTool(op == 0 ? -1 : 80, op == 0 ? "" : "Click new position");
      RedrawBufferWindow(g_currentBuffer, 0, 0);
      return Value::MakeShort(0);
    case 3: {
      float column = 0, row = 0, unused1 = 0, unused2 = 0;
      int buffer = -1;
      const TilePoint p = g_markerPoint;
      MapWindowPointsToBuffer(201, p.x, p.y, p.x, p.y, &column, &row, &unused1, &unused2, &buffer);
      if (buffer < 0) return Value::MakeShort(-1);
      c.Out(1) = Value::MakeShort(int16_t(column));
      c.Out(2) = Value::MakeShort(int16_t(row));
      return Value::MakeShort(0);
    }
    default:
      return Value::MakeShort(0);
  }
}

void EraseScriptFrame()
{
  DrawOnPicture([](QImage& image) { EraseMarkerFrame(image, 8); });
}

void DrawScriptFrame()
{
  const float* f = g_scriptFrame;
  DrawOnPicture([f](QImage& image) { DrawMarkerFrame(image, 8, 251, int(f[0]), int(f[1]), int(f[2]), int(f[3])); });
}

Value PlaceScriptFrame(MemberCall& c)
{
  int x[2], y[2];
  for (int i = 0; i < 2; ++i) {
    x[i] = SampleIndex(c.Arg(1 + 2 * size_t(i)));
    y[i] = SampleIndex(c.Arg(2 + 2 * size_t(i)));
  }
  for (int i = 0; i < 2; ++i)
    if (!OnCurrentBuffer(x[i], y[i])) return Value::MakeShort(-1);
  SelectScriptTool(79, "Click on Frame or Corner to Move or Modify");
  EraseScriptFrame();
  if (x[0] == x[1] || y[0] == y[1]) {
    g_scriptFrame[2] = -1.0f;
    g_promptText = "Click origin position,then drag to size";
    display().UpdateToolStates();
    return Value::MakeShort(0);
  }
  // The tile's rectangle in window rows that grow downwards: its bottom edge comes second.
  int left = 0, bottom = 0, right = 0, top = 0, width = 0, height = 0;
  GetBufferTileRect(g_currentBuffer, left, bottom, right, top, width, height);
  const BufferRecord& r = CurrentRecord();
  float wx[2], wy[2];
  for (int i = 0; i < 2; ++i) {
    wx[i] = float(left) + float(x[i]) * float(width) / float(r.samples_x);
    wy[i] = float(bottom) - float(y[i]) * float(height) / float(r.samples_y);
  }
  g_scriptFrame[0] = std::min(wx[0], wx[1]);
  g_scriptFrame[2] = std::max(wx[0], wx[1]);
  g_scriptFrame[1] = std::min(wy[0], wy[1]);
  g_scriptFrame[3] = std::max(wy[0], wy[1]);
  DrawScriptFrame();
  return Value::MakeShort(0);
}

Value ReadScriptFrame(MemberCall& c)
{
  const float* f = g_scriptFrame;
  const int buffer = BufferAtPoint(int(f[0]), int(f[1]));
  if (buffer < 0) return Value::MakeShort(-1);
  const BufferRecord& r = BufferAt(buffer);
  const SamplePosition a = TilePointToSample(buffer, int(f[0]), int(f[1]));
  const SamplePosition b = TilePointToSample(buffer, int(f[2]), int(f[3]));
  const int columns[2] = {std::clamp(a.column, 0, r.samples_x - 1), std::clamp(b.column, 0, r.samples_x - 1)};
  const int rows[2] = {std::clamp(a.row, 0, r.samples_y - 1), std::clamp(b.row, 0, r.samples_y - 1)};
  c.Out(1) = Value::MakeShort(int16_t(std::min(columns[0], columns[1])));
  c.Out(2) = Value::MakeShort(int16_t(std::min(rows[0], rows[1])));
  c.Out(3) = Value::MakeShort(int16_t(std::max(columns[0], columns[1])));
  c.Out(4) = Value::MakeShort(int16_t(std::max(rows[0], rows[1])));
  return Value::MakeShort(0);
}

Value CallAccessFrameTool(MemberCall& c)
{
  switch (c.Short(0)) {
    case 0:
      SelectScriptTool(-1, "");
      EraseScriptFrame();
      return Value::MakeShort(0);
    case 1:
      SelectScriptTool(79, "Click on Frame or Corner to Move or Modify");
      EraseScriptFrame();
      DrawScriptFrame();
      return Value::MakeShort(0);
    case 2:
      return PlaceScriptFrame(c);
    case 3:
      return ReadScriptFrame(c);
    default:
      return Value::MakeShort(0);
  }
}

constexpr MemberHandler kWindowMembers[] = {
    {120, nullptr, nullptr, CallSwitchControls<120>}, {121, nullptr, nullptr, CallSwitchControls<121>},
    {122, nullptr, nullptr, CallSwitchControls<122>}, {123, nullptr, nullptr, CallSwitchControls<123>},
    {124, nullptr, nullptr, CallSwitchControls<124>}, {125, nullptr, nullptr, CallSwitchControls<125>},
    {126, nullptr, nullptr, CallSwitchControls<126>}, {127, nullptr, nullptr, CallSwitchControls<127>},
    {128, nullptr, nullptr, CallSwitchControls<128>}, {129, nullptr, nullptr, CallSelectLayout},
    {130, nullptr, nullptr, CallEnableTools},         {147, nullptr, nullptr, CallSwitchControls<147>},
    {156, nullptr, nullptr, CallSwitchControls<156>}, {161, nullptr, nullptr, CallDDDrotateXYZincr},
    {162, nullptr, nullptr, CallShowData2D},          {163, nullptr, nullptr, CallShowData3D},
    {168, nullptr, nullptr, CallAccessMarkerTool},    {169, nullptr, nullptr, CallAccessFrameTool},
    {197, nullptr, nullptr, CallAccessTool},          {201, nullptr, nullptr, CallAccessDialog},
};

}  // namespace

std::span<const MemberHandler> WindowMemberHandlers()
{
  return kWindowMembers;
}

}  // namespace quorra::automation
