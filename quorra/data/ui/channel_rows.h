#pragma once
// The rows of the outputs and inputs pages: caption, offset, gain and range boxes per channel.
#include <map>

#include <QGridLayout>
#include <QLineEdit>

#include "data/setup_pages.h"

namespace quorra {

// Adds one row per channel from `firstRow` on and records every value box by its id.
void AddChannelRows(QWidget* page, QGridLayout* layout, int firstRow, const ChannelRow* rows, int count,
                    std::map<int, QLineEdit*>& boxes);

}  // namespace quorra
