#include "platform/ui/value_field.h"

#include <cfloat>
#include <cmath>
#include <functional>
#include <string>

#include <QEvent>
#include <QKeyEvent>
#include <QMargins>
#include <QObject>
#include <QSize>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVariant>
#include <QWidget>

#include "platform/ansi_text.h"
#include "platform/cformat.h"
#include "platform/message_boxes.h"
#include "platform/number_text.h"

namespace quorra {

namespace {

// Takes the Enter that finished a refused field on its way up to the field's window, where a
// dialog's default button would take it as OK and close the window over the refusal. It goes with
// that one key press: once the event loop runs again it is gone.
class RefusedEnterStop : public QObject {
 public:
  explicit RefusedEnterStop(QWidget* window) : QObject(window)
  {
    window->installEventFilter(this);
    deleteLater();
  }
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    watched->removeEventFilter(this);
    return true;
  }
};

// How the message names what the field shows after it: "keeps 2.5" for a value (followed by its
// `unit`), "shows \"invalid\"" for a text of the field's own that is no number.
std::string KeptWords(const std::string& kept, const std::string& unit = {})
{
  if (ReadFieldNumber(kept.c_str())) return "keeps " + kept + unit;
  return FormatC("shows \"%s\"", kept.c_str());
}

// `keptWords` as KeptWords gives them.
std::string NotANumberMessage(const std::string& typed, const std::string& keptWords)
{
  return FormatC("\"%s\" is not a number: the field %s.", typed.c_str(), keptWords.c_str());
}

std::string LimitedMessage(const std::string& typed, const std::string& reason, const std::string& tail)
{
  return FormatC("\"%s\" is limited (%s): %s.", typed.c_str(), reason.c_str(), tail.c_str());
}

std::string RefusedMessage(const std::string& typed, const char* reason, const std::string& keptWords)
{
  return FormatC("\"%s\" is refused (%s): the field %s.", typed.c_str(), reason, keptWords.c_str());
}

// What a field shows after a message about it, trimmed: a number whose text runs to digits no
// float carries is shown, and named, readably.
QString ShownReadably(QLineEdit* field)
{
  const QString shown = field->text().trimmed();
  const std::string readable = ReadableNumberText(QStringToAnsi(shown));
  if (readable == QStringToAnsi(shown)) return shown;
  field->setText(AnsiToQString(readable));
  return field->text();
}

const char* const kUnitProperty = "quorraValueUnit";

// Puts the kept value back into `field` and shows `message(typed, keptWords)`, unless the field
// then shows what was typed: its own text for the kept value is no refusal. The kept value is said
// in the field's unit.
void RefuseField(QLineEdit* field, const std::function<void()>& showKept,
                 const std::function<std::string(const std::string&, const std::string&)>& message)
{
  const QString typedText = field->text();
  // A field refused while it keeps the focus was finished by Enter, not by leaving it.
  const bool byEnter = field->hasFocus();
  // Unmarked first: a window that leaves a field the operator is editing alone shows it again.
  field->setModified(false);
  if (showKept) showKept();
  const QString kept = ShownReadably(field);
  if (showKept && kept.compare(typedText.trimmed(), Qt::CaseInsensitive) == 0) return;
  ShowWarning(nullptr, message(QStringToAnsi(typedText), KeptWords(QStringToAnsi(kept), FieldUnit(field))).c_str());
  if (byEnter && field->window()) new RefusedEnterStop(field->window());
}

// A number beyond a float's range, which ReadFieldNumber gives as the largest float of its sign,
// is refused: no value takes it for the largest float.
bool RefuseBeyondFloat(QLineEdit* field, float value, const std::function<void()>& showKept)
{
  if (std::fabs(value) != FLT_MAX) return false;
  const std::string reason = FormatC("a number is within %s to %s", MessageNumberText(double(-FLT_MAX)).c_str(),
                                     MessageNumberText(double(FLT_MAX)).c_str());
  RefuseFieldNumber(field, reason.c_str(), showKept);
  return true;
}

}  // namespace

std::optional<float> TakeFieldNumber(QLineEdit* field, const std::function<void()>& showKept)
{
  if (!field) return std::nullopt;
  const std::string typed = QStringToAnsi(field->text());
  const std::optional<float> value = ReadFieldNumber(typed.c_str());
  if (!value) {
    RefuseField(field, showKept, NotANumberMessage);
    return std::nullopt;
  }
  if (RefuseBeyondFloat(field, *value, showKept)) return std::nullopt;
  return value;
}

void RefuseFieldNumber(QLineEdit* field, const char* reason, const std::function<void()>& showKept)
{
  if (!field) return;
  RefuseField(field, showKept, [reason](const std::string& text, const std::string& keptWords) {
    return RefusedMessage(text, reason, keptWords);
  });
}

void SayFieldLimited(QLineEdit* field, const QString& typed, const std::string& reason, const std::string& setWords,
                     const char* keptUnit)
{
  if (!field) return;
  const QString kept = ShownReadably(field);
  if (kept.compare(typed.trimmed(), Qt::CaseInsensitive) == 0) return;
  const bool byEnter = field->hasFocus();
  const std::string unit = keptUnit && *keptUnit ? std::string(keptUnit) : FieldUnit(field);
  const std::string tail = setWords.empty() ? "the field " + KeptWords(QStringToAnsi(kept), unit) : setWords;
  ShowWarning(nullptr, LimitedMessage(QStringToAnsi(typed), reason, tail).c_str());
  if (byEnter && field->window()) new RefusedEnterStop(field->window());
}

std::string SetWords(bool changed, const std::string& what, const QString& shown, const char* unit, bool signedValue)
{
  if (!changed) return {};
  std::string text = ReadableNumberText(QStringToAnsi(shown.trimmed()));
  if (signedValue && !text.empty() && text[0] != '-' && text[0] != '+' &&
      ReadFieldNumber(text.c_str()).value_or(0) != 0)
    text.insert(0, "+");
  std::string subject = what;
  for (const char* article : {"a ", "an "})
    if (subject.rfind(article, 0) == 0) subject = "the " + subject.substr(std::string(article).size());
  return FormatC("%s is set to %s%s", subject.c_str(), text.c_str(), unit);
}

void SayFieldBounded(QLineEdit* field, const QString& typed, float value, float low, float high,
                     const std::string& what, const char* unit, bool changed, bool signedValue)
{
  if (!field || !(value < low || value > high)) return;
  const std::string setWords = SetWords(changed, what, field->text(), unit, signedValue);
  if (value < low)
    SayFieldLimited(field, typed, FormatC("%s is at least %s%s", what.c_str(), MessageNumberText(low).c_str(), unit),
                    setWords, unit);
  else
    SayFieldLimited(field, typed, FormatC("%s is at most %s%s", what.c_str(), MessageNumberText(high).c_str(), unit),
                    setWords, unit);
}

void SayFieldBounded(QLineEdit* field, const QString& typed, float value, float low, float high,
                     const std::string& what, const char* unit)
{
  SayFieldBounded(field, typed, value, low, high, what, unit, false);
}

std::optional<float> TakeEditedFieldNumber(QLineEdit* field, const QString& shown)
{
  if (!field || field->text() == shown) return std::nullopt;
  return TakeFieldNumber(field, [field, shown] { field->setText(shown); });
}

std::string CaptionUnit(const QString& caption)
{
  const QString text = caption.trimmed();
  const qsizetype open = text.lastIndexOf(QLatin1Char('['));
  if (!text.endsWith(QLatin1Char(']')) || open < 0) return {};
  const QString unit = text.mid(open + 1, text.size() - open - 2).trimmed();
  return unit.isEmpty() ? std::string() : " " + QStringToAnsi(unit);
}

void SetFieldUnit(QLineEdit* field, const std::string& unit)
{
  if (field) field->setProperty(kUnitProperty, QString::fromLatin1(unit.c_str()));
}

std::string FieldUnit(const QLineEdit* field)
{
  if (!field) return {};
  const QVariant unit = field->property(kUnitProperty);
  if (unit.isValid()) return unit.toString().toLatin1().toStdString();
  return CaptionUnit(field->accessibleName());
}

std::string CaptionName(const QString& caption)
{
  QString text = caption.trimmed();
  if (!CaptionUnit(text).empty()) text.truncate(text.lastIndexOf(QLatin1Char('[')));
  text = text.trimmed();
  return text.isEmpty() ? std::string("this value") : QStringToAnsi(text);
}

void FitFieldWidth(QLineEdit* field, const QString& widest)
{
  if (!field) return;
  // As a line edit sizes itself: the text, a 2-pixel margin each side and the caret, the text and
  // contents margins, then the frame the style draws around it.
  const QMargins text = field->textMargins(), contents = field->contentsMargins();
  const int inner = field->fontMetrics().horizontalAdvance(widest) + 2 * 2 + 1 + text.left() + text.right() +
                    contents.left() + contents.right();
  QStyleOptionFrame option;
  option.initFrom(field);
  option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  const QSize size =
      field->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, field->sizeHint().height()), field);
  field->setFixedWidth(size.width());
}

void RefuseFieldText(const std::string& typed, const std::string& kept)
{
  ShowWarning(nullptr, NotANumberMessage(typed, KeptWords(kept)).c_str());
}

void SayTextLimited(const std::string& typed, const std::string& reason, const std::string& setWords)
{
  ShowWarning(nullptr, LimitedMessage(typed, reason, setWords).c_str());
}

bool RefuseBeyondFloatRange(QLineEdit* field, float value, const QString& keptText)
{
  return RefuseBeyondFloat(field, value, [field, keptText] { field->setText(keptText); });
}

}  // namespace quorra
