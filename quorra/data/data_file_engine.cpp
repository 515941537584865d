// The one entry of every data-file operation: name handling and the choice of the saving form.
#include <cstring>
#include <string>

#include "data/buffer_banks.h"
#include "data/buffer_data.h"
#include "data/data_file.h"
#include "display/services.h"
#include "platform/message_boxes.h"
#include "spectroscopy/page_actions.h"

namespace quorra {

namespace {

// The drive text as the engine accepts it; repairs are reported as they were on the original
// system.
std::string CheckedDrive(const char* drive)
{
  std::string d(drive ? drive : "");
  if (d.size() > 9) {
    ShowWarning(nullptr, "Drive letter too long. Changed to C:");
    return "c:";
  }
  if (d.size() >= 2 && d[0] == '\\' && d[1] == ':') return "\\\\";
  if (!d.empty() && ((d[0] >= 'A' && d[0] <= 'Z') || (d[0] >= 'a' && d[0] <= 'z')) && (d.size() < 2 || d[1] != ':')) {
    ShowWarning(nullptr, "Inconsistency in drive letter detected and fixed");
    return std::string(1, d[0]) + ":";
  }
  return d;
}

}  // namespace

int DataFileEngine(WindowHandle, char code, int& first, int& last, bool loadAllImages, bool fitToBuffers,
                   BufferRecord** table, ScanSettings& settings, const char* drive, const char* folder,
                   const char* name, int single)
{
  if (table != g_bufferTable && code != kLoadDataFile) return 0;
  if (code != kSaveOneFile && code != kSaveTemporary && code != kSaveUndo && code != kSaveSplitSet &&
      code != kLoadDataFile)
    return 0;
  std::string fileName(name ? name : "");
  const size_t dot = fileName.find('.');
  if (dot != std::string::npos) fileName.resize(dot);
  const std::string base = CheckedDrive(drive) + (folder ? folder : "") + fileName;

  if (code == kLoadDataFile)
    return LoadDataFile(base, first, last, loadAllImages, fitToBuffers, settings, single, table);

  if (first < 0 || last >= MaxBuffers || first > last) return 0;
  switch (code) {
    // Only a file that was written enters the recent files.
    case kSaveOneFile: {
      const std::string path = base + (settings.SaveAsASCII ? ".DAT" : ".STP");
      if (WriteDataFile(path, first, last, true, settings, false) != 0) return 0;
      NoteBuffersInFile(first, last);
      display().AddRecentFile(base.c_str());
      TransferSpectroscopyFiles(path.c_str(), 1);
      return 1;
    }
    case kSaveTemporary:
    case kSaveUndo: {
      const std::string path = base + ".STP";
      if (WriteDataFile(path, first, last, true, settings, code == kSaveUndo) != 0) return 0;
      TransferSpectroscopyFiles(path.c_str(), 4);
      return 1;
    }
    default: {  // split set
      if (WriteDataFile(base + ".STP", first, last, false, settings, false) != 0) return 0;
      if (WriteSampleFile(base + (settings.SaveAsASCII ? ".DAT" : ".STD"), first, settings) != 0) return 0;
      NoteBuffersInFile(first, last);
      display().AddRecentFile(base.c_str());
      SaveCommentsFile(base + ".TXT");
      TransferSpectroscopyFiles((base + ".STP").c_str(), 1);
      return 1;
    }
  }
}

}  // namespace quorra
