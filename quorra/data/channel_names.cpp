#include "data/channel_names.h"

#include <cstring>

#include "data/buffer_record.h"

namespace quorra {

char g_channelNames[kChannelNameCount][kChannelNameSize] = {};

namespace {

// The STM names; AFM differs only in the second channel, the first auxiliary input and the
// lower-case "in" of the BNC input.
constexpr const char* kStmNames[25] = {"          ", "Topograph", "Current",  "Source3",   "Source4",
                                       "Source5",    "Source6",   "Source7",  "Vec",       "Topo & SPS",
                                       "Topo & SPS", "Source11",  "Iec",      "Aux In 1",  "Aux In BNC",
                                       "        ",   "Aux In 3",  "Aux In 4", "Aux In 5",  "Aux In 6",
                                       "Aux In 7",   "Aux In 8",  "Aux In 9", "Aux In 10", "Topo&FlexGrid"};

void SetName(int type, const char* name)
{
  std::strncpy(g_channelNames[type], name, kChannelNameSize - 1);
  g_channelNames[type][kChannelNameSize - 1] = '\0';
}

}  // namespace

void BuildChannelNameTable(const BufferRecord& record)
{
  for (int type = 0; type < 25; ++type) SetName(type, kStmNames[type]);
  if (record.op_mode == 'S') return;
  SetName(2, "Deflection");
  SetName(13, "Friction");
  SetName(14, "Aux in BNC");
  if (record.sub_mode == 'M' || record.sub_mode == 'A') {
    SetName(2, "Amplitude");
    SetName(13, "Phase");
  }
}

}  // namespace quorra
