#include "data/comments_text.h"

namespace quorra {

namespace {
std::string g_commentsText;
std::function<void()> g_commentsChanged;

void NotifyChanged()
{
  if (g_commentsChanged) g_commentsChanged();
}
}  // namespace

const std::string& CommentsText() { return g_commentsText; }

void SetCommentsText(const std::string& text) {
  g_commentsText = text.substr(0, kMaxCommentLength);
  NotifyChanged();
}

void ClearComments() {
  g_commentsText.clear();
  NotifyChanged();
}

void SetCommentsChangedListener(std::function<void()> listener) { g_commentsChanged = std::move(listener); }

}  // namespace quorra
