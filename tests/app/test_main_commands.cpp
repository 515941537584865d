/*
 * Pins the mapping from numeric tool ids to MainCommand values as one table of pairs, run through
 * CommandForTool without any window or shared state. Ids with no command must give None, and the
 * file-list ids are sampled only at the ends of their ranges.
 */
#include <gtest/gtest.h>

#include "app/main_commands.h"

using namespace quorra;
using C = MainCommand;

TEST(MainCommands, EveryToolIdReachesItsCommand)
{
  struct Case {
    int id;
    MainCommand command;
  };
  // Two ids may share a command, as 68 and 98 do. The file-list ranges join without gaps: 20064 is
  // the last preference set and 20065 the first scanner. The first three ranges hold 64 ids each
  // and the last two 66, so an entry's range cannot be found by dividing by a fixed size. 20000
  // and 20325 lie just outside and give None.
  const Case cases[] = {
      {1, C::TogglePointSpectroscopyPage},
      {2, C::ToggleEcPage},
      {3, C::RaiseColorEditor},
      {4, C::LayoutEditor},
      {10, C::HelpContents},
      {11, C::About},
      {17, C::RaiseRenderingFrame},
      {18, C::RaiseSignalMonitor},
      {19, C::RaiseBufferInfo},
      {20, C::RaiseScanControlFrame},
      {21, C::RaiseDataBuffers},
      {22, C::RaiseBitmapView},
      {23, C::RaiseCrossSection},
      {25, C::RaisePointSpectroscopyViewer},
      {31, C::RaiseEcViewer},
      {34, C::CreatePreferenceSet},
      {35, C::SavePreferenceSet},
      {36, C::Setup},
      {37, C::DesktopSaveAs},
      {38, C::EnterViewOnly},
      {39, C::LeaveViewOnly},
      {40, C::RaiseComments},
      {41, C::ReloadDesktop},
      {61, C::SwitchEcCell},
      {62, C::ReloadPreferenceSet},
      {64, C::ToggleCrossSection},
      {65, C::ToggleSignalMonitor},
      {68, C::RaiseAcMode},
      {98, C::RaiseAcMode},
      {69, C::RaiseAuxIo},
      {72, C::EditSpsProfile},
      {82, C::EditEcProfile},
      {83, C::CalibrationGuide},
      {84, C::PulseScriptEc},
      {85, C::PulseScriptSps},
      {86, C::RunScript},
      {87, C::RaiseScriptEditor},
      {88, C::DefaultDesktop},
      {89, C::TileEc},
      {90, C::TileSps},
      {91, C::CascadeSps},
      {92, C::CascadeEc},
      {93, C::EnableGroup},
      {110, C::RaiseServoFrame},
      {111, C::RaiseBufferAssignment},
      {113, C::RaiseFilterToolbox},
      {124, C::Exit},
      {125, C::ModeStm},
      {126, C::SaveDesktop},
      {127, C::ModeAcAfm},
      {128, C::ModeAfm},
      {130, C::Homepage},
      {131, C::Feedback},
      {132, C::SoftwareUpdate},
      // Sub-menus and ids no table names do nothing.
      {12, C::None},
      {14, C::None},
      {114, C::None},
      {115, C::None},
      {118, C::None},
      {119, C::None},
      {120, C::None},
      {121, C::None},
      {129, C::None},
      {0, C::None},
      {5, C::None},
      {133, C::None},
      {20000, C::None},
      {20325, C::None},
      // File-list ranges at their edges.
      {20001, C::PreferenceSetEntry},
      {20064, C::PreferenceSetEntry},
      {20065, C::ScannerEntry},
      {20128, C::ScannerEntry},
      {20129, C::DesktopEntry},
      {20192, C::DesktopEntry},
      {20193, C::ColorTableEntry},
      {20258, C::ColorTableEntry},
      {20259, C::ScriptEntry},
      {20324, C::ScriptEntry},
  };
  // EXPECT_EQ carries on after a mismatch, and the id printed with it names the failing row.
  for (const Case& c : cases) EXPECT_EQ(CommandForTool(c.id), c.command) << c.id;
}
