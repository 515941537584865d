/*
 * Checks the question asked when the program closes. A scan in progress or a sweep running on
 * either of the two registered spectroscopy pages turns the plain question into the warning about
 * unsaved data, and each case sets the three states and asks again.
 */
#include <string>

#include <gtest/gtest.h>

#include "commands/unsaved_work.h"
#include "control/controller_state.h"
#include "data/buffer_banks.h"
#include "spectroscopy/spectroscopy_page.h"

using namespace quorra;

TEST(UnsavedWork, CloseQuestionWarnsWhenEitherLivePageSweeps)
{
  InitBufferRecords();  // buffers that hold nothing, so only the pages and the scan decide
  static SpectroscopyPage sps, ec;
  g_spectroscopyPages[0] = &sps;
  g_spectroscopyPages[1] = &ec;
  const std::string plain = "Terminate Program?";
  const std::string unsaved =
      "Terminate Program with unsaved data?\nThis will cause all unsaved data to be lost (SPS buffers, EC "
      "buffers, and image buffers)";
  struct Case {
    int scanning, spsSweeping, ecSweeping;
    const std::string& question;
  };
  const Case cases[] = {
      {0, 0, 0, plain}, {1, 0, 0, unsaved}, {0, 1, 0, unsaved}, {0, 0, 1, unsaved}, {0, 1, 1, unsaved},
  };
  for (const Case& c : cases) {
    StoreScanning(c.scanning);
    sps.sweepRunning = c.spsSweeping;
    ec.sweepRunning = c.ecSweeping;
    EXPECT_EQ(CloseQuestion(), c.question) << c.scanning << c.spsSweeping << c.ecSweeping;
  }
  StoreScanning(0);
  // The pages are registered by raw pointer, so both entries are cleared; CloseQuestion must then
  // cope with null entries.
  g_spectroscopyPages[0] = g_spectroscopyPages[1] = nullptr;
  EXPECT_EQ(CloseQuestion(), plain);  // no pages at all
}
