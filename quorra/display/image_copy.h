#pragma once
// The pictures of the Data Buffers window's copy and print commands: the window's tiles rendered
// off-screen (without markers and tool frames), the current buffer at one pixel per sample, and
// the cut-out taken from the window's own pixels.
#include <QImage>
#include <QRect>
#include <QSize>

namespace quorra {

struct BufferRecord;

inline constexpr int kPictureEntireWindow = 32787;
inline constexpr int kPictureAsShown = 32788;
inline constexpr int kPictureNoLabels = 32789;
inline constexpr int kPictureOneToOne = 32831;
inline constexpr int kPictureCutout = 101;

// The area of 32787 (the client rectangle of `client`), 32788 (the buffer's tile) or 32789 (its
// image area without labels) in window pixels; an empty rectangle for other commands.
QRect CommandPictureRect(int command, int buffer, QSize client);

// The tiles of all groups with the current buffer's check mark, drawn into a 1280 x 1024 picture
// whose `area` is first filled with the background grey (100, 100, 100); the area taken out.
QImage RenderWindowPicture(const QRect& area);

// The size of the 1:1 picture of a record: a pixel per sample, the physically shorter side reduced
// in the ratio of the scan lengths. A height above 1024 or a width above 1280 is refused with its
// message in `refusal`.
struct OneToOneSize {
  int width = 0, height = 0;
  const char* refusal = nullptr;
};
OneToOneSize OneToOnePictureSize(const BufferRecord& record);
// The buffer rendered at a pixel per sample, cut to `size` from its top-left corner.
QImage RenderOneToOnePicture(int buffer, QSize size);

// The pixels of `area` as the Data Buffers window shows them (markers included); a null picture
// when the window's picture does not exist.
QImage TakeWindowPixels(const QRect& area);

// The picture of a copy command (32787, 32788, 32789, 32831, 101) for the current buffer and the
// window's client size; a null picture when the command makes none (the refusal messages shown).
QImage MakeCopyPicture(int command, QSize client);

// The picture goes to the clipboard; 0 when there is no clipboard to open.
int PutPictureOnClipboard(const QImage& picture);

}  // namespace quorra
