#include "platform/ui/value_field.h"

#include <string>

#include "platform/ansi_text.h"
#include "platform/cformat.h"
#include "platform/message_boxes.h"
#include "platform/number_text.h"

namespace quorra {

std::optional<float> TakeFieldNumber(QLineEdit* field, const std::function<void()>& showKept)
{
    if (!field)
        return std::nullopt;
    const std::string typed = QStringToAnsi(field->text());
    if (const std::optional<float> value = ReadFieldNumber(typed.c_str()))
        return value;
    // Unmarked first: a window that leaves a field the operator is editing alone shows it again.
    field->setModified(false);
    if (showKept)
        showKept();
    RefuseFieldText(typed, QStringToAnsi(field->text().trimmed()));
    return std::nullopt;
}

std::optional<float> TakeEditedFieldNumber(QLineEdit* field, const QString& shown)
{
    if (!field || field->text() == shown)
        return std::nullopt;
    return TakeFieldNumber(field, [field, shown] { field->setText(shown); });
}

void RefuseFieldText(const std::string& typed, const std::string& kept)
{
    ShowWarning(nullptr, FormatC("\"%s\" is not a number: the field keeps %s.", typed.c_str(), kept.c_str()).c_str());
}

}  // namespace quorra
