#include "spectroscopy/ui/viewer_services.h"

#include "app/services.h"
#include "app/ui/image_printing.h"
#include "spectroscopy/page_files.h"
#include "spectroscopy/ui/spectroscopy_page_window.h"
#include "spectroscopy/ui/viewer_frame.h"

namespace quorra {

void ViewerFrameServices::UpdateFrameMenus(int slot)
{
  if (CIVFrameNew* frame = ViewerFrame(slot)) frame->UpdateMenuStates();
}

void ViewerFrameServices::SetViewerTitle(int slot, const std::string& title)
{
  if (CIVFrameNew* frame = ViewerFrame(slot)) frame->setWindowTitle(QString::fromLocal8Bit(title.c_str()));
}

void ViewerFrameServices::AddModifyProfileMenus()
{
  for (int slot : {0, 1})
    if (CIVFrameNew* frame = ViewerFrame(slot)) frame->AddModifyProfileItem();
}

void ViewerFrameServices::OpenDataFile(int slot, const char* path)
{
  CIVFrameNew* frame = ViewerFrame(slot);
  if (!frame) return;
  // The open dialog comes with its viewer; a file named at once shows the viewer once it is read,
  // and one that cannot be read opens no empty viewer (its message says why).
  const bool asking = !path || !*path;
  const bool shown = asking || frame->isVisible();
  if (asking) frame->ShowViewer(true);
  SpectroscopyPage& page = frame->Page();
  int select = -1;
  const int result = OpenPageDataFile(page, page.currentBuffer, path ? path : "", &select, frame->PageWindow());
  if (result == 0 || shown) frame->ShowViewer(true);
  frame->PageWindow()->OnRefresh();
}

void ViewerFrameServices::PrintViewer(int slot, bool recorderPage, bool atOnce)
{
  CIVFrameNew* frame = ViewerFrame(slot);
  if (!frame) return;
  frame->Sheet()->setCurrentIndex(recorderPage ? 2 : 0);
  // A file printed at start-up or handed over prints before anything else runs: a start that prints
  // and exits would otherwise end the program at the next tick before the pending print.
  if (atOnce)
    PrintWindowWithDialog(frame->Sheet()->currentWidget());
  else
    shell().SchedulePrintWindow(frame->Sheet()->currentWidget());
}

bool ViewerFrameServices::IsPlotMenuShown(int slot)
{
  const CIVFrameNew* frame = ViewerFrame(slot);
  return frame && !frame->IsCompact();
}

void ViewerFrameServices::FillPlotMenu(int slot, const std::vector<std::string>& names, int firstId)
{
  if (CIVFrameNew* frame = ViewerFrame(slot)) frame->FillPlotMenu(names, firstId);
}

bool ViewerFrameServices::SaveData(int slot, int buffer, bool askName)
{
  CIVFrameNew* frame = ViewerFrame(slot);
  return frame && SavePageData(frame->Page(), buffer, askName, frame->PageWindow()) == SaveOutcome::Written;
}

bool ViewerFrameServices::IsViewerVisible(int slot)
{
  const CIVFrameNew* frame = ViewerFrame(slot);
  return frame && frame->isVisible();
}

void ViewerFrameServices::ShowViewer(int slot, bool toTop)
{
  if (CIVFrameNew* frame = ViewerFrame(slot)) frame->ShowViewer(toTop);
}

void ViewerFrameServices::SaveEpilog(int slot)
{
  CIVFrameNew* frame = ViewerFrame(slot);
  if (!frame) return;
  SavePageEpilog(frame->Page());
  // The viewer's windows (the page, its multi-buffer and recorder pages) end with the program's
  // display: none of them draws or runs a timer while the rest shuts down. The page's data stay.
  delete frame;
}

void ViewerFrameServices::OpenDataCommand(int slot)
{
  if (CIVFrameNew* frame = ViewerFrame(slot)) frame->OpenInNewViewer(-1);
}

}  // namespace quorra
