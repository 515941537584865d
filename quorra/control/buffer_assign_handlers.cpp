/*
 * Turns the group and tab chosen in the window into a buffer number and makes that buffer current.
 * Groups are found by walking from buffer 0, and out-of-range choices change nothing.
 */
#include "control/buffer_assign_handlers.h"

#include "control/current_buffer.h"
#include "data/buffer_banks.h"
#include "platform/cformat.h"

namespace quorra {

int FirstBufferOfGroup(int k)
{
  int first = 0;
  for (int i = 0; i < k; ++i) GetNextGroupStart(first, first);
  return first;
}

std::vector<std::string> BufferTabLabels()
{
  std::vector<std::string> labels;
  const int size = GetGroupSize(g_currentBuffer);
  // Labels count from 1 but tab indexes from 0, so "#3" is tab 2, buffer first + 2.
  for (int i = 1; i <= size; ++i) labels.push_back(FormatC("#%i", i));
  return labels;
}

std::vector<std::string> OnGroupSelected(int k)
{
  if (k < 0 || k >= g_bufferCount) return {};
  SetCurrentBuffer(FirstBufferOfGroup(k), true);
  return BufferTabLabels();
}

void OnBufferTabSelected(int k, int tab)
{
  if (k < 0 || k >= g_bufferCount) return;
  const int first = FirstBufferOfGroup(k);
  if (first < g_bufferCount && tab >= 0 && first + tab < MaxBuffers) SetCurrentBuffer(first + tab, true);
}

}  // namespace quorra
