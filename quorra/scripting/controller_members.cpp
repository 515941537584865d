// Controller commands, the approach script's arguments and waveform, the tip position and the
// reserved members. The DSP answer is the one the pump stored; reading it clears its new flag.
#include <cmath>
#include <cstring>
#include <limits>

#include "app/shell_state.h"
#include "control/ac_mode_controller.h"
#include "control/controller_base.h"
#include "control/controller_state.h"
#include "control/lib_controller.h"
#include "control/services.h"
#include "data/controller_definition.h"
#include "data/microscope_file.h"
#include "platform/ansi_text.h"
#include "platform/cformat.h"
#include "platform/window_registry.h"
#include "scripting/automation_object.h"

namespace quorra::automation {

namespace {

void PutIgnored(MemberCall&) {}

Value CallSendDSPCommand(MemberCall& c)
{
  if (g_viewMode.load()) return Value::MakeShort(-2);
  const std::string text = c.Ansi(0);
  if (text.size() >= 120) return Value::MakeShort(-1);
  g_controller->SendDSPCommand(text.c_str());
  return Value::MakeShort(0);
}

// Elements an answer of the kind can hold in its 2,048 bytes.
int32_t MaxElements(int32_t kind)
{
  return kind == 2 ? 1024 : (kind == 3 || kind == 4) ? 512 : 2048;
}

// The elements a script receives: the stored part of the answer, which the store and the reply that
// carried it may have cut short of the count the controller reported.
int32_t ReadableElements(const DspAnswer& a)
{
  return std::min(a.stored, MaxElements(a.kind));
}

Value GetNewDSPData(MemberCall&)
{
  return Value::MakeBool(g_libController.ReadDspAnswer().isNew != 0);
}
Value GetDSPDataLength(MemberCall&)
{
  return Value::MakeLong(ReadableElements(g_libController.ReadDspAnswer()));
}

Value AnswerElement(const DspAnswer& a, int32_t i)
{
  switch (a.kind) {
    case 2: {
      int16_t v;
      std::memcpy(&v, a.data + 2 * i, 2);
      return Value::MakeShort(v);
    }
    case 3: {
      int32_t v;
      std::memcpy(&v, a.data + 4 * i, 4);
      return Value::MakeLong(v);
    }
    case 4: {
      float v;
      std::memcpy(&v, a.data + 4 * i, 4);
      return Value::MakeSingle(v);
    }
    default:
      return Value::MakeByte(a.data[i]);
  }
}

Value CallGetDSPData(MemberCall& c)
{
  const DspAnswer a = g_libController.ReadDspAnswer();
  if (!a.isNew) return Value::MakeShort(-1);
  if (a.length < 1) return Value::MakeShort(-3);
  if (g_viewMode.load()) return Value::MakeShort(-2);
  if (a.kind != 17 && a.kind != 2 && a.kind != 3 && a.kind != 4 && a.kind != 8) return Value::MakeShort(-4);
  int32_t n = ReadableElements(a);
  Value& out = c.Out(0);
  if (a.kind == 8) {
    out = Value::MakeString(AnsiToQString(
        std::string(reinterpret_cast<const char*>(a.data), strnlen(reinterpret_cast<const char*>(a.data), size_t(n)))));
  } else {
    if (out.type != VarType::Array) return Value::MakeShort(-1);
    // The script's array is as long as it is: never more than that is written.
    const int32_t upper = int32_t(out.array.size()) - 1;
    if (upper < 1) return Value::MakeShort(-11);
    const bool cut = n > upper;
    if (cut) n = upper;
    for (int32_t i = 0; i < n; ++i) out.array[size_t(i)] = AnswerElement(a, i);
    if (cut) return Value::MakeShort(-22);
  }
  g_libController.ClearDspAnswer();
  // A cut answer is not a success: the script got only its first part.
  if (a.length > a.stored) return Value::MakeShort(-20);
  return Value::MakeShort(a.overrun ? -21 : 0);
}

Value CallGetApproachArgs(MemberCall& c)
{
  for (size_t i = 0; i < 6; ++i) c.Out(i) = Value::MakeSingle(g_approachScriptArgs[i]);
  return {};
}

Value CallDefineApproachWave(MemberCall& c)
{
  const int segment = c.Short(0), index = c.Short(1), code = c.Short(2);
  const float maxV = g_ioCalibration.ApprDevMaxV;
  if (segment < 0 || segment >= CLibController::kApproachWaveTables || index < 0 ||
      index >= CLibController::kApproachWaveEntries || maxV == 0.0f || !std::isfinite(maxV))
    return Value::MakeBool(false);
  // The amplitude goes into the high half of the entry: it must fit 16 bits.
  const double amplitude = std::trunc(2047.0 / maxV * c.Single(3));
  if (!std::isfinite(amplitude) || amplitude < -32768.0 || amplitude > 32767.0) return Value::MakeBool(false);
  const uint32_t high = uint32_t(uint16_t(int16_t(amplitude))) << 16;
  g_libController.approachWaveTable[segment][index] = high | uint16_t(code);
  g_libController.approachWave = index + 1;
  return Value::MakeBool(true);
}

// The approach page's argument edits show what a script stores; the sixth is taken only while
// its edit is in use.
Value CallSetApproachArgs(MemberCall& c)
{
  constexpr int window = int(WindowId::InchwormApproachPage);
  for (int i = 0; i < 6; ++i) {
    const int edit = 1536 + i;
    const bool shown = control().IsPageControlEnabled(window, edit);
    if (i == 5 && !shown) break;
    g_approachScriptArgs[i] = c.Single(size_t(i));
    if (shown) control().SetPageControlText(window, edit, FormatC("%0.1f", double(c.Single(size_t(i)))).c_str());
  }
  return {};
}

// Each argument row of the approach page (label, edit, spin) carries a script's label or hides.
Value CallModifyApproachLabels(MemberCall& c)
{
  constexpr int window = int(WindowId::InchwormApproachPage);
  constexpr int kRows[6][3] = {{1531, 1536, 1090}, {1532, 1537, 1091}, {1533, 1538, 1092},
                               {1534, 1539, 1096}, {1535, 1540, 1097}, {1542, 1541, 1098}};
  for (size_t i = 0; i < 6; ++i) {
    const bool given = i < 5 || c.Arg(i).type == VarType::String;
    const std::string label = given ? c.Ansi(i) : std::string();
    if (!label.empty()) control().SetPageControlText(window, kRows[i][0], label.c_str());
    for (int id : kRows[i]) control().SwitchPageControl(window, id, label.empty() ? 2 : 3);
  }
  return {};
}

Value CallShowApproachWave(MemberCall&)
{
  control().ShowApproachWave();
  return {};
}

// The AC Mode Controls window's controller; a call it refuses is ignored.
template <int Property>
Value GetAcModeNumber(MemberCall&)
{
  AcModeController* ac = control().AcModeControl();
  if (!ac) return Value::MakeSingle(-1.0f);
  try {
    const AcModeValue v = ac->GetProperty(Property);
    return Value::MakeSingle(std::visit([](auto x) { return float(x); }, v));
  } catch (const AcModeControlError&) {
    return Value::MakeSingle(-1.0f);
  }
}
template <int Property>
Value GetAcModeSwitch(MemberCall&)
{
  AcModeController* ac = control().AcModeControl();
  if (!ac) return Value::MakeBool(false);
  try {
    const AcModeValue v = ac->GetProperty(Property);
    return Value::MakeBool(std::visit([](auto x) { return x != 0; }, v));
  } catch (const AcModeControlError&) {
    return Value::MakeBool(false);
  }
}
void PutAcMode(int property, AcModeValue value)
{
  AcModeController* ac = control().AcModeControl();
  if (!ac) return;
  try {
    ac->SetProperty(property, value);
  } catch (const AcModeControlError&) {
  }
}
// Frequency and gain are whole numbers on the controller: the value truncated. One that the
// controller's integer cannot hold is refused with Overflow, as an argument beyond its type is,
// judged on the number the script gave before the Single rounded it, at both ends alike.
void PutAcFrequency(MemberCall& c)
{
  PutAcMode(kAcFrequency,
            int32_t(c.GivenTruncated(0, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())));
}
void PutAcDrive(MemberCall& c)
{
  PutAcMode(kAcDrive, c.Single(0));
}
void PutAcPhaseOffset(MemberCall& c)
{
  PutAcMode(kAcPhaseOffset, c.Single(0));
}
void PutAcGain(MemberCall& c)
{
  PutAcMode(kAcPhaseGain, int16_t(c.GivenTruncated(0, -32768.0, 32767.0)));
}
void PutAcDriveOn(MemberCall& c)
{
  PutAcMode(kAcDriveOn, c.Bool(0));
}
void PutAcMac(MemberCall& c)
{
  PutAcMode(kAcMacMode, c.Bool(0));
}
void PutAcModeSwitch(MemberCall& c)
{
  PutAcMode(kAcMode, c.Bool(0));
}

Value GetMessageControl(MemberCall&)
{
  return Value::MakeShort(theApp.messageControl);
}
void PutMessageControl(MemberCall& c)
{
  theApp.messageControl = c.Short(0);
}

Value GetTipXPosition(MemberCall&)
{
  return Value::MakeShort(int16_t(ReadMeterState().tipX));
}
Value GetTipYPosition(MemberCall&)
{
  return Value::MakeShort(int16_t(ReadMeterState().tipY));
}

Value GetPlaceHolderSingle(MemberCall&)
{
  return Value::MakeSingle(0.0f);
}
Value GetPlaceHolderVariant(MemberCall&)
{
  return {};
}
Value GetPlaceHolderLong(MemberCall&)
{
  return Value::MakeLong(0);
}

Value CallAviAddFrame(MemberCall&)
{
  return Value::MakeLong(-1);
}
Value CallAviFile(MemberCall&)
{
  return Value::MakeLong(-9);
}

constexpr MemberHandler kControllerMembers[] = {
    {63, GetNewDSPData, PutIgnored, nullptr},
    {64, GetDSPDataLength, PutIgnored, nullptr},
    {66, GetTipXPosition, PutIgnored, nullptr},
    {67, GetTipYPosition, PutIgnored, nullptr},
    {71, GetMessageControl, PutMessageControl, nullptr},
    {74, GetAcModeNumber<kAcFrequency>, PutAcFrequency, nullptr},
    {75, GetAcModeNumber<kAcDrive>, PutAcDrive, nullptr},
    {76, GetAcModeNumber<kAcPhaseOffset>, PutAcPhaseOffset, nullptr},
    {77, GetAcModeNumber<kAcPhaseGain>, PutAcGain, nullptr},
    {78, GetAcModeSwitch<kAcDriveOn>, PutAcDriveOn, nullptr},
    {80, GetAcModeSwitch<kAcMacMode>, PutAcMac, nullptr},
    {81, GetAcModeSwitch<kAcMode>, PutAcModeSwitch, nullptr},
    {82, GetPlaceHolderSingle, PutIgnored, nullptr},
    {83, GetPlaceHolderVariant, PutIgnored, nullptr},
    {84, GetPlaceHolderVariant, PutIgnored, nullptr},
    {85, GetPlaceHolderVariant, PutIgnored, nullptr},
    {86, GetPlaceHolderVariant, PutIgnored, nullptr},
    {87, GetPlaceHolderVariant, PutIgnored, nullptr},
    {88, GetPlaceHolderLong, PutIgnored, nullptr},
    {89, GetPlaceHolderLong, PutIgnored, nullptr},
    {90, GetPlaceHolderLong, PutIgnored, nullptr},
    {91, GetPlaceHolderLong, PutIgnored, nullptr},
    {92, GetPlaceHolderLong, PutIgnored, nullptr},
    {93, GetPlaceHolderLong, PutIgnored, nullptr},
    {94, GetPlaceHolderLong, PutIgnored, nullptr},
    {95, GetPlaceHolderLong, PutIgnored, nullptr},
    {96, GetPlaceHolderLong, PutIgnored, nullptr},
    {97, GetPlaceHolderLong, PutIgnored, nullptr},
    {98, GetPlaceHolderLong, PutIgnored, nullptr},
    {99, GetPlaceHolderLong, PutIgnored, nullptr},
    {100, GetPlaceHolderLong, PutIgnored, nullptr},
    {101, GetPlaceHolderLong, PutIgnored, nullptr},
    {102, GetPlaceHolderLong, PutIgnored, nullptr},
    {187, nullptr, nullptr, CallGetApproachArgs},
    {188, nullptr, nullptr, CallSetApproachArgs},
    {189, nullptr, nullptr, CallDefineApproachWave},
    {192, nullptr, nullptr, CallSendDSPCommand},
    {193, nullptr, nullptr, CallGetDSPData},
    {196, nullptr, nullptr, CallShowApproachWave},
    {207, nullptr, nullptr, CallAviAddFrame},
    {208, nullptr, nullptr, CallAviFile},
    {209, nullptr, nullptr, CallAviFile},
    {212, nullptr, nullptr, CallModifyApproachLabels},
};

}  // namespace

std::span<const MemberHandler> ControllerMemberHandlers()
{
  return kControllerMembers;
}

}  // namespace quorra::automation
