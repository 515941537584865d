// Feeds arbitrary bytes to the recorder's file reader: the first byte chooses data or settings
// form (bit 0), the recorder's kind (bit 1) and a recording tick after the load (bit 2). The
// loaded recorder is then drawn, scaled and searched, so that values and positions taken from
// a file never reach outside the ring. Any crash, hang or leak is a fault.
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "fuzz_support.h"
#include "spectroscopy/xt_recorder_file.h"

namespace {

std::string XtFolder()
{
  static const std::string folder = quorra_fuzz::ProgramFolderWithProfile(
      "quorra_xt_fuzz", "SPECTROSCOPY PROFILE 5.1\n-\nCD  3 S6\nEND 0 0\n", {"iv.pro"});
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  quorra_fuzz::QuietenMessages();
  using namespace quorra;
  static auto rec = std::make_unique<XtRecorder>();
  const std::string folder = XtFolder();
  const uint8_t form = quorra_fuzz::TakeFormByte(data, size);
  // Renewed in place: the recorder is too large for a temporary on the stack.
  rec->~XtRecorder();
  new (rec.get()) XtRecorder();
  rec->kind = (form & 2) ? 1 : 0;
  const std::string path = folder + "case.xt1";
  quorra_fuzz::WriteFile(path, data, size);
  LoadXtFile(*rec, path, (form & 1) != 0);

  if (form & 4) {
    rec->recording = 1;
    RecordTick(*rec, XtTickInput{});
  }
  static int points[kXtMaxCapacity][2];
  const XtPlotRect plot{0, 0, 700, 356};
  for (int s = 0; s < kXtSlots; ++s) TracePoints(*rec, plot, s, points, kXtMaxCapacity);
  int slot = 0, position = 0;
  NearestTraceSample(*rec, 300, 100, slot, position);
  AutoScaleChannel(*rec, rec->currentChannel);
  IntegrateSum(*rec, rec->currentChannel, rec->cursors[0], rec->cursors[1]);
  ExtremePosition(*rec, rec->currentChannel, true);
  FindImageLine(*rec, rec->stamps[0].frameTime, 3);
  ZoomValueIn(*rec);
  ValueBarPosition(*rec, rec->currentChannel);
  return 0;
}
