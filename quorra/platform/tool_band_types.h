#pragma once
// Kinds of bands and tools of the tool-band bar; GUI-free code describes bars with them.
namespace quorra {

enum class BandKind { MenuBar, Menu, ToolBar };
// Label: a caption that only shows; List: a text the operator types or picks from the tool's list.
enum class ToolKind { Button, Text, SubMenu, Label, List };
inline constexpr ToolKind kLastToolKind = ToolKind::List;

}  // namespace quorra
