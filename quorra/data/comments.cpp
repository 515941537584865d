/*
 * Converts comments between stored CR LF line ends and the text box's line feeds, and decides when
 * the box is resized.
 */
#include "data/comments.h"

#include "data/comments_text.h"

namespace quorra {

bool CommentBoxFollowsSize(bool visible, int width, int height)
{
  return visible && width >= 81 && height >= 81;
}

std::string CommentTextForBox(const std::string& stored)
{
  std::string shown;
  shown.reserve(stored.size());
  for (size_t i = 0; i < stored.size(); ++i) {
    // Only a carriage return before a line feed is dropped; a lone one stays.
    if (stored[i] == '\r' && i + 1 < stored.size() && stored[i + 1] == '\n') continue;
    shown += stored[i];
  }
  return shown;
}

std::string CommentTextFromBox(const std::string& shown)
{
  std::string stored;
  stored.reserve(shown.size() + 16);
  for (size_t i = 0; i < shown.size() && stored.size() < kMaxCommentLength; ++i) {
    // Skipping this half lets the line feed write the pair, so CR LF is not doubled.
    if (shown[i] == '\r' && i + 1 < shown.size() && shown[i + 1] == '\n') continue;
    if (shown[i] == '\n' || shown[i] == '\r') {
      // A line end is never cut in half.
      if (stored.size() + 2 > kMaxCommentLength) break;
      stored += "\r\n";
    } else {
      stored += shown[i];
    }
  }
  return stored;
}

}  // namespace quorra
