#pragma once
// Names and version of the program as the operator and the files see them.
namespace quorra {

inline constexpr const char* kProgramVersion = "5.3";
inline constexpr const char* kTitlePrefix = "Veltrane Corporation: Tarvix ";

// Interface suffix of the main window title by interface type (1 FireWire, 2 PC-link, 4
// simulation); USB (3) and any other type read "  USB".
const char* InterfaceTitleSuffix(int interfaceType);

}  // namespace quorra
