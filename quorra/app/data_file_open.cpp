#include "app/data_file_open.h"

#include "app/data_file_kind.h"

namespace quorra {

DataFileOpeners g_dataFileOpeners;

void OpenDataFileByKind(const QString& path, bool print)
{
    const DataFileOpeners& o = g_dataFileOpeners;
    const DataFileKind kind = ClassifyDataFile(path);
    int slot = 0;
    bool recording = false;
    switch (kind) {
    case DataFileKind::PointSpectroscopy: slot = 0; break;
    case DataFileKind::Electrochemistry: slot = 1; break;
    case DataFileKind::PointRecording: slot = 0; recording = true; break;
    case DataFileKind::EcRecording: slot = 1; recording = true; break;
    case DataFileKind::Image:
        if (o.openImage)
            o.openImage(path);
        if (print && o.printImage)
            o.printImage();
        return;
    }
    if (recording) {
        if (o.loadRecording)
            o.loadRecording(slot, path);
    } else if (o.openSpectroscopy) {
        o.openSpectroscopy(slot, path);
    }
    if (print && o.printViewer)
        o.printViewer(slot, recording);
}

}  // namespace quorra
