#include "data/comments_text.h"

namespace quorra {

namespace {
std::string g_commentsText;
}  // namespace

const std::string& CommentsText() { return g_commentsText; }

void SetCommentsText(const std::string& text) { g_commentsText = text.substr(0, kMaxCommentLength); }

void ClearComments() { g_commentsText.clear(); }

}  // namespace quorra
