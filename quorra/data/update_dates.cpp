/*
 * Holds the two update-check dates, both zero until they are set.
 */
#include "data/update_dates.h"

namespace quorra {

double g_updateDates[2] = {0.0, 0.0};

}  // namespace quorra
