#include "data/raw_import.h"

#include <cctype>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "data/buffer_banks.h"
#include "data/data_file.h"
#include "display/rendering.h"
#include "display/tile_drawing.h"
#include "platform/app_windows.h"
#include "platform/cformat.h"
#include "platform/file_stream.h"
#include "platform/message_boxes.h"

namespace quorra {

RawImportOptions g_rawImportOptions;

namespace {

constexpr int32_t kMinimumSide = 64;
constexpr int32_t kDigitalInstHeader = 8192;

std::string DecimalText(int32_t value) { return FormatC("%d", value); }

}  // namespace

void FillRawImportControls(const RawImportOptions& options, RawImportControls& controls)
{
    controls.swapBytes = options.swapBytes != 0;
    controls.sixteenBits = options.sixteenBits != 0;
    controls.signedData = options.signedData != 0;
    controls.autoResolution = options.autoResolution != 0;
    controls.columns = DecimalText(options.columns);
    controls.rows = DecimalText(options.rows);
    controls.skipBytes = DecimalText(options.skipBytes);
    controls.ascii = options.ascii != 0;
    controls.binary = options.ascii == 0;
    if (options.layout == 1 || options.layout == 2) {
        controls.digitalInst = options.layout == 1;
        controls.plainBinary = options.layout == 2;
    }
}

void ApplyRawImportPreset(int layout, RawImportControls& controls, RawImportOptions& options)
{
    options.autoResolution = controls.autoResolution ? 1 : 0;
    options.columns = DialogNumber(controls.columns);
    options.rows = DialogNumber(controls.rows);
    options.layout = layout;
    options.ascii = 0;
    options.swapBytes = 0;
    options.sixteenBits = 1;
    options.signedData = layout == 1 ? 1 : 0;
    options.skipBytes = layout == 1 ? kDigitalInstHeader : 0;
    FillRawImportControls(options, controls);
}

void ReadRawImportControls(const RawImportControls& controls, RawImportOptions& options)
{
    options.ascii = controls.ascii ? 1 : 0;
    options.swapBytes = controls.swapBytes ? 1 : 0;
    options.sixteenBits = controls.sixteenBits ? 1 : 0;
    options.signedData = controls.signedData ? 1 : 0;
    options.autoResolution = controls.autoResolution ? 1 : 0;
    options.columns = DialogNumber(controls.columns);
    options.rows = DialogNumber(controls.rows);
    options.skipBytes = DialogNumber(controls.skipBytes);
    options.layout = controls.digitalInst ? 1 : controls.plainBinary ? 2 : 0;
}

int32_t DialogNumber(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    const size_t digits = i;
    int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT32_MAX)
            return 0;
    }
    if (i == digits)
        return 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i != text.size())
        return 0;
    return static_cast<int32_t>(value);
}

RawSizing SizeRawImage(int64_t fileLength, RawImportOptions& options, int& images)
{
    const int64_t length = fileLength - options.skipBytes;
    images = 1;
    if (options.autoResolution) {
        // A header longer than the file leaves nothing to size.
        const int64_t usable = length > 0 ? length : 0;
        int64_t side = 0;
        if (options.layout == 1) {
            side = static_cast<int64_t>(std::sqrt(static_cast<double>(usable / 4)));
            images = 2;
        } else {
            side = static_cast<int64_t>(std::sqrt(static_cast<double>(usable / 2)));
        }
        options.columns = options.rows = static_cast<int32_t>(side);
    }
    if (options.columns < kMinimumSide || options.rows < kMinimumSide)
        return RawSizing::TooSmallSide;
    const int64_t bytes = static_cast<int64_t>(options.columns) * options.rows * (options.sixteenBits ? 2 : 1);
    if (bytes > length)
        return RawSizing::FileTooShort;
    return RawSizing::Ok;
}

bool ImportRawFile(WindowHandle owner, int buffer, const std::string& path, const std::string& name, int& images,
                   bool& loaded)
{
    images = 1;
    loaded = false;
    // The buffer takes the file's name before the file is opened, so a file that fails still names it.
    CopyText(g_bufferTable[buffer]->buffername, name.c_str());
    int64_t fileLength = 0;
    {
        FileStream f(path, "rb");
        if (!f.IsOpen() || !f.Seek(0, SEEK_END)) {
            ShowWarning(MainFrameWindow(), FormatC("File not found: %s", path.c_str()).c_str());
            return false;
        }
        fileLength = f.Tell();
    }
    RawImportOptions& o = g_rawImportOptions;
    switch (SizeRawImage(fileLength, o, images)) {
    case RawSizing::TooSmallSide:
        return false;
    case RawSizing::FileTooShort:
        ShowError(owner, "File size smaller than selected image resolution");
        return false;
    case RawSizing::Ok:
        break;
    }
    const SampleFormat format = o.ascii         ? SampleFormat::Text
                                : !o.sixteenBits ? SampleFormat::Byte
                                : o.swapBytes    ? SampleFormat::WordSwapped
                                                 : SampleFormat::Word;
    const int64_t count = static_cast<int64_t>(o.columns) * o.rows;

    // Every image is read before a buffer changes, so that a file that cannot be read leaves the
    // buffers, their sizes and names as they were.
    const BufferRecord* planned[MaxBuffers];
    std::vector<BufferRecord> resized;
    resized.reserve(images);
    for (int b = 0; b < MaxBuffers; ++b)
        planned[b] = g_bufferTable[b];
    std::vector<std::vector<uint16_t>> samples(images, std::vector<uint16_t>(static_cast<size_t>(count)));
    for (int n = 0; n < images; ++n) {
        const int b = buffer + n;
        // Buffers beyond those in use have no sample memory to read into.
        if (b >= g_bufferCount) {
            ShowWarning(MainFrameWindow(), "out of buffers");
            return false;
        }
        if (ReadImageSamples(path, o.skipBytes + n * count * 2, format, o.rows, o.columns, samples[n].data()) != 0) {
            // The buffers keep their sizes and samples; the next file goes on after the buffers
            // this one would have filled.
            ShowWarning(MainFrameWindow(), FormatC("File not found: %s", path.c_str()).c_str());
            return true;
        }
        if (o.signedData) {
            for (uint16_t& value : samples[n])
                value ^= 0x8000;
        }
        resized.push_back(*g_bufferTable[b]);
        resized.back().samples_x = o.columns;
        resized.back().samples_y = o.rows;
        planned[b] = &resized.back();
    }
    // The buffers after a resized one keep their memory only while the budget holds them all.
    if (BuffersFittingMemory(planned) < buffer + images) {
        ShowWarning(MainFrameWindow(), "out of buffers");
        return false;
    }

    loaded = true;
    for (int n = 0; n < images; ++n) {
        const int b = buffer + n;
        BufferRecord& r = *g_bufferTable[b];
        if (r.samples_x != o.columns || r.samples_y != o.rows) {
            {
                std::lock_guard<std::mutex> gate(g_sampleMemoryGate);
                r.samples_x = o.columns;
                r.samples_y = o.rows;
            }
            ReconfigureBuffer(b);
        }
        {
            std::lock_guard<std::mutex> gate(g_sampleMemoryGate);
            if (!r.samples || AllocatedSampleCount(b) < count)
                break;
            std::copy(samples[n].begin(), samples[n].end(), r.samples);
        }
        StoreValidCount(r, r.samples_x * r.samples_y);
        AutoAdjustDisplayWindow(r);
        RedrawBufferWindow(b, 0, 0);
    }
    return true;
}

}  // namespace quorra
