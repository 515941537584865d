#pragma once
// What the Comments window decides without a window: when its text box follows the window's
// size, and the line ends between the box and the stored text.
#include <string>

namespace quorra {

// The box takes the new client size only while the window is visible and both sides reach 81.
bool CommentBoxFollowsSize(bool visible, int width, int height);

// The stored text has CR LF line ends; the box shows bare line feeds.
std::string CommentTextForBox(const std::string& stored);
// The box's text (any line end) with CR LF line ends, cut to the stored maximum.
std::string CommentTextFromBox(const std::string& shown);

}  // namespace quorra
