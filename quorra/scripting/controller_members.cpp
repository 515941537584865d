// Controller commands, the approach script's arguments and waveform, the tip position and the
// reserved members. The DSP answer is the one the pump stored; reading it clears its new flag.
#include "scripting/automation_object.h"

#include "app/shell_state.h"
#include "control/controller_base.h"
#include "control/controller_state.h"
#include "control/lib_controller.h"
#include "data/controller_definition.h"
#include "data/microscope_file.h"
#include "platform/ansi_text.h"

#include <cmath>
#include <cstring>

namespace quorra::automation {

namespace {

void PutIgnored(MemberCall&) {}

Value CallSendDSPCommand(MemberCall& c)
{
    if (g_viewMode.load())
        return Value::MakeShort(-2);
    const std::string text = c.Ansi(0);
    if (text.size() >= 120)
        return Value::MakeShort(-1);
    g_controller->SendDSPCommand(text.c_str());
    return Value::MakeShort(0);
}

// Elements an answer of the kind can hold in its 2,048 bytes.
int32_t MaxElements(int32_t kind) { return kind == 2 ? 1024 : (kind == 3 || kind == 4) ? 512 : 2048; }

Value GetNewDSPData(MemberCall&) { return Value::MakeBool(g_libController.ReadDspAnswer().isNew != 0); }
Value GetDSPDataLength(MemberCall&)
{
    const DspAnswer a = g_libController.ReadDspAnswer();
    return Value::MakeLong(std::min(a.length, MaxElements(a.kind)));
}

Value AnswerElement(const DspAnswer& a, int32_t i)
{
    switch (a.kind) {
    case 2: { int16_t v; std::memcpy(&v, a.data + 2 * i, 2); return Value::MakeShort(v); }
    case 3: { int32_t v; std::memcpy(&v, a.data + 4 * i, 4); return Value::MakeLong(v); }
    case 4: { float v; std::memcpy(&v, a.data + 4 * i, 4); return Value::MakeSingle(v); }
    default: return Value::MakeByte(a.data[i]);
    }
}

Value CallGetDSPData(MemberCall& c)
{
    const DspAnswer a = g_libController.ReadDspAnswer();
    if (!a.isNew)
        return Value::MakeShort(-1);
    if (a.length < 1)
        return Value::MakeShort(-3);
    if (g_viewMode.load())
        return Value::MakeShort(-2);
    if (a.kind != 17 && a.kind != 2 && a.kind != 3 && a.kind != 4 && a.kind != 8)
        return Value::MakeShort(-4);
    const int32_t m = MaxElements(a.kind);
    int32_t n = std::min(a.length, m);
    Value& out = c.Out(0);
    if (a.kind == 8) {
        out = Value::MakeString(AnsiToQString(std::string(reinterpret_cast<const char*>(a.data), strnlen(reinterpret_cast<const char*>(a.data), size_t(n)))));
    } else {
        if (out.type != VarType::Array)
            return Value::MakeShort(-1);
        // The script's array is as long as it is: never more than that is written.
        const int32_t upper = int32_t(out.array.size()) - 1;
        if (upper < 1)
            return Value::MakeShort(-11);
        const bool cut = n > upper;
        if (cut)
            n = upper;
        for (int32_t i = 0; i < n; ++i)
            out.array[size_t(i)] = AnswerElement(a, i);
        if (cut)
            return Value::MakeShort(-22);
    }
    g_libController.ClearDspAnswer();
    if (a.length > m)
        return Value::MakeShort(-20);
    return Value::MakeShort(a.overrun ? -21 : 0);
}

Value CallGetApproachArgs(MemberCall& c)
{
    for (size_t i = 0; i < 6; ++i)
        c.Out(i) = Value::MakeSingle(g_approachScriptArgs[i]);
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
    if (!std::isfinite(amplitude) || amplitude < -32768.0 || amplitude > 32767.0)
        return Value::MakeBool(false);
    const uint32_t high = uint32_t(uint16_t(int16_t(amplitude))) << 16;
    g_libController.approachWaveTable[segment][index] = high | uint16_t(code);
    g_libController.approachWave = index + 1;
    return Value::MakeBool(true);
}

Value GetMessageControl(MemberCall&) { return Value::MakeShort(theApp.messageControl); }
void PutMessageControl(MemberCall& c) { theApp.messageControl = c.Short(0); }

Value GetTipXPosition(MemberCall&) { return Value::MakeShort(int16_t(ReadMeterState().tipX)); }
Value GetTipYPosition(MemberCall&) { return Value::MakeShort(int16_t(ReadMeterState().tipY)); }

Value GetPlaceHolderSingle(MemberCall&) { return Value::MakeSingle(0.0f); }
Value GetPlaceHolderVariant(MemberCall&) { return {}; }
Value GetPlaceHolderLong(MemberCall&) { return Value::MakeLong(0); }

Value CallAviAddFrame(MemberCall&) { return Value::MakeLong(-1); }
Value CallAviFile(MemberCall&) { return Value::MakeLong(-9); }

constexpr MemberHandler kControllerMembers[] = {
    {63, GetNewDSPData, PutIgnored, nullptr},
    {64, GetDSPDataLength, PutIgnored, nullptr},
    {66, GetTipXPosition, PutIgnored, nullptr},
    {67, GetTipYPosition, PutIgnored, nullptr},
    {71, GetMessageControl, PutMessageControl, nullptr},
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
    {189, nullptr, nullptr, CallDefineApproachWave},
    {192, nullptr, nullptr, CallSendDSPCommand},
    {193, nullptr, nullptr, CallGetDSPData},
    {207, nullptr, nullptr, CallAviAddFrame},
    {208, nullptr, nullptr, CallAviFile},
    {209, nullptr, nullptr, CallAviFile},
};

}  // namespace

std::span<const MemberHandler> ControllerMemberHandlers() { return kControllerMembers; }

}  // namespace quorra::automation
