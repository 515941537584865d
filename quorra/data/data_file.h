#pragma once
// The image data files: a keyword header written from the buffer records and the live scan
// settings, then the 16-bit samples of each saved buffer and the grid spectroscopy records.
// Forms: one file binary (".STP"), one file text (".DAT"), and the split set (header ".STP",
// samples ".STD" or ".DAT", comments ".TXT"). One entry, DataFileEngine, serves every operation.
#include <cstdint>
#include <string>

#include "data/buffer_banks.h"
#include "data/buffer_record.h"
#include "data/header_values.h"
#include "data/scan_settings.h"
#include "platform/window_handle.h"

namespace quorra {

// Operation codes of DataFileEngine.
inline constexpr char kSaveOneFile = '1';    // a buffer range as one file
inline constexpr char kSaveTemporary = '2';  // one binary file, ids relative to the first
inline constexpr char kSaveUndo = '3';       // one binary file, absolute ids
inline constexpr char kSaveSplitSet = 'S';   // header, sample and comment files
inline constexpr char kLoadDataFile = 'D';

// A load the user declined when asked to reconfigure the buffers for the file's resolution.
inline constexpr int kLoadDeclined = 2;

// Returns 1 on success, 0 on failure, and for a load kLoadDeclined when the user declined
// reconfiguring the buffers: then nothing has changed. `first` and `last` give the buffer range; a load updates
// `last` to the last buffer filled. `single` -1 loads every image into first, first + 1, ...;
// k >= 0 loads only image k into buffer k without questions or reconfiguration. Saving works on
// g_bufferTable alone; loading also fills another table (see LoadDataFile). A save that fails
// leaves in `failure` (when given) the file that could not be written and the system's reason
// (WriteFailureText); each file of a save is written whole or not at all. A load of a name whose
// extension is ".DAT" (any letter case) reads that text file first (see LoadDataFile).
int DataFileEngine(WindowHandle parent, char code, int& first, int& last, bool loadAllImages, bool fitToBuffers,
                   BufferRecord** table, ScanSettings& settings, const char* drive, const char* folder,
                   const char* name, int single, std::string* failure = nullptr);

// The file a save of `name` in `folder` (drive and directory as joined) writes with the suffix
// `suffix` (".STP", ".DAT", ".STD" or ".TXT", spelt as the writer spells it), as it stands: the
// name cut at its first '.' with the suffix put on, where the name as given (such as "x.stp")
// counts as typed (FileWrittenFor). The question before a save asks about these files and the
// save writes exactly them, so the file named is the file replaced where names differ only in case.
std::string SavedDataFile(const std::string& folder, const std::string& name, const char* suffix);

// Whether a file name's last extension is ".DAT" in any letter case: a text data file (or the
// text samples of a split set), which a load of that name reads first.
bool HasTextExtension(const std::string& name);

// Writes the header and, with `attached`, the comments, "Data_section", the samples and the grid
// spectroscopy records. 0 on success, -1 when the file cannot be written (through the checked
// write: the file that was there stays as it was; `reason` gets the system's words).
int WriteDataFile(const std::string& path, int first, int last, bool attached, const ScanSettings& settings,
                  bool absoluteIds, std::string* reason = nullptr);
// The samples of buffer `first` (or of buffers 0 to buffer_arg_1 in series mode): text lines
// with SaveAsASCII, else binary. 0 or -1, as WriteDataFile.
int WriteSampleFile(const std::string& path, int first, const ScanSettings& settings, std::string* reason = nullptr);
// The comment text with text-mode line ends; nothing is written for an empty text. 0 or -1, as
// WriteDataFile.
int SaveCommentsFile(const std::string& path, std::string* reason = nullptr);

// What the header parser found.
struct DataFileHeaderInfo {
  int blocks = 0;         // buffer blocks read
  bool attached = false;  // samples in the same file
  bool oldestLayout = false;
  int64_t textLength = 0;  // bytes of the text part up to and including "last_entry"
  int32_t rows = 0;        // from the first "samples_y"
  int32_t columns = 0;     // from the first "samples_x"
  int32_t seriesSize = 0;  // "buffer_arg_2"
  float version = 0.0f;    // software version number, 0 when the line names none
  int gridBuffer = -1;     // buffer carrying grid spectroscopy
  int lowestTarget = -1;
};

// Everything a header sets, read into copies: the records a load fills, the scan settings and
// the grid spectroscopy values. A load commits them only once it goes ahead, so a declined
// question or a damaged file leaves every live value as it was.
struct DataFileHeader {
  BufferRecord records[MaxBuffers];
  ScanSettings settings;
  SpsGridInfo grid;
  float atomTrack[3] = {};
  int32_t sweepPoints = 0;  // points per sweep for the point-spectroscopy page, 0 none
};

// Parses the keyword header into `header`, which starts as a copy of the load's records (the
// live ones unless a load into another table is running), of `settings` and of the live grid
// values. 0 on success, 1 on failure. `wantGrid` lets "bulkdata" lines set up grid spectroscopy.
int ReadDataFileHeader(const std::string& path, int first, int single, bool wantGrid, const ScanSettings& settings,
                       DataFileHeader& header, DataFileHeaderInfo& info);

// The load ('D') behind the engine; base is drive + folder + name without extension. `table`
// null or g_bufferTable loads into the live buffers; another table (the file preview's records)
// takes only single loads (`single` >= 0), and each of its records with samples holds
// kForeignTableSamples samples. Such a load changes no live value. A file whose buffer ids name
// buffers beyond `first` (an undo file names them absolutely, loaded from 0) fills the buffers it
// names; `first` and `last` receive the range filled. `textChosen`: the person chose the text
// file base + ".DAT"; when it is a data file of its own it is read before a binary file of its
// name (the samples file of a split text set is not: then the set's header is read).
inline constexpr int64_t kForeignTableSamples = 1048576;  // a 2 MB sample block
int LoadDataFile(const std::string& base, int& first, int& last, bool loadAllImages, bool fitToBuffers,
                 ScanSettings& settings, int single, BufferRecord** table = nullptr, bool textChosen = false);
// Whether the file at `path` is a split set's header that a load reads: a data file's keyword part,
// from a program version the reader takes, without the "Data_type" line of the one-file forms.
// Silent: a file that is no such header is simply not one.
bool HoldsSplitSetHeader(const std::string& path);

// Why the last load of this thread failed, so that the open commands can say what is wrong with
// a file that is there: NotFound (under neither extension; also an unfinished or refused call),
// Reported (the reader has said why already), NotDataFile (no "software" line this program
// reads), DamagedHeader (a value no data file holds), CutShort (the file ends before its
// images), NoSamples (a split set without its sample file).
enum class LoadFailure { NotFound, Reported, NotDataFile, DamagedHeader, CutShort, NoSamples };
LoadFailure LastLoadFailure();
// The damage found in a file `name` that failed to load; empty for NotFound (the caller has its
// own text) and Reported.
std::string LoadFailureText(LoadFailure failure, const char* name);

extern bool g_loadAllImages;
extern bool g_fitDiskData;

// Sample readers, shared with the raw-data import. `format`: text "%d" lines, 8-bit bytes,
// 16-bit least significant byte first, or 16-bit most significant byte first.
enum class SampleFormat { Text, Byte, Word, WordSwapped };
int ReadImageSamples(const std::string& path, int64_t skipBytes, SampleFormat format, int32_t rows, int32_t columns,
                     uint16_t* destination);

// Resampling. ExpandImage enlarges the rectangle x0..x1, y0..y1 of the source by linear
// interpolation, rows first; widths and heights above 1024 are not handled (reported, nothing
// written for that row or column). ShrinkImage reduces by averaging.
inline constexpr int kMaxExpandSize = 1024;
void ExpandImage(const uint16_t* source, int32_t sourceColumns, uint16_t* destination, int32_t destinationColumns,
                 int32_t destinationRows, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void ShrinkImage(const uint16_t* source, int32_t sourceColumns, int32_t sourceRows, uint16_t* destination,
                 int32_t destinationColumns, int32_t destinationRows);
// Resamples the selected rectangle of one record into another when it is more than 10 samples
// wide and high. Returns 1.
int ResampleArea(const BufferRecord& source, BufferRecord& destination, float left, float top, float right,
                 float bottom);

int LoadCommentsFile(const std::string& path);
// Whether a load of base (".STP", else ".DAT") takes the place of the comment text: the one-file
// form's header is followed by its comment, or a split set has its comment file ".TXT". A file
// without a comment leaves the text as it is.
bool DataFileBringsComments(const std::string& base);

}  // namespace quorra
