// The four ramps, RampInProgress and pause (see script_ticker.h).
#include "scripting/automation_object.h"
#include "scripting/script_ticker.h"

namespace quorra::automation {

namespace {

// The callers differ only in slot and parameter id. Three Singles from the script go to StartRamp
// in their given order, and any nonzero answer becomes True.
Value RampOn(MemberCall& c, int slot, int id)
{
  return Value::MakeBool(ScriptTicker::Instance().StartRamp(slot, id, c.Single(0), c.Single(1), c.Single(2)) != 0);
}

Value CallRampTipBiasEC(MemberCall& c)
{
  return RampOn(c, kEcSlot, kParamTipBias);
}
Value CallRampVtipEC(MemberCall& c)
{
  return RampOn(c, kEcSlot, kParamEcVtip);
}
Value CallRampVSampleEC(MemberCall& c)
{
  return RampOn(c, kEcSlot, kParamEcVsample);
}
Value CallRampTipBiasSPS(MemberCall& c)
{
  return RampOn(c, kSpsSlot, kParamTipBias);
}

Value GetRampInProgress(MemberCall&)
{
  return Value::MakeBool(ScriptTicker::Instance().RampRunning());
}
// Gives the property a setter that does nothing, so an assigned value is dropped.
void PutReadOnly(MemberCall&) {}

Value CallPause(MemberCall& c)
{
  const double ms = double(c.Single(0)) * 1000.0;
  // The argument is in seconds: 1.5 becomes 1500 ms. Limits are applied before the cast because
  // converting a double outside the int32_t range is undefined. Any negative time becomes -1, and
  // 3000000 seconds is cut to 2147483647 ms.
  ScriptTicker::Instance().PauseScript(ms < 0 ? -1 : ms > 2147483647.0 ? 2147483647 : int32_t(ms));
  c.HoldReplyWhileSuspended();
  return Value::MakeBool(true);
}

constexpr MemberHandler kRampMembers[] = {
    {28, GetRampInProgress, PutReadOnly, nullptr}, {103, nullptr, nullptr, CallRampTipBiasEC},
    {104, nullptr, nullptr, CallRampVtipEC},       {105, nullptr, nullptr, CallRampVSampleEC},
    {106, nullptr, nullptr, CallRampTipBiasSPS},   {111, nullptr, nullptr, CallPause},
};

}  // namespace

std::span<const MemberHandler> RampMemberHandlers()
{
  return kRampMembers;
}

}  // namespace quorra::automation
