#pragma once
// What the viewer frames serve of the spectroscopy services: their menus, the files opened into,
// saved from and printed by the live viewers, and showing them. The pages' own members are served
// on top of these (spectroscopy_page_window.cpp).
#include "spectroscopy/services.h"

namespace quorra {

class ViewerFrameServices : public SpectroscopyServicesStandIn {
 public:
  void UpdateFrameMenus(int slot) override;
  void SetViewerTitle(int slot, const std::string& title) override;
  void AddModifyProfileMenus() override;
  void OpenDataFile(int slot, const char* path) override;
  void PrintViewer(int slot, bool recorderPage, bool atOnce) override;
  bool IsPlotMenuShown(int slot) override;
  void FillPlotMenu(int slot, const std::vector<std::string>& names, int firstId) override;
  bool SaveData(int slot, int buffer, bool askName) override;
  bool IsViewerVisible(int slot) override;
  void ShowViewer(int slot, bool toTop) override;
  void SaveEpilog(int slot) override;
  void OpenDataCommand(int slot) override;
};

}  // namespace quorra
