#pragma once
// What the value-field table tests share: a number typed into a field and finished as leaving the
// field does, and the check of what the field then said about the number it held or refused.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QString>

namespace quorra::test {

// Types `typed` into `field` and finishes it.
inline void TypeIntoField(QLineEdit* field, const char* typed)
{
  field->setText(QString::fromLatin1(typed));
  Q_EMIT field->editingFinished();
}

// With `said`, `messages` holds that one message followed by ": the field keeps <kept>." (`kept`
// as the field shows it, blanks aside); without it, nothing was said.
inline void ExpectFieldSaid(const std::vector<std::string>& messages, const char* said, const QString& kept)
{
  if (said) {
    EXPECT_EQ(messages,
              std::vector<std::string>{std::string(said) + ": the field keeps " + kept.trimmed().toStdString() + "."});
  } else {
    EXPECT_TRUE(messages.empty()) << messages.front();
  }
}

}  // namespace quorra::test
