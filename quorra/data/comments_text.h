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

// Whether the text was typed since it was last written to a data file or read from one: the
// Comments window's editing sets it, a write or a read of the text and a clear clear it; a text
// put back leaves it as it is.
bool CommentsTypedSinceFile();
void SetCommentsTypedSinceFile(bool typed);
// A comment typed since then that is not empty: what replacing the text loses.
bool CommentsUnsaved();

}  // namespace quorra
