/*
 * Turns the id of a chosen bar tool into the command it stands for, first by the ranges of the
 * file lists and then by single ids. It keeps no state and carries nothing out. For a list entry
 * the result tells only which list was meant, so the caller still needs the id to find the entry.
 */
#include "app/main_commands.h"

namespace quorra {

MainCommand CommandForTool(int id)
{
  struct Range {
    int first, last;
    MainCommand command;
  };
  // Both ends belong to the range, and the ranges adjoin without overlapping. The first ids repeat
  // the constants in file_list_menus.h and must change together with them. Id 20067 gives
  // ScannerEntry and lies 2 past 20065, so it is the third of that list.
  static constexpr Range kLists[] = {
      {20001, 20064, MainCommand::PreferenceSetEntry}, {20065, 20128, MainCommand::ScannerEntry},
      {20129, 20192, MainCommand::DesktopEntry},       {20193, 20258, MainCommand::ColorTableEntry},
      {20259, 20324, MainCommand::ScriptEntry},
  };
  for (const Range& r : kLists)
    if (id >= r.first && id <= r.last) return r.command;

  switch (id) {
    case 1:
      return MainCommand::TogglePointSpectroscopyPage;
    case 2:
      return MainCommand::ToggleEcPage;
    case 3:
      return MainCommand::RaiseColorEditor;
    case 4:
      return MainCommand::LayoutEditor;
    case 10:
      return MainCommand::HelpContents;
    case 11:
      return MainCommand::About;
    case 17:
      return MainCommand::RaiseRenderingFrame;
    case 18:
      return MainCommand::RaiseSignalMonitor;
    case 19:
      return MainCommand::RaiseBufferInfo;
    case 20:
      return MainCommand::RaiseScanControlFrame;
    case 21:
      return MainCommand::RaiseDataBuffers;
    case 22:
      return MainCommand::RaiseBitmapView;
    case 23:
      return MainCommand::RaiseCrossSection;
    case 25:
      return MainCommand::RaisePointSpectroscopyViewer;
    case 31:
      return MainCommand::RaiseEcViewer;
    case 34:
      return MainCommand::CreatePreferenceSet;
    case 35:
      return MainCommand::SavePreferenceSet;
    case 36:
      return MainCommand::Setup;
    case 37:
      return MainCommand::DesktopSaveAs;
    case 38:
      return MainCommand::EnterViewOnly;
    case 39:
      return MainCommand::LeaveViewOnly;
    case 40:
      return MainCommand::RaiseComments;
    case 41:
      return MainCommand::ReloadDesktop;
    case 61:
      return MainCommand::SwitchEcCell;
    case 62:
      return MainCommand::ReloadPreferenceSet;
    // Ids 64 and 65 toggle the windows that 23 and 18 raise.
    case 64:
      return MainCommand::ToggleCrossSection;
    case 65:
      return MainCommand::ToggleSignalMonitor;
    // The View menu uses 68 and the customisation band 98 for the same command.
    case 68:
    case 98:
      return MainCommand::RaiseAcMode;
    case 69:
      return MainCommand::RaiseAuxIo;
    case 72:
      return MainCommand::EditSpsProfile;
    case 82:
      return MainCommand::EditEcProfile;
    case 83:
      return MainCommand::CalibrationGuide;
    case 84:
      return MainCommand::PulseScriptEc;
    case 85:
      return MainCommand::PulseScriptSps;
    case 86:
      return MainCommand::RunScript;
    case 87:
      return MainCommand::RaiseScriptEditor;
    case 88:
      return MainCommand::DefaultDesktop;
    // The pairs are crossed: 89 and 92 are for EC, 90 and 91 for SPS.
    case 89:
      return MainCommand::TileEc;
    case 90:
      return MainCommand::TileSps;
    case 91:
      return MainCommand::CascadeSps;
    case 92:
      return MainCommand::CascadeEc;
    case 93:
      return MainCommand::EnableGroup;
    case 110:
      return MainCommand::RaiseServoFrame;
    case 111:
      return MainCommand::RaiseBufferAssignment;
    case 113:
      return MainCommand::RaiseFilterToolbox;
    case 124:
      return MainCommand::Exit;
    case 125:
      return MainCommand::ModeStm;
    case 126:
      return MainCommand::SaveDesktop;
    case 127:
      return MainCommand::ModeAcAfm;
    case 128:
      return MainCommand::ModeAfm;
    case 130:
      return MainCommand::Homepage;
    case 131:
      return MainCommand::Feedback;
    case 132:
      return MainCommand::SoftwareUpdate;
    // Ids without a command end here, such as 120 of the File menu or 20325 just past the scripts.
    default:
      return MainCommand::None;
  }
}

}  // namespace quorra
