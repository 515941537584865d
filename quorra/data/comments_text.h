#pragma once
// The comment text saved with image data files, as the Comments window holds it (lines separated
// by carriage return and line feed). The window shows and edits this text; every change of the
// text (a load, a clear or an edit) tells it through data().CommentsChanged().
#include <string>

namespace quorra {

inline constexpr size_t kMaxCommentLength = 999;

const std::string& CommentsText();
// Takes at most kMaxCommentLength characters.
void SetCommentsText(const std::string& text);
void ClearComments();

}  // namespace quorra
