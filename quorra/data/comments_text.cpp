#include "data/comments_text.h"

#include "data/services.h"

namespace quorra {

namespace {
std::string g_commentsText;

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
  NotifyChanged();
}

}  // namespace quorra
