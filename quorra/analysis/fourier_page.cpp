#include "analysis/fourier_page.h"

#include "analysis/filter_engine.h"
#include "app/message_boxes.h"
#include "data/buffer_banks.h"
#include "data/buffer_record.h"
#include "data/settings_names.h"
#include "display/rendering.h"
#include "display/services.h"
#include "display/tile_drawing.h"
#include "display/undo_files.h"
#include "platform/file_dialog_service.h"

namespace quorra {

FftPageState g_fftPage;

void ResetFftPage() {
    g_fftPage = FftPageState{};
    ClearFFTFilterSlots(g_fftPage.slots);
}

namespace {

void AfterTransform(int buffer) {
    BufferRecord& record = BufferAt(buffer);
    ComputeBufferZRange(record);
    AutoAdjustDisplayWindow(record);
    RedrawBufferTile(buffer, 0);
    display().UpdateSignalLevelsPage();
    display().UpdateOptimizingPage();
    display().UpdateToolStates();
}

}  // namespace

void ToggleTransform() {
    const int buffer = g_currentBuffer;
    if (buffer < 0 || buffer >= MaxBuffers || !BufferAt(buffer).samples)
        return;
    BufferRecord& record = BufferAt(buffer);
    if (record.view3d_draw_mode > 0) {
        ShowWarning(nullptr, "Please switch to 2-d display");
        return;
    }
    g_fftPage.fftBuffer = buffer;
    const bool spectrum = record.fft_flag == 1;
    if (!spectrum) {
        BackupForUndo(buffer, 1);
        g_fftPage.backedUp = true;
    } else {
        g_fftPage.applied = false;
    }
    display().CancelMouseTool();
    display().EraseAllMarkers();
    if (TransformBuffer(buffer, spectrum ? -1 : +1, g_fftPage.slots) != 0) {
        // A spectrum read from a file, or one whose transform data went, cannot go back.
        ShowWarning(nullptr, spectrum ? "The complex spectrum of this buffer is not available:\nuse Undo instead."
                                      : "Only square images can be transformed.");
        return;
    }
    AfterTransform(buffer);
}

void ApplySameFilter() {
    const int source = g_fftPage.fftBuffer;
    if (source < 0 || source >= MaxBuffers)
        return;
    for (int index = 0; index < MaxBuffers; ++index) {
        BufferRecord& record = BufferAt(index);
        if (index == source || LoadValidCount(record) < 1 || record.fft_flag == 1 || !record.samples)
            continue;
        const bool inScope = g_fftPage.applyScope == kApplyToAll ||
                             (g_fftPage.applyScope == kApplyToWindow && record.on_screen) ||
                             (g_fftPage.applyScope == kApplyToGroup && record.Group_id == BufferAt(source).Group_id);
        if (!inScope)
            continue;
        BackupForUndo(index, 1);
        g_fftPage.backedUp = true;
        if (TransformBuffer(index, +1, g_fftPage.slots) != 0 || TransformBuffer(index, -1, g_fftPage.slots) != 0)
            continue;
        AutoAdjustDisplayWindow(record);
        if (g_fftPage.applyScope != kApplyToAll)
            RedrawBufferTile(index, 0);
    }
    g_fftPage.applied = true;
    RedrawBufferWindow(g_currentBuffer, 1, 1);
}

void ShowFilterMask() {
    const int buffer = g_fftPage.fftBuffer;
    if (!BufferHoldsOwnSpectrum(buffer))
        return;
    ShowBufferSpectrum(buffer, g_fftPage.slots, true);
    RedrawBufferWindow(buffer, 1, 1);
}

void RemoveAllFilters() {
    ClearFFTFilterSlots(g_fftPage.slots);
    ShowFilterMask();
}

namespace {

FileDialogRequest FilterFileRequest(const char* title) {
    if (g_fftPage.folder.empty())
        g_fftPage.folder = std::string(g_programFolder) + "Preferences/" + g_settingsFileNames.preferenceSet + "/";
    FileDialogRequest request;
    request.title = title;
    request.filters = {{"Filter files(*.FFT)", "*.FFT"}};
    request.defaultExtension = "FFT";
    request.initialFolder = g_fftPage.folder;
    return request;
}

void RememberFolder(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos)
        g_fftPage.folder = path.substr(0, slash + 1);
}

}  // namespace

void LoadFilters() {
    const FileDialogResult result = CurrentFileDialogService().RunOpenFileDialog(FilterFileRequest("Load FFT Filter File"));
    if (!result.accepted || result.paths.empty())
        return;
    if (LoadFFTFilterFile(result.paths.front(), g_fftPage.slots))
        RememberFolder(result.paths.front());
}

void SaveFilters() {
    FileDialogRequest request = FilterFileRequest("Store FFT Filter File");
    request.saveDialog = true;
    request.mustExist = false;
    const FileDialogResult result = CurrentFileDialogService().RunOpenFileDialog(request);
    if (!result.accepted || result.paths.empty())
        return;
    if (SaveFFTFilterFile(result.paths.front(), g_fftPage.slots))
        RememberFolder(result.paths.front());
}

}  // namespace quorra
