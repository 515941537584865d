/*
 * Loads one image of a data file into records kept apart from the live buffers, renders it to an
 * 8-bit bitmap and describes it in text; it also reads picture files and builds the slideshow's
 * time-ordered list and timer period. PreviewDataFile is the main path: it seeds the records from
 * the live ones, has the file engine fill them, sets the display window, renders, composes the
 * texts and then invalidates the caches shared with the live buffers. The record's samples last
 * only for that call, while the pixel and header blocks stay until FreePreviewBlocks.
 */
#include "commands/file_preview.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <new>

#include <QDir>
#include <QImageReader>
#include <QStringList>

#include "data/bias_caption.h"
#include "data/buffer_banks.h"
#include "data/channel_names.h"
#include "data/color_table.h"
#include "data/data_file.h"
#include "data/data_folder.h"
#include "data/scan_settings.h"
#include "display/picture_paste.h"
#include "display/rendering.h"
#include "display/sample_values.h"
#include "platform/cformat.h"
#include "platform/message_service.h"

namespace quorra {

BufferRecord g_previewRecords[kPreviewRecordCount];
BufferRecord* g_previewTable[kPreviewRecordCount];
std::unique_ptr<uint8_t[]> g_previewBitmapInfo;
std::unique_ptr<uint8_t[]> g_previewPixels;
int32_t g_slidePeriodMs = 1000;
int g_previewImageMode = 0;

namespace {

std::string Upper(std::string text)
{
  // The cast to unsigned char matters for name bytes above 127: std::toupper is undefined for
  // negative values other than EOF.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The parts must be given in upper case, since only the path is folded before the search.
bool ContainsAny(const std::string& path, std::initializer_list<const char*> parts)
{
  const std::string upper = Upper(path);
  return std::any_of(parts.begin(), parts.end(), [&](const char* p) { return upper.find(p) != std::string::npos; });
}

const char* ChannelName(const BufferRecord& r)
{
  // A source mode outside the table gives an empty name instead of a read past its end.
  return r.source_mode >= 0 && r.source_mode < kChannelNameCount ? g_channelNames[r.source_mode] : "";
}

// The record whose sample block lives only while one preview is drawn.
struct PreviewSamples {
  BufferRecord& record;
  explicit PreviewSamples(BufferRecord& r) : record(r)
  {
    // A failed allocation leaves null here, which PreviewDataFile tests before it uses the record.
    record.samples = new (std::nothrow) uint16_t[kForeignTableSamples];
    StoreValidCount(record, 0);
  }
  // Runs on every return of PreviewDataFile, so a failed load frees the block too and the record
  // keeps no dangling pointer.
  ~PreviewSamples()
  {
    delete[] record.samples;
    record.samples = nullptr;
  }
};

}  // namespace

bool IsPreviewablePath(const std::string& path)
{
  return ContainsAny(path, {".STP", ".DAT", ".BMP", ".JPG", ".TIF"});
}

bool IsPicturePath(const std::string& path)
{
  return ContainsAny(path, {".BMP", ".JPG", ".TIF"});
}

PreviewTexts ComposePreviewTexts(int imageIndex, int lastImage)
{
  PreviewTexts t;
  const BufferRecord& r = g_previewRecords[imageIndex];
  // One field serves all three modes: it is printed as the bias for STM, the amplitude for AC AFM
  // and the deflection for plain AFM.
  const double bias = r.tip_bias;
  t.lines[0] = r.buffername;
  if (r.op_mode == 'S') {
    char shortBias[8] = "";
    GetBiasCaption(imageIndex, shortBias, nullptr);
    t.lines[1] = FormatC("STM %s, %s %0.1f V", ChannelName(r), shortBias, bias);
  } else if (r.sub_mode == 'M') {
    t.lines[1] = FormatC("AC AFM %s at %0.1f V ampl.", ChannelName(r), bias);
  } else {
    t.lines[1] = FormatC("AFM %s at %0.1f V defl.", ChannelName(r), bias);
  }
  t.lines[2] = FormatC("%0.1f x %0.1f nm, %i x %i points", static_cast<double>(r.length_x),
                       static_cast<double>(r.length_y), r.samples_x, r.samples_y);
  // The span of the display window, so the window must be set before the texts are composed. A
  // window from -2 to 3 with a z_unit_factor of 0.5 starts as 5 and becomes 2.5 for height data.
  float scale = r.co_window_hi - r.co_window_lo;
  if (IsHeightData(r)) scale *= r.z_unit_factor;
  char unit[16] = "";
  GetBufferUnits(r, scale, unit);
  t.lines[3] = FormatC("Height-scale: %0.2f %s", static_cast<double>(scale), unit);
  t.lines[4] = FormatC("Acquired: %s %s", r.Date, r.time);
  if (lastImage > 0) {
    std::string text = FormatC("%i scans in file: ", lastImage + 1);
    for (int i = 0; i <= lastImage && i < kPreviewRecordCount; ++i) {
      const std::string name = ChannelName(g_previewRecords[i]);
      const std::string next = text + (i > 0 ? ", " : "") + name;
      // A name that would bring the text to 512 characters is left out whole, with those after it;
      // the count in front still covers all images.
      if (next.size() >= 512) break;
      text = next;
    }
    t.lines[5] = text;
  }
  return t;
}

DataPreview PreviewDataFile(const std::string& name, int imageIndex)
{
  DataPreview preview;
  if (name.empty() || imageIndex < 0 || imageIndex >= kPreviewRecordCount) return preview;
  // The engine works on a copy, so whatever it writes there stays out of g_scanSettings.
  ScanSettings settings = g_scanSettings;
  // Each preview starts from the live records' values, without their memory: a file that
  // leaves a field out then shows it as the live buffers have it.
  for (int i = 0; i < kPreviewRecordCount; ++i) {
    g_previewRecords[i] = *g_bufferTable[i];
    // The record copy above also took the live block's address; left in place, the preview would
    // point into live image memory.
    g_previewRecords[i].samples = nullptr;
    g_previewRecords[i].samples_handle = nullptr;
    g_previewRecords[i].buffer_index = 0;
    CopyText(g_previewRecords[i].buffername, name.c_str());
    g_previewTable[i] = &g_previewRecords[i];
  }
  BufferRecord& record = g_previewRecords[imageIndex];
  // Only the chosen record gets sample memory. It must come after the loop, which would otherwise
  // clear the pointer and lose the block.
  PreviewSamples samples(record);
  if (!g_previewPixels) g_previewPixels.reset(new (std::nothrow) uint8_t[kPreviewPixelsSize]());
  if (!g_previewBitmapInfo) g_previewBitmapInfo.reset(new (std::nothrow) uint8_t[kPreviewBitmapInfoSize]());
  // Out of memory gives an unloaded preview without a problem text; a bitmap block that was
  // allocated stays for the next attempt.
  if (!record.samples || !g_previewPixels || !g_previewBitmapInfo) return preview;
  CopyColorTableToPalette(g_previewBitmapInfo.get());

  int first = 0;
  int last = 0;
  {
    const HeldMessages held;
    // LoadFileIntoBuffers passes g_loadAllImages and g_fitDiskData where this call has true and
    // false, so those two options do not enter the preview.
    if (!DataFileEngine(nullptr, kLoadDataFile, first, last, true, false, g_previewTable, settings, g_dataFolder.drive,
                        g_dataFolder.directory, name.c_str(), imageIndex)) {
      // A message the reader raised takes precedence; the recorded load failure supplies the text
      // only when none was held.
      preview.problem = held.Texts().empty() ? LoadFailureText(LastLoadFailure(), name.c_str()) : held.Texts().front();
      return preview;
    }
  }

  BuildChannelNameTable(record);
  preview.loaded = true;
  preview.lastImage = std::max(last, imageIndex);
  record.fit_line_cache = -1;
  record.histogr_thresh = 10.0f;
  // Must run before the rendering and the texts, which both use the window it sets.
  AutoAdjustDisplayWindow(record);
  // The product is taken in 64 bits so that large dimensions cannot overflow. 2048 x 1024 points
  // fill the pixel block exactly; a larger image is not rendered but still gets its texts.
  const int64_t pictureSize = static_cast<int64_t>(record.samples_x) * record.samples_y;
  if (pictureSize > 0 && pictureSize <= static_cast<int64_t>(kPreviewPixelsSize)) {
    RenderBufferToDib(g_previewPixels.get(), &record, 0, 0, 0, record.samples_y);
    FillBitmapHeader(g_previewBitmapInfo.get(), record.samples_x, record.samples_y);
  }
  preview.texts = ComposePreviewTexts(imageIndex, preview.lastImage);

  // The renderer's caches are indexed by buffer: what it kept for the preview record must not
  // pass for a live buffer's.
  g_bufferTable[imageIndex]->fit_line_cache = -1;
  for (int i = 0; i < MaxBuffers; ++i) g_bufferTable[i]->process_state = 0;
  std::fill(std::begin(g_histogramCurrent), std::end(g_histogramCurrent), 0);
  return preview;
}

QImage PreviewPictureFile(const std::string& path)
{
  std::error_code error;
  // With the error_code overload a missing or unreachable path counts as no regular file instead
  // of throwing.
  if (!std::filesystem::is_regular_file(path, error)) return {};
  return ReadPicture24(path);
}

void FreePreviewBlocks()
{
  g_previewBitmapInfo.reset();
  g_previewPixels.reset();
}

int StepPreviewImage(int previewImage, int delta, int lastImage)
{
  // With a last image of 4, image 2 and delta -1 give 3, while image 0 and delta 1 stay at 0. The
  // inner max keeps the upper bound from falling below 0, for which std::clamp is undefined.
  return std::clamp(previewImage - delta, 0, std::max(lastImage, 0));
}

int32_t SlidePeriodFromText(const char* text, int32_t previous)
{
  float seconds = 0.0f;
  if (!text || ScanC(text, "%f", &seconds) != 1) return previous;
  // The range is tested before the cast because converting an out-of-range double to int32_t is
  // undefined. A NaN fails both comparisons and ends as INT32_MIN, which SlidePeriodRunsTimer
  // rejects.
  const double ms = static_cast<double>(seconds) * 1000.0;
  // Out-of-range numbers keep their sign without overflowing the 32-bit period.
  if (!(ms > -2147483648.0 && ms < 2147483647.0)) return ms > 0 ? INT32_MAX : INT32_MIN;
  return static_cast<int32_t>(ms);
}

bool SlidePeriodRunsTimer(int32_t periodMs)
{
  return periodMs > 1 && periodMs < 10000;
}

// Rounding to one decimal hides the truncation: "9.9" is read as a float just below 9.9, becomes
// 9899 ms and is shown as "9.9" again.
std::string SlidePeriodText(int32_t periodMs)
{
  return FormatC("%0.1f", periodMs / 1000.0);
}

// The indices follow the filter order that OpenData and ImportImage give their dialogs, so the
// lists must change together. An index not tested for falls to the last pattern.
std::string SlideshowPattern(int imageMode, int filterIndex)
{
  if (imageMode) return filterIndex == 1 ? "*.bmp" : filterIndex == 2 ? "*.jpg" : "*.tif";
  return filterIndex == 1 ? "*.stp" : "*.dat";
}

bool InsertSlideshowEntry(std::vector<SlideshowEntry>& list, SlideshowEntry entry)
{
  if (static_cast<int>(list.size()) >= kSlideshowMaxEntries) return false;
  // Relies on the list being ordered already. The strict comparison passes equal times: a new 20
  // put into 10, 20, 30 lands between 20 and 30.
  const auto later =
      std::find_if(list.begin(), list.end(), [&](const SlideshowEntry& e) { return e.writeTime > entry.writeTime; });
  list.insert(later, std::move(entry));
  return true;
}

std::vector<SlideshowEntry> BuildSlideshowList(const std::string& folder, const std::string& pattern)
{
  // Files of equal write time keep the folder's listing order: names without regard to case,
  // as the preference-set chooser lists them (a bare directory read has no order of its own).
  std::vector<SlideshowEntry> list;
  const QDir dir(QString::fromLocal8Bit(folder.empty() ? "." : folder.c_str()));
  const QStringList names = dir.entryList({QString::fromLocal8Bit(pattern.c_str())}, QDir::Files | QDir::Hidden,
                                          QDir::Name | QDir::IgnoreCase);
  for (const QString& entry : names) {
    const std::string name = entry.toLocal8Bit().toStdString();
    std::error_code error;
    const auto time =
        std::filesystem::last_write_time(std::filesystem::path(folder.empty() ? "." : folder) / name, error);
    // A file whose time cannot be read, such as one deleted since the listing, is skipped and the
    // rest go on.
    if (error) continue;
    if (!InsertSlideshowEntry(list, {name, time.time_since_epoch().count()})) break;
  }
  return list;
}

}  // namespace quorra
