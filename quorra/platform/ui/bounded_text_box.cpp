/*
 * Holds a text box to what its file can store by undoing an edit after the fact. BoundTextBox
 * listens to the box's document: contentsChange notes where an edit began, then contentsChanged
 * tests the whole text with StoredTextRefusal and either remembers it as accepted or puts the last
 * accepted text back.
 */
#include "platform/ui/bounded_text_box.h"

#include <algorithm>
#include <memory>

#include <QApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolTip>

#include "platform/ansi_text.h"

namespace quorra {

size_t StoredTextSize(const QString& shown)
{
  // The text has one '\n' per line break and the file two bytes, so "ab\ncd" counts 5 + 1 = 6.
  return static_cast<size_t>(shown.size() + shown.count(QLatin1Char('\n')));
}

QString StoredTextRefusal(const QString& shown, size_t maxBytes)
{
  for (qsizetype i = 0; i < shown.size(); ++i) {
    // A surrogate pair is tested as one character, so the refusal shows it whole and not as a
    // broken half.
    const qsizetype width = shown.at(i).isHighSurrogate() && i + 1 < shown.size() ? 2 : 1;
    const QString character = shown.mid(i, width);
    // A character fits only if it survives the trip to 8-bit text and back unchanged.
    if (AnsiToQString(QStringToAnsi(character)) != character)
      return QString("The file cannot keep the character \"%1\"; it was not entered.").arg(character);
    i += width - 1;
  }
  if (StoredTextSize(shown) > maxBytes)
    return QString("The file keeps at most %1 characters (a line break counts as two); the text was not entered.")
        .arg(maxBytes);
  return {};
}

void BoundTextBox(QTextEdit* box, size_t maxBytes)
{
  struct State {
    QString accepted;  // the text last taken
    int editAt = 0;    // where the latest edit began
    bool restoring = false;
  };
  // Shared by both connections below, which outlive this call; it goes when they do.
  auto state = std::make_shared<State>();
  state->accepted = box->toPlainText();
  QTextDocument* document = box->document();
  QObject::connect(document, &QTextDocument::contentsChange, box,
                   [state](int position, int, int) { state->editAt = position; });
  QObject::connect(document, &QTextDocument::contentsChanged, box, [box, state, maxBytes] {
    // setPlainText below fires this signal again; the flag keeps that inner call from testing the
    // text anew.
    if (state->restoring) return;
    const QString text = box->toPlainText();
    const QString refusal = StoredTextRefusal(text, maxBytes);
    // What the program shows (its signals held) is the stored text itself and is taken as it is.
    if (refusal.isEmpty() || box->signalsBlocked()) {
      state->accepted = text;
      return;
    }
    // Read before setPlainText, whose own contentsChange overwrites editAt; the limit keeps the
    // cursor inside the shorter, restored text.
    const int at = std::min(state->editAt, static_cast<int>(state->accepted.size()));
    state->restoring = true;
    box->setPlainText(state->accepted);
    state->restoring = false;
    QTextCursor cursor = box->textCursor();
    cursor.setPosition(at);
    box->setTextCursor(cursor);
    QApplication::beep();
    QToolTip::showText(box->mapToGlobal(box->cursorRect().bottomLeft()), refusal, box);
  });
}

}  // namespace quorra
