#pragma once
// A free-text box whose text a file keeps as 8-bit text (code page 1252) of a fixed size, each
// line ending in carriage return and line feed. The box takes no more than the file keeps: an
// edit (typing, pasting, a drop) that would pass the size or bring a character the file cannot
// hold is taken back at once and the box says why beside the cursor, so that nothing is cut or
// replaced unseen when the file is written. Text the program itself puts into the box is taken as
// it is.
#include <cstddef>

#include <QString>

class QTextEdit;

namespace quorra {

// Bytes the box's text takes in the file; a line break counts as two.
size_t StoredTextSize(const QString& shown);
// Why the file cannot keep the text as shown, or an empty text when it can.
QString StoredTextRefusal(const QString& shown, size_t maxBytes);

// Keeps the box within maxBytes from now on; its present text is taken as it is.
void BoundTextBox(QTextEdit* box, size_t maxBytes);

}  // namespace quorra
