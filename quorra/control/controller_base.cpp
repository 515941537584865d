/*
 * Supplies the controller that stands in while no hardware object is installed, so that callers
 * can go through g_controller without a null test. Its operations ignore their arguments, touch no
 * hardware and return at once; Connect alone also changes shared state, putting the program in
 * VIEW mode. ResetControllerFlags brings the pointer and the flags back to their start values.
 */
#include "control/controller_base.h"

namespace quorra {

CControllerBase g_nullController;
// Does not own its target; the object it starts with has static lifetime and must not be deleted
// through it.
CControllerBase* g_controller = &g_nullController;
// The start values from here on are repeated in ResetControllerFlags, so change both places
// together.
std::atomic<int32_t> g_viewMode{1};
std::atomic<int32_t> g_controllerAbsent{0};
int32_t g_interfaceType = 2;
int32_t g_controllerModel = 0;

void ResetControllerFlags()
{
  // Just the pointer is replaced: the controller used before is neither closed nor freed here.
  g_controller = &g_nullController;
  g_viewMode = 1;
  g_controllerAbsent = 0;
  g_interfaceType = 2;
  g_controllerModel = 0;
}

// The base bodies: every operation returns at once with its neutral result.
int32_t CControllerBase::Initialize(WindowHandle)
{
  return 0;
}
void CControllerBase::SendInitCommand() {}
uint16_t CControllerBase::ReadWordQuick()
{
  return 0;
}
uint8_t CControllerBase::ReadByteQuick()
{
  return 0;
}
int32_t CControllerBase::WriteLongSlow(int32_t)
{
  return 0;
}
int32_t CControllerBase::WriteWordSlow(uint16_t)
{
  return 0;
}
int32_t CControllerBase::WriteByteSlow(uint8_t)
{
  return 0;
}
int32_t CControllerBase::WaitOutputReady()
{
  return 0;
}
int32_t CControllerBase::WriteByte(uint8_t)
{
  return 0;
}
int32_t CControllerBase::WaitInputReady()
{
  return 0;
}
int32_t CControllerBase::WaitOutputReadySlow()
{
  return 0;
}
int32_t CControllerBase::WaitInputReadyQuick()
{
  return 0;
}
int32_t CControllerBase::WriteWord(uint16_t)
{
  return 0;
}
int32_t CControllerBase::WriteLong(int32_t)
{
  return 0;
}
int32_t CControllerBase::WriteFloat(float)
{
  return 0;
}
uint8_t CControllerBase::ReadByte()
{
  // Zero comes back without waiting for data, so a caller can't tell this from a real zero byte;
  // the other reads behave alike.
  return 0;
}
uint16_t CControllerBase::ReadWord()
{
  return 0;
}
int32_t CControllerBase::ReadLong()
{
  return 0;
}
float CControllerBase::ReadFloat()
{
  return 0.0f;
}
// The atomic is left untouched, so a caller must not wait for it to change.
int32_t CControllerBase::BootController(int32_t, std::atomic<int32_t>*, int32_t)
{
  return 0;
}
int32_t CControllerBase::BootOnce(int32_t, int32_t)
{
  return 0;
}
void CControllerBase::SendDSPCommand(const char*) {}
void CControllerBase::ProcessReplies() {}
void CControllerBase::ResetLink(uint8_t) {}
void CControllerBase::PositionTip(int32_t, int32_t, int32_t) {}
void CControllerBase::ArrangeBuffers() {}
void CControllerBase::SetRelay(int32_t) {}
void CControllerBase::DefineSetpoint(int32_t, float) {}
void CControllerBase::DefineTipPositions() {}
void CControllerBase::SetDac(int32_t, float) {}
// The panel handlers call this and SendBufferParameters after an edit; both end here without
// effect, so edits work with no controller present.
void CControllerBase::DefineDataSources() {}
void CControllerBase::DefineTest(int32_t) {}
void CControllerBase::SendBufferParameters(int32_t) {}
void CControllerBase::DefineApproach(int32_t, int32_t) {}
void CControllerBase::DefineNewScanArea(int32_t, float, float, float, float) {}
void CControllerBase::DefineScan(int32_t) {}
void CControllerBase::DefineBoolParameter(int32_t, int32_t) {}
void CControllerBase::DefineFloatParameter(int32_t, int32_t, float) {}
void CControllerBase::EnableData() {}
void CControllerBase::DisableData() {}
void CControllerBase::DefineSlowSpectroscopy(const SpectroscopySweepDefinition*) {}
void CControllerBase::DefineSpectroscopy(const SpectroscopySweepDefinition*) {}
void CControllerBase::CenterZ(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
void CControllerBase::ApplyPulse(int32_t, float, float, float) {}
void CControllerBase::ApplyZPulse(float, float) {}
void CControllerBase::ApplyTipPulse(float, float) {}
void CControllerBase::ProgramFlash(const char*, int32_t, const char*, int32_t, const char*, int32_t) {}
int32_t CControllerBase::WriteFlash(const char*, int32_t, const char*, int32_t, const char*, int32_t)
{
  return 0;
}
void CControllerBase::Close() {}
// The no-controller object opens nothing, so it can never report a connection; a caller that
// tests the result must fall back to VIEW mode.
int32_t CControllerBase::Connect()
{
  // Set before the failure is returned, so the mode is right even for a caller that ignores the
  // result.
  g_viewMode = 1;
  return -1;
}
uint16_t CControllerBase::QueryFirmwareVersion()
{
  return 0;
}
int32_t CControllerBase::QueryMaster(void*)
{
  return 0;
}
int32_t CControllerBase::StartFirmware()
{
  return 0;
}
int32_t CControllerBase::EraseFlash(int32_t)
{
  return 0;
}
int32_t CControllerBase::UploadFlash(int32_t, const char*)
{
  return 0;
}
int32_t CControllerBase::UpdateUsbFirmware(const char*)
{
  // Reports -1 as Connect does, not the neutral 0, so an update that never ran can be told from
  // the other results.
  return -1;
}
void CControllerBase::SendCommand47(int32_t, int32_t, int32_t) {}
void CControllerBase::Standby() {}

}  // namespace quorra
