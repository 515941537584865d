#include "data/ole_date.h"

#include <cmath>

#include <QDate>

namespace quorra {

double LocalOleDate(std::time_t moment)
{
  std::tm local{};
  localtime_r(&moment, &local);
  return 25569.0 + static_cast<double>(moment + local.tm_gmtoff) / 86400.0;
}

OleDateParts SplitOleDate(double oleDate)
{
  if (!std::isfinite(oleDate)) oleDate = 0.0;
  // Whole days count from 30 December 1899; the fraction is the time of day, also before that
  // day, rounded to the second as the system's date conversion does.
  const double days = std::trunc(oleDate);
  long long seconds = std::llround(std::fabs(oleDate - days) * 86400.0);
  long long dayNumber = static_cast<long long>(days);
  if (seconds >= 86400) {
    seconds -= 86400;
    dayNumber += oleDate < 0 ? -1 : 1;
  }
  const QDate date = QDate(1899, 12, 30).addDays(dayNumber);
  return {date.year(),
          date.month(),
          date.day(),
          static_cast<int>(seconds / 3600),
          static_cast<int>(seconds / 60 % 60),
          static_cast<int>(seconds % 60)};
}

}  // namespace quorra
