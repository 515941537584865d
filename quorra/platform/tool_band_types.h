#pragma once
// Kinds of bands and tools of the tool-band bar; GUI-free code describes bars with them.
namespace quorra {

enum class BandKind { MenuBar, Menu, ToolBar };
enum class ToolKind { Button, Text, SubMenu };

}  // namespace quorra
