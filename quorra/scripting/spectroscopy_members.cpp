// The spectroscopy pages' parameters as scripts read and set them: every value goes through the
// page's own parameter control (ApplyParameter), as if typed.
#include <algorithm>

#include "data/buffer_banks.h"
#include "scripting/automation_object.h"
#include "scripting/script_ticker.h"
#include "spectroscopy/page_controls.h"
#include "spectroscopy/page_tools.h"
#include "spectroscopy/services.h"
#include "spectroscopy/spectroscopy_page.h"
#include "spectroscopy/sweep_definition.h"

namespace quorra::automation {

namespace {

// A control value of the page in `slot`; 0 while that page does not exist.
float ControlValue(int slot, int control)
{
  const SpectroscopyPage* page = g_spectroscopyPages[slot];
  return page ? page->controlValues[control] : 0.0f;
}

Value GetTipBiasEC(MemberCall&)
{
  return Value::MakeSingle(ControlValue(kEcSlot, 1));
}
Value GetVtipEC(MemberCall&)
{
  return Value::MakeSingle(ControlValue(kEcSlot, 5));
}
Value GetVsampleEC(MemberCall&)
{
  return Value::MakeSingle(ControlValue(kEcSlot, 8));
}
void PutTipBiasEC(MemberCall& c)
{
  spectroscopy().ApplyParameter(kEcSlot, kParamTipBias, c.Single(0));
}
void PutVtipEC(MemberCall& c)
{
  spectroscopy().ApplyParameter(kEcSlot, kParamEcVtip, c.Single(0));
}
void PutVsampleEC(MemberCall& c)
{
  spectroscopy().ApplyParameter(kEcSlot, kParamEcVsample, c.Single(0));
}

Value GetTipBiasSPS(MemberCall&)
{
  return Value::MakeSingle(CurrentRecord().tip_bias);
}
void PutTipBiasSPS(MemberCall& c)
{
  spectroscopy().ApplyParameter(kSpsSlot, kParamTipBias, c.Single(0));
}

constexpr int kParamSweepStart = 169;
constexpr int kParamSweepEnd = 180;
Value GetSweepLow(MemberCall&)
{
  const SpectroscopyPage* page = g_spectroscopyPages[kSpsSlot];
  return Value::MakeSingle(page ? page->output_low : 0.0f);
}
Value GetSweepHigh(MemberCall&)
{
  const SpectroscopyPage* page = g_spectroscopyPages[kSpsSlot];
  return Value::MakeSingle(page ? page->output_high : 0.0f);
}
void PutSweepLow(MemberCall& c)
{
  spectroscopy().ApplyParameter(kSpsSlot, kParamSweepStart, c.Single(0));
}
void PutSweepHigh(MemberCall& c)
{
  spectroscopy().ApplyParameter(kSpsSlot, kParamSweepEnd, c.Single(0));
}

Value GetSweepEC(MemberCall&)
{
  return Value::MakeBool(spectroscopy().IsSweeping(kEcSlot) != 0);
}
Value GetSweepSPS(MemberCall&)
{
  return Value::MakeBool(spectroscopy().IsSweeping(kSpsSlot) != 0);
}

// The electrochemistry page's pulse as the pulse scripts read it back: the height of the pulse
// about to run and the duration, which the page's duration edit shows as set (no clamping).
SpectroscopyPage* EcPage()
{
  return g_spectroscopyPages[kEcSlot];
}
Value GetPulseHeightEC(MemberCall&)
{
  return Value::MakeSingle(EcPage() ? EcPage()->pulseHeightToRun : 0.0f);
}
void PutPulseHeightEC(MemberCall& c)
{
  if (SpectroscopyPage* page = EcPage()) page->pulseHeightToRun = c.Single(0);
}
Value GetPulseDurationEC(MemberCall&)
{
  return Value::MakeSingle(EcPage() ? EcPage()->pulse_length_s : 0.0f);
}
void PutPulseDurationEC(MemberCall& c)
{
  if (SpectroscopyPage* page = EcPage()) {
    page->pulse_length_s = c.Single(0);
    spectroscopy().RefreshPage(kEcSlot);
  }
}
Value GetECTurnedOn(MemberCall&)
{
  return Value::MakeBool(EcPage() && EcPage()->digitalStates[1] == '1');
}
void PutECTurnedOn(MemberCall& c)
{
  SpectroscopyPage* page = EcPage();
  if (!page) return;
  page->digitalStates[1] = c.Bool(0) ? '1' : '0';
  SendECControl(*page);
  spectroscopy().RefreshPage(kEcSlot);  // the cell tool shows the new state
}

// A sweep starts and stops as the page's own START and STOP buttons do it.
void PutSweepEC(MemberCall& c)
{
  spectroscopy().PressSweepButton(kEcSlot, c.Bool(0) ? kSweepStart : kSweepStop);
}
void PutSweepSPS(MemberCall& c)
{
  spectroscopy().PressSweepButton(kSpsSlot, c.Bool(0) ? kSweepStart : kSweepStop);
}
Value CallContinueEC(MemberCall&)
{
  spectroscopy().PressSweepButton(kEcSlot, kSweepContinue);
  return Value::MakeShort(0);
}

// The file options of a page: stored, then its texts and menu check marks follow.
template <int Slot, int32_t SpectroscopyPage::*Flag>
Value GetPageFlag(MemberCall&)
{
  const SpectroscopyPage* page = g_spectroscopyPages[Slot];
  return Value::MakeBool(page && page->*Flag != 0);
}
template <int Slot, int32_t SpectroscopyPage::*Flag>
void PutPageFlag(MemberCall& c)
{
  SpectroscopyPage* page = g_spectroscopyPages[Slot];
  if (!page) return;
  page->*Flag = c.Bool(0) ? 1 : 0;
  spectroscopy().RefreshPage(Slot);
  spectroscopy().UpdateFrameMenus(Slot);
}

Value GetSPSchannels(MemberCall&)
{
  const SpectroscopyPage* page = g_spectroscopyPages[kSpsSlot];
  return Value::MakeShort(int16_t(page ? page->data_channels : 0));
}
// The four points-per-sweep choices are taken as they are; any other count is made an even custom
// count of 20 to 2048.
void PutSPSchannels(MemberCall& c)
{
  SpectroscopyPage* page = g_spectroscopyPages[kSpsSlot];
  int v = c.Short(0);
  if (!page || v == page->data_channels) return;
  if (v != 200 && v != 400 && v != 1000 && v != 2000) {
    v = std::clamp(v, 20, kMaxSweepPoints);
    v += v & 1;
    page->user_channels = v;
  }
  ApplyPointsPerSweep(*page, v);
  spectroscopy().RefreshPage(kSpsSlot);
}

constexpr MemberHandler kSpectroscopyMembers[] = {
    {1, GetTipBiasEC, PutTipBiasEC, nullptr},
    {2, GetVsampleEC, PutVsampleEC, nullptr},
    {3, GetVtipEC, PutVtipEC, nullptr},
    {4, GetPulseHeightEC, PutPulseHeightEC, nullptr},
    {5, GetPulseDurationEC, PutPulseDurationEC, nullptr},
    {6, GetSweepEC, PutSweepEC, nullptr},
    {11, GetTipBiasSPS, PutTipBiasSPS, nullptr},
    {29, GetPageFlag<kSpsSlot, &SpectroscopyPage::ascii_format>, PutPageFlag<kSpsSlot, &SpectroscopyPage::ascii_format>,
     nullptr},
    {30, GetPageFlag<kEcSlot, &SpectroscopyPage::ascii_format>, PutPageFlag<kEcSlot, &SpectroscopyPage::ascii_format>,
     nullptr},
    {31, GetPageFlag<kEcSlot, &SpectroscopyPage::store_all>, PutPageFlag<kEcSlot, &SpectroscopyPage::store_all>,
     nullptr},
    {32, GetPageFlag<kSpsSlot, &SpectroscopyPage::store_all>, PutPageFlag<kSpsSlot, &SpectroscopyPage::store_all>,
     nullptr},
    {48, GetSweepSPS, PutSweepSPS, nullptr},
    {51, GetSPSchannels, PutSPSchannels, nullptr},
    {52, GetSweepLow, PutSweepLow, nullptr},
    {53, GetSweepHigh, PutSweepHigh, nullptr},
    {73, GetECTurnedOn, PutECTurnedOn, nullptr},
    {200, nullptr, nullptr, CallContinueEC},
};

}  // namespace

std::span<const MemberHandler> SpectroscopyMemberHandlers()
{
  return kSpectroscopyMembers;
}

}  // namespace quorra::automation
