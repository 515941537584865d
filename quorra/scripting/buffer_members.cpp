// Buffers and image data: choosing buffers, their names and units, samples in and out as arrays.
// Script buffer numbers count from 1; live buffer n - 1 is script buffer n.
#include "scripting/automation_object.h"

#include "data/buffer_banks.h"
#include "data/deferred_action.h"
#include "data/deferred_actions.h"
#include "platform/ansi_text.h"

#include <cstring>

namespace quorra::automation {

namespace {

int32_t SampleCount(const BufferRecord& r) { return r.samples_y * r.samples_x; }

bool IsBufferNumber(int n) { return n >= 1 && n <= g_bufferCount; }

// A script array long enough for the current buffer's samples, or nullptr. Copying never reads or
// writes past the array a script handed over.
std::vector<Value>* SampleArray(Value& v, int32_t needed, int32_t* code)
{
    if (v.type != VarType::Array) {
        *code = -1;
        return nullptr;
    }
    if (int64_t(v.array.size()) < needed) {
        *code = -4;
        return nullptr;
    }
    return &v.array;
}

Value GetCurrentBuffer(MemberCall&) { return Value::MakeShort(int16_t(g_currentBuffer + 1)); }

void PutCurrentBuffer(MemberCall& c)
{
    const int n = c.Short(0);
    if (n < 1 || n > g_bufferCount + 1)
        return;
    SetCurrentBuffer(n - 1, false);
    PostDeferredAction(1, 2);
    ProcessDeferredAction(0);
}

Value GetBufferName(MemberCall&)
{
    const BufferRecord& r = CurrentRecord();
    return Value::MakeString(AnsiToQString(std::string(r.buffername, strnlen(r.buffername, sizeof r.buffername))));
}

void PutBufferName(MemberCall& c)
{
    const std::string text = c.Ansi(0);
    if (text.size() > 62)
        return;
    CopyText(CurrentRecord().buffername, text.c_str());
}

Value CallSelectBuffer(MemberCall& c)
{
    const int n = c.Short(0);
    if (!IsBufferNumber(n))
        return Value::MakeBool(false);
    g_currentBuffer = n - 1;
    return Value::MakeBool(true);
}

Value CallLastBufferIndex(MemberCall&) { return Value::MakeShort(int16_t(g_bufferCount)); }

Value CallGetBufferData(MemberCall& c)
{
    const BufferRecord& r = CurrentRecord();
    const int32_t n = SampleCount(r);
    int32_t code = 0;
    std::vector<Value>* a = SampleArray(c.Out(0), n, &code);
    if (!a)
        return Value::MakeLong(code);
    for (int32_t i = 0; i < n; ++i)
        (*a)[size_t(i)] = Value::MakeShort(int16_t(r.samples ? r.samples[i] : 0));
    return Value::MakeLong(LoadValidCount(r));
}

const MemberHandler kBufferMembers[] = {
    {55, GetBufferName, PutBufferName, nullptr},
    {56, GetCurrentBuffer, PutCurrentBuffer, nullptr},
    {109, nullptr, nullptr, CallSelectBuffer},
    {181, nullptr, nullptr, CallLastBufferIndex},
    {211, nullptr, nullptr, CallGetBufferData},
};

}  // namespace

std::span<const MemberHandler> BufferMemberHandlers() { return kBufferMembers; }

}  // namespace quorra::automation
