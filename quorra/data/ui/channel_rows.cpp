/*
 * Lays out a heading row and one captioned line of number boxes per channel in a grid the caller
 * supplies, and enters each box in the caller's map under its control id.
 */
#include "data/ui/channel_rows.h"

#include <QLabel>

namespace quorra {

void AddChannelRows(QWidget* page, QGridLayout* layout, int firstRow, const ChannelRow* rows, int count,
                    std::map<int, QLineEdit*>& boxes)
{
  const QString headings[3] = {QStringLiteral("Offset [V]"), QStringLiteral("Gain"), QStringLiteral("Range +/-[V]")};
  for (int column = 0; column < 3; ++column)
    layout->addWidget(new QLabel(headings[column], page), firstRow, column + 1);
  for (int i = 0; i < count; ++i) {
    // The headings take firstRow itself, so with firstRow 2 the channel at index 0 lands in row 3.
    const int row = firstRow + 1 + i;
    layout->addWidget(new QLabel(QString::fromLatin1(rows[i].caption), page), row, 0);
    const int ids[3] = {rows[i].offsetBox, rows[i].gainBox, rows[i].rangeBox};
    for (int column = 0; column < 3; ++column) {
      // A negative id means the channel has no such box, so the map gets no entry for it.
      if (ids[column] < 0) {
        // Channels without a range box have the fixed range of +/-10 V.
        if (column == 2) layout->addWidget(new QLabel(QStringLiteral("10.0"), page), row, 3);
        continue;
      }
      auto* box = new QLineEdit(page);
      box->setObjectName(QString::number(ids[column]));
      // Named by its row and column, as the grid shows it.
      box->setAccessibleName(QString::fromLatin1(rows[i].caption) + QStringLiteral(" ") + headings[column]);
      boxes[ids[column]] = box;
      layout->addWidget(box, row, column + 1);
    }
  }
}

}  // namespace quorra
