/*
 * Keeps the comment text and its typed mark, and reports each set or clear of the text through
 * data().
 */
#include "data/comments_text.h"

#include "data/services.h"

namespace quorra {

namespace {
std::string g_commentsText;
bool g_commentsTyped = false;

void NotifyChanged()
{
  data().CommentsChanged();
}
}  // namespace

const std::string& CommentsText()
{
  return g_commentsText;
}

void SetCommentsText(const std::string& text)
{
  g_commentsText = text.substr(0, kMaxCommentLength);
  NotifyChanged();
}

void ClearComments()
{
  g_commentsText.clear();
  // Both values are reset before the notification, so a listener that reads them back sees the
  // finished state.
  g_commentsTyped = false;
  NotifyChanged();
}

bool CommentsTypedSinceFile()
{
  return g_commentsTyped;
}

void SetCommentsTypedSinceFile(bool typed)
{
  g_commentsTyped = typed;
}

bool CommentsUnsaved()
{
  return g_commentsTyped && !g_commentsText.empty();
}

}  // namespace quorra
