#pragma once
// How every value field of the program takes what the operator typed. Text that is not one number
// (blanks around it allowed) is refused the same way in every field: the field shows the value it
// keeps again and a message says so; nothing is taken as 0 or as the field's least value. A number
// is handed to the field's handler, which limits it and then shows the value it stored, so that a
// limited number is seen at once. A number a field does not take at all is refused alike, with the
// reason. A field also takes back the text it shows itself for the value it keeps ("OFF", ">>>>"):
// that text changes nothing and is not refused.
#include <functional>
#include <optional>
#include <string>

#include <QLineEdit>
#include <QString>

namespace quorra {

// The number in `field`, or nothing after the refusal: `showKept` puts the kept value back into the
// field, then the message "\"<text>\" is not a number: the field keeps <kept text>." is shown. A
// text refused on Enter keeps the field's window open: that Enter does not reach its default button.
// Text that is no number but the one `showKept` shows (blanks and case aside) is the field's own:
// nothing, without a message. A number no float holds (digits beyond 3.40282e+38 either side) is
// refused alike, "\"<text>\" is refused (a number is within -3.40282e+38 to 3.40282e+38): the field
// keeps <kept text>.", before any field's own rule sees it: no value is stored as the largest float.
std::optional<float> TakeFieldNumber(QLineEdit* field, const std::function<void()>& showKept);

// The number the operator typed into a field that showed `shown`, the stored value's text: nothing
// when the field was only passed through (it still shows `shown`, whose rounded text is not taken)
// or when its text was refused (the field then shows `shown` again).
std::optional<float> TakeEditedFieldNumber(QLineEdit* field, const QString& shown);

// Each message names a kept text that is no number (the field's own "invalid", "OFF") as the
// text the field shows: "... the field shows \"invalid\"." in place of "the field keeps <kept text>.".
// A kept or set number whose text runs to digits no float carries is shown in the field, and
// named, readably (ReadableNumberText: "3e+38", not its 39 digits).

// A number the field does not take: `showKept` puts the kept value back into the field, then the
// message "\"<text>\" is refused (<reason>): the field keeps <kept text>." is shown; the Enter that
// finished the field stays in the field's window as for text that is no number.
void RefuseFieldNumber(QLineEdit* field, const char* reason, const std::function<void()>& showKept);

// A number the field's handler took but limited to what the value can be: the handler has stored
// and shown the value it keeps; the message "\"<typed>\" is limited (<reason>): the field keeps
// <kept text>." says so, `typed` being the field's text before the handler ran. Nothing is said
// when the field shows what was typed. The Enter that finished the field stays in its window.
// With `setWords` (the value was changed to the one kept, and goes on to the instrument) the
// message ends in them instead: "... is limited (<reason>): <setWords>.", saying what was set.
// `keptUnit` follows a kept number, the unit the field's value is in (" nA").
void SayFieldLimited(QLineEdit* field, const QString& typed, const std::string& reason,
                     const std::string& setWords = {}, const char* keptUnit = "");

// What a limited value was set to, the words that end its message when the value changed: "the
// tilt is set to 45 degrees" for `what` "a tilt" ("a" or "an" becomes "the"), `shown` being the
// field's text for the value set and `unit` following it; a signed value above 0 shows its "+".
// Nothing when the value did not change: the message then says that the field keeps it.
std::string SetWords(bool changed, const std::string& what, const QString& shown, const char* unit,
                     bool signedValue = false);

// The same message for a field whose value is held within `low` .. `high`: a `value` (typed as
// `typed`) beyond them has been limited to the nearer end, and the reason reads "<what> is at least
// <low><unit>" or "<what> is at most <high><unit>". Nothing is said for a value within them. When
// the stored value `changed`, the message ends in what was set (SetWords with the field's text);
// else in "the field keeps <kept text><unit>".
void SayFieldBounded(QLineEdit* field, const QString& typed, float value, float low, float high,
                     const std::string& what, const char* unit = "");
void SayFieldBounded(QLineEdit* field, const QString& typed, float value, float low, float high,
                     const std::string& what, const char* unit, bool changed, bool signedValue = false);

// The unit a field's caption names in its closing brackets, to follow the field's value in a
// message: " A/V" for "X first order [A/V]", " V" for "Range +/-[V]"; nothing for a caption
// without one.
std::string CaptionUnit(const QString& caption);

// The unit `field`'s value is in (" nm"), which follows the kept value in every message about the
// field: a refusal, a limit. A window gives it where the field shows a unit beside it, and gives it
// again when that unit changes; a field given none takes the one its accessible name names in
// brackets (CaptionUnit), or none.
void SetFieldUnit(QLineEdit* field, const std::string& unit);
std::string FieldUnit(const QLineEdit* field);

// What a message calls the value of a field with `caption`: the caption without the unit in its
// closing brackets ("X first order" for "X first order [A/V]"); "this value" for a field without
// a caption.
std::string CaptionName(const QString& caption);

// Makes `field` as wide as it needs to show `widest`, the text of its widest value, whole: no digit
// of a value it keeps is scrolled out of view.
void FitFieldWidth(QLineEdit* field, const QString& widest);

// The same message for a value asked for elsewhere than in a field (an input request): `typed` was
// refused and `kept` is the value's text as it is shown again.
void RefuseFieldText(const std::string& typed, const std::string& kept);

// A value asked for in an input request that was limited: "\"<typed>\" is limited (<reason>):
// <setWords>.", `setWords` saying what was set.
void SayTextLimited(const std::string& typed, const std::string& reason, const std::string& setWords);

// The same refusal for a field whose text is read by a rule of its own (ReadFieldNumber, not
// TakeFieldNumber): a number beyond a float's range, which ReadFieldNumber gives as the largest
// float of its sign, is refused ("a number is within -3.40282e+38 to 3.40282e+38") and the field
// shows `keptText`, the value it keeps, again. True when refused.
bool RefuseBeyondFloatRange(QLineEdit* field, float value, const QString& keptText);

}  // namespace quorra
