#pragma once
// The image display windows' side of the display services: registered with the Data Buffers window.
namespace quorra {

void InstallDisplayServices();

}  // namespace quorra
