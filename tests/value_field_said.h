#pragma once
// What the value-field table tests share: a number typed into a field and finished as leaving the
// field does, or typed key by key as the operator does, and the check of what the field then said
// about the number it held or refused.
#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QString>
#include <QWidget>

namespace quorra::test {

// Types `typed` into `field` and finishes it.
inline void TypeIntoField(QLineEdit* field, const char* typed)
{
  field->setText(QString::fromLatin1(typed));
  Q_EMIT field->editingFinished();
}

// Presses and releases `key` on `widget` as the keyboard does, `text` being what the key types.
inline void PressKey(QWidget* widget, int key, const QString& text = {},
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(widget, &release);
}

// Types `typed` key by key into `field`, each key's text as it comes (a printable character's key
// code is its capital), without finishing the field.
inline void TypeKeys(QLineEdit* field, const char* typed)
{
  for (const char* c = typed; *c; ++c)
    PressKey(field, std::toupper(static_cast<unsigned char>(*c)), QString(QLatin1Char(*c)));
}

// Selects what `field` shows with Ctrl+A, types `typed` over it key by key and finishes it with
// Enter, as the operator does.
inline void TypeKeysIntoField(QLineEdit* field, const char* typed)
{
  PressKey(field, Qt::Key_A, {}, Qt::ControlModifier);
  TypeKeys(field, typed);
  PressKey(field, Qt::Key_Return);
}

// Gives `field` of `window` the focus, as a click into it does, and types `typed` key by key over
// what it shows, without finishing it. False when the field does not take the focus.
inline bool TypeOverFocusedField(QWidget* window, QLineEdit* field, const char* typed)
{
  window->activateWindow();
  field->setFocus();
  QApplication::processEvents();
  if (!field->hasFocus()) return false;
  PressKey(field, Qt::Key_A, {}, Qt::ControlModifier);
  PressKey(field, Qt::Key_Backspace);
  TypeKeys(field, typed);
  return true;
}

// With `said`, `messages` holds that one message followed by ": the field keeps <kept><unit>." (`kept`
// as the field shows it, blanks aside, in the field's `unit`) or, for a value that changed, by ":
// <set><kept><unit>.", what was set; without `said`, nothing was said.
inline void ExpectFieldSaid(const std::vector<std::string>& messages, const char* said, const QString& kept,
                            const char* set = nullptr, const char* unit = "")
{
  if (said) {
    const std::string shown = kept.trimmed().toStdString();
    const std::string tail = set ? set + shown + unit : "the field keeps " + shown + unit;
    EXPECT_EQ(messages, std::vector<std::string>{std::string(said) + ": " + tail + "."});
  } else {
    EXPECT_TRUE(messages.empty()) << messages.front();
  }
}

}  // namespace quorra::test
