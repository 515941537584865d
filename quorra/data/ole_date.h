#pragma once
// OLE dates as the data files and the scripts count them: days since 30 December 1899 on the local
// wall clock, the time of day as the fraction.
#include <ctime>

namespace quorra {

// The local wall-clock date and time of a moment.
double LocalOleDate(std::time_t moment);

// The calendar parts of an OLE date, the time rounded to the second.
struct OleDateParts {
  int year, month, day, hour, minute, second;
};
OleDateParts SplitOleDate(double oleDate);

}  // namespace quorra
