/*
 * Turns the kind of a data file into calls on the display or spectroscopy service. An image
 * returns early with the open command's result, while the other kinds set a viewer slot and a
 * recording flag that choose the load call and are passed on to printing.
 */
#include "app/data_file_open.h"

#include "app/data_file_kind.h"
#include "display/services.h"
#include "spectroscopy/services.h"

namespace quorra {

std::optional<int> OpenDataFileByKind(const QString& path, bool print, Qt::CaseSensitivity letterCase)
{
  // Named so that the bytes outlive the service calls below, which get only a pointer into them.
  const QByteArray local = path.toLocal8Bit();
  const DataFileKind kind = ClassifyDataFile(path, letterCase);
  int slot = 0;
  bool recording = false;
  switch (kind) {
    case DataFileKind::PointSpectroscopy:
      slot = 0;
      break;
    case DataFileKind::Electrochemistry:
      slot = 1;
      break;
    case DataFileKind::PointRecording:
      slot = 0;
      recording = true;
      break;
    case DataFileKind::EcRecording:
      slot = 1;
      recording = true;
      break;
    case DataFileKind::Image: {
      const int result = display().OpenDataFile(local.constData());
      if (print) display().PrintImage();
      return result;
    }
  }
  if (recording)
    spectroscopy().LoadRecording(slot, local.constData());
  else
    spectroscopy().OpenDataFile(slot, local.constData());
  if (print) spectroscopy().PrintViewer(slot, recording, true);
  return std::nullopt;
}

}  // namespace quorra
