#pragma once
// The preview of the open and import dialogs' panel: the first (or a chosen) image of a data file
// loaded into a set of 30 records of its own, so the live buffers stay untouched, rendered with
// the current colour table and described in six text lines; picture files shown as they are; and
// the slideshow's list of a folder's files in the order they were written.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "data/buffer_record.h"

namespace quorra {

// Control ids of the panel "LOADFILE".
inline constexpr int kPreviewForceContrastId = 109;
inline constexpr int kPreviewFitDiskDataId = 112;
inline constexpr int kPreviewLoadAllId = 120;
inline constexpr int kPreviewHintId = 1734;
inline constexpr int kPreviewAreaId = 1689;
inline constexpr int kPreviewNameId = 1693;  // 1693 to 1698: the six text lines
inline constexpr int kPreviewImagesId = 1698;
inline constexpr int kPreviewSpinId = 1090;
inline constexpr int kPreviewPrintId = 1733;
inline constexpr int kPreviewCopyId = 1115;
inline constexpr int kSlideRewindId = 1731;
inline constexpr int kSlideBackwardId = 1730;
inline constexpr int kSlideStopId = 1727;
inline constexpr int kSlideForwardId = 1729;
inline constexpr int kSlidePeriodId = 1728;
inline constexpr int kSlideListId = 1732;
inline constexpr int kSlideStatusId = 1741;

inline constexpr int kPreviewRecordCount = 30;
inline constexpr size_t kPreviewBitmapInfoSize = 1064;  // 40-byte header and 256 palette entries
inline constexpr size_t kPreviewPixelsSize = 2097152;   // 8-bit pixels
inline constexpr int kSlideshowMaxEntries = 32001;

// The preview's records and the table the data file reader fills; every record keeps
// buffer_index 0, so its picture is drawn at the start of g_previewPixels.
extern BufferRecord g_previewRecords[kPreviewRecordCount];
extern BufferRecord* g_previewTable[kPreviewRecordCount];
// Allocated by the first data preview, freed when the dialog closes (FreePreviewBlocks).
extern std::unique_ptr<uint8_t[]> g_previewBitmapInfo;
extern std::unique_ptr<uint8_t[]> g_previewPixels;
// Seconds per slide in milliseconds; kept until the program ends.
extern int32_t g_slidePeriodMs;
// 1 while Import Image shows its dialog, 0 for Open Data; set by the command before the dialog.
extern int g_previewImageMode;

// Texts 1693 to 1698: name, mode and channel, size, height scale, acquisition, images in the file.
// The reserved name is the compiler's own, in the copy of the array that it writes.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
struct PreviewTexts {
  std::string lines[6];
};

// The result of previewing image `imageIndex` of a data file.
struct DataPreview {
  bool loaded = false;
  int lastImage = 0;
  PreviewTexts texts;
  std::string problem;  // why a file that is there shows no preview; empty when not known
};

// 1 when the upper-case path contains one of the extensions the preview shows.
bool IsPreviewablePath(const std::string& path);
bool IsPicturePath(const std::string& path);

// Loads image `imageIndex` of the file `name` of the data folder into its preview record,
// renders it into g_previewPixels with the header and palette in g_previewBitmapInfo, and
// composes the texts. The record's samples are freed again before it returns; live buffer
// `imageIndex` and every live buffer's cached processing are marked stale afterwards. A file the
// reader cannot load gives `loaded` false, empty texts and, when the file is there, the problem:
// the file was only highlighted, so nothing the reader finds raises a box.
DataPreview PreviewDataFile(const std::string& name, int imageIndex);
// The texts of preview record `imageIndex` of a file whose last image is `lastImage`.
PreviewTexts ComposePreviewTexts(int imageIndex, int lastImage);
// The picture of a BMP, JPEG or TIFF file at 24 bits; null when the file is missing or gives no
// picture (the panel says so; the file was only highlighted, so no box is raised).
QImage PreviewPictureFile(const std::string& path);
// Frees the pixel block and the bitmap header.
void FreePreviewBlocks();

// The next image shown when the spin moves by `delta` (up lowers the index), kept within
// 0 .. lastImage.
int StepPreviewImage(int previewImage, int delta, int lastImage);

// The period typed into 1728 ("%f" seconds) in milliseconds, truncated; an unreadable text keeps
// `previous`.
int32_t SlidePeriodFromText(const char* text, int32_t previous);
// Only periods strictly between 1 and 10000 ms run the slideshow's timer.
bool SlidePeriodRunsTimer(int32_t periodMs);
// The period as 1728 shows it ("%0.1f" seconds).
std::string SlidePeriodText(int32_t periodMs);

// The file pattern of the slideshow for the dialog's filter (1 for the first).
std::string SlideshowPattern(int imageMode, int filterIndex);

struct SlideshowEntry {
  std::string name;
  int64_t writeTime = 0;  // last-write time, any monotonic unit
};
// Inserts the entry before the first entry written later, so that the list stays ordered by
// write time with equal times in insertion order. False (nothing inserted) once the list is full.
bool InsertSlideshowEntry(std::vector<SlideshowEntry>& list, SlideshowEntry entry);
// The files of `folder` matching `pattern` ("*.ext", letter case ignored), ordered as above.
std::vector<SlideshowEntry> BuildSlideshowList(const std::string& folder, const std::string& pattern);

}  // namespace quorra
