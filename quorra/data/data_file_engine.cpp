// The one entry of every data-file operation: name handling and the choice of the saving form.
#include <cstring>
#include <functional>
#include <string>
#include <strings.h>
#include <vector>

#include "data/buffer_banks.h"
#include "data/buffer_data.h"
#include "data/comments_text.h"
#include "data/data_file.h"
#include "data/keyword_line.h"
#include "display/services.h"
#include "platform/file_stream.h"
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

// A file of a save and how it is written: 0 on success, -1 with the system's words in `reason`.
struct FileWrite {
  std::string path;
  std::function<int(std::string* reason)> write;
};

// Writes the files of one save in place of the older files of its name, as one: a file that
// cannot be written is found before any is replaced where that can be seen beforehand, every file
// that stood at a written name is kept aside until all are written (a write that fails later on,
// the disk filling up, puts them back), and the older files in `stale`, which a reader would take
// for the new ones, go only once the new files are whole. False with the file that failed in
// `failedPath` and the system's words in `reason`; the older files then stand as they were.
bool ReplaceFiles(const std::vector<FileWrite>& writes, const std::vector<std::string>& stale, std::string& failedPath,
                  std::string& reason)
{
  const auto fail = [&](const std::string& path) {
    failedPath = path;
    return false;
  };
  for (const FileWrite& file : writes) {
    if (!CanWriteFile(file.path, &reason)) return fail(file.path);
  }
  for (const std::string& file : stale) {
    if (!CanWriteFile(file, &reason)) return fail(file);
  }
  FileSetReplacement replaced;
  // A lone file needs no keeping: its checked write replaces it whole or not at all.
  if (writes.size() > 1 || !stale.empty()) {
    for (const FileWrite& file : writes) {
      if (!replaced.Keep(file.path, &reason)) return fail(file.path);
    }
  }
  for (const FileWrite& file : writes) {
    if (file.write(&reason) != 0) return fail(file.path);
  }
  for (const std::string& file : stale) {
    if (!replaced.Remove(file, &reason)) return fail(file);
  }
  replaced.Commit();
  return true;
}

}  // namespace

std::string SavedDataFile(const std::string& folder, const std::string& name, const char* suffix)
{
  const std::string base = folder + name.substr(0, name.find('.'));
  return FileWrittenFor(base + suffix, folder + name);
}

bool HasTextExtension(const std::string& name)
{
  const size_t extension = name.rfind('.');
  return extension != std::string::npos && strcasecmp(name.c_str() + extension, ".DAT") == 0;
}

int DataFileEngine(WindowHandle, char code, int& first, int& last, bool loadAllImages, bool fitToBuffers,
                   BufferRecord** table, ScanSettings& settings, const char* drive, const char* folder,
                   const char* name, int single, std::string* failure)
{
  if (table != g_bufferTable && code != kLoadDataFile) return 0;
  if (code != kSaveOneFile && code != kSaveTemporary && code != kSaveUndo && code != kSaveSplitSet &&
      code != kLoadDataFile)
    return 0;
  std::string fileName(name ? name : "");
  const size_t dot = fileName.find('.');
  if (dot != std::string::npos) fileName.resize(dot);
  const std::string where = CheckedDrive(drive) + (folder ? folder : "");
  const std::string base = where + fileName;
  // Each file as the question before the save named it.
  const auto file = [&where, name](const char* suffix) { return SavedDataFile(where, name ? name : "", suffix); };

  if (code == kLoadDataFile) {
    // A name that ends in ".DAT" names the text file itself.
    return LoadDataFile(base, first, last, loadAllImages, fitToBuffers, settings, single, table,
                        HasTextExtension(name ? name : ""));
  }

  if (first < 0 || last >= MaxBuffers || first > last) return 0;
  // Each file goes through the checked write; the one that fails is named with the system's reason.
  const auto failed = [failure](const std::string& path, const std::string& reason) {
    if (failure) *failure = WriteFailureText(path, reason);
    return 0;
  };
  std::string reason;
  switch (code) {
    // Only a file that was written enters the recent files.
    case kSaveOneFile: {
      const std::string path = file(settings.SaveAsASCII ? ".DAT" : ".STP");
      // A text file takes the place of an older text set's samples. That set's header would still
      // be read for this name, with the new file as its samples and its own comment file (an image
      // that is neither), so header and comment go once the new file is whole. A binary image of
      // the name, one file or a set with its own samples, stays as the question before the save
      // leaves it: the bare name still opens that one, and the text file opens as itself.
      std::vector<std::string> stale;
      if (settings.SaveAsASCII && HoldsSplitSetHeader(file(".STP")) && !FileExists(file(".STD")))
        stale = {file(".STP"), file(".TXT")};
      const FileWrite file{
          path, [&](std::string* why) { return WriteDataFile(path, first, last, true, settings, false, why); }};
      std::string failedPath;
      if (!ReplaceFiles({file}, stale, failedPath, reason)) return failed(failedPath, reason);
      NoteBuffersInFile(first, last);
      SetCommentsTypedSinceFile(false);  // the file holds the comment
      // A text file is entered with its extension, so that it opens as itself and not as a
      // binary file of its name.
      display().AddRecentFile((settings.SaveAsASCII ? path : base).c_str());
      TransferSpectroscopyFiles(path.c_str(), 1);
      return 1;
    }
    case kSaveTemporary:
    case kSaveUndo: {
      const std::string path = file(".STP");
      if (WriteDataFile(path, first, last, true, settings, code == kSaveUndo, &reason) != 0)
        return failed(path, reason);
      TransferSpectroscopyFiles(path.c_str(), 4);
      return 1;
    }
    default: {  // split set
      const std::string header = file(".STP");
      const std::string samples = file(settings.SaveAsASCII ? ".DAT" : ".STD");
      const std::string comments = file(".TXT");
      // Files of an older set under this name that the new set does not hold: a reader takes a
      // comment file and binary samples whenever they are there, so they would stand for the new
      // set. Text samples of a binary set are left: they are read only when no binary ones exist.
      const bool noComment = CommentsText().empty();
      std::vector<std::string> stale;
      if (noComment) stale.push_back(comments);
      if (settings.SaveAsASCII) stale.push_back(file(".STD"));
      // The set is one save: a new header never stands beside old samples.
      std::vector<FileWrite> writes = {
          {header, [&](std::string* why) { return WriteDataFile(header, first, last, false, settings, false, why); }},
          {samples, [&](std::string* why) { return WriteSampleFile(samples, first, settings, why); }}};
      // A comment that could not be stored fails the save too: it is said, and the buffers do not
      // look saved.
      if (!noComment) writes.push_back({comments, [&](std::string* why) { return SaveCommentsFile(comments, why); }});
      std::string failedPath;
      if (!ReplaceFiles(writes, stale, failedPath, reason)) return failed(failedPath, reason);
      NoteBuffersInFile(first, last);
      SetCommentsTypedSinceFile(false);
      display().AddRecentFile(base.c_str());
      TransferSpectroscopyFiles(header.c_str(), 1);
      return 1;
    }
  }
}

}  // namespace quorra
