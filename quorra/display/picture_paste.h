#pragma once
// Pictures (BMP, JPEG, TIFF) into the samples of a buffer: the picture's bottom row becomes the
// first sample row, and each sample is 64 times the first byte of its pixel as a device bitmap
// stores it (the palette index at 8 bits, blue at 24 and 32 bits, the low five bits at 16 bits).
#include <cstdint>
#include <string>

#include <QImage>

#include "platform/window_handle.h"

namespace quorra {

struct BufferRecord;

inline constexpr int kPasteToBufferCommand = 110;

// The largest picture file read (a picture of this size is far beyond what a buffer shows).
inline constexpr size_t kMostPictureFileBytes = size_t{256} << 20;
// Reads a picture file as it is stored, the format taken from its content; a null image when it
// cannot be read, is no regular file or is larger than kMostPictureFileBytes.
QImage ReadPictureFile(const std::string& path);
// Reads a picture file at 24 bits per pixel; a null image when it cannot be read.
QImage ReadPicture24(const std::string& path);

// Copies the picture into the record's existing samples, clipped to its columns and rows;
// samples the picture does not cover keep their values and the buffer's size is not changed.
// 1, or 0 for a null picture or a record without samples.
int PasteImageToBuffer(const QImage& picture, BufferRecord& record);

// "Paste To Image Buffer": for command 110 the clipboard's picture into the record, with a
// warning and 0 when the clipboard cannot be reached ("cannot open Clipboard") or holds no
// picture ("cannot get Clipboard data"). Any other command does nothing and gives 0. The bitmap
// header block is not needed here: the picture carries its own description.
int PasteBitmapToBuffer(WindowHandle owner, int command, uint8_t* bitmapInfo, BufferRecord& record);

// The image window's paste command: the clipboard's picture into the current buffer, which then
// counts as a complete frame and is drawn. 1, or 0 when nothing was pasted.
int PasteClipboardToCurrentBuffer(WindowHandle owner);

}  // namespace quorra
