#include "scripting/vbscript/vbs_dates.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace quorra::vbs {
namespace dates_detail {

// Days from 1 January 1970 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}
void CivilFromDays(int64_t z, int& year, int& month, int& day)
{
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = int(doy - (153 * mp + 2) / 5 + 1);
  month = int(mp < 10 ? mp + 3 : mp - 9);
  year = int(yoe + era * 400 + (month <= 2));
}
const int64_t kEpoch = DaysFromCivil(1899, 12, 30);

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

}  // namespace dates_detail

using namespace dates_detail;

double LinearFromSerial(double serial)
{
  if (serial >= 0) return serial;
  const double days = std::trunc(serial);
  return days + std::fabs(serial - days);
}

double SerialFromLinear(double linear)
{
  const double days = std::floor(linear);
  const double frac = linear - days;
  return days >= 0 ? days + frac : days - frac;
}

DateParts SplitDate(double serial)
{
  // Dates are made within the years 100 to 9999; anything else reads as the first day.
  double linear = LinearFromSerial(serial);
  if (!(std::fabs(linear) < 3e6)) linear = 0;
  double days = std::floor(linear);
  int64_t seconds = std::llround((linear - days) * 86400.0);
  if (seconds >= 86400) {
    seconds -= 86400;
    days += 1;
  }
  DateParts p;
  p.dayNumber = int64_t(days);
  CivilFromDays(kEpoch + p.dayNumber, p.year, p.month, p.day);
  p.hour = int(seconds / 3600);
  p.minute = int(seconds / 60 % 60);
  p.second = int(seconds % 60);
  // 30 December 1899 was a Saturday.
  p.weekday = int(((p.dayNumber + 6) % 7 + 7) % 7) + 1;
  return p;
}

bool MakeDate(int64_t year, int64_t month, int64_t day, double secondsOfDay, double& serial)
{
  if (std::llabs(year) > 100000 || std::llabs(month) > 1200000 || std::llabs(day) > 4000000) return false;
  year += (month - 1 >= 0 ? (month - 1) / 12 : (month - 12) / 12);
  month = ((month - 1) % 12 + 12) % 12 + 1;
  const double linear = double(DaysFromCivil(year, month, 1) - kEpoch + day - 1) + secondsOfDay / 86400.0;
  const DateParts p = SplitDate(SerialFromLinear(linear));
  if (p.year < 100 || p.year > 9999) return false;
  serial = SerialFromLinear(linear);
  return true;
}

double DateFromTimeT(std::time_t t)
{
  std::tm local{};
  localtime_r(&t, &local);
  double serial = 0;
  MakeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
           local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec, serial);
  return serial;
}

double NowSerial()
{
  return DateFromTimeT(std::time(nullptr));
}

// Name number `i` (from 1) of `names`, or its first three letters.
std::string NameOf(const char* const* names, int count, int i, bool abbreviate)
{
  if (i < 1 || i > count) return {};
  const std::string name = names[i - 1];
  return abbreviate ? name.substr(0, 3) : name;
}

std::string MonthNameOf(int month, bool abbreviate)
{
  return NameOf(kMonths, 12, month, abbreviate);
}
std::string WeekdayNameOf(int weekday, bool abbreviate)
{
  return NameOf(kDays, 7, weekday, abbreviate);
}

std::string FormatDate(double serial, int format)
{
  const DateParts p = SplitDate(serial);
  char date[64], time[32];
  std::snprintf(date, sizeof date, "%d/%d/%d", p.month, p.day, p.year);
  const int hour12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
  std::snprintf(time, sizeof time, "%d:%02d:%02d %s", hour12, p.minute, p.second, p.hour < 12 ? "AM" : "PM");
  switch (format) {
    case 1: {
      char longDate[96];
      std::snprintf(longDate, sizeof longDate, "%s, %s %d, %d", kDays[p.weekday - 1], kMonths[p.month - 1], p.day,
                    p.year);
      return longDate;
    }
    case 2:
      return date;
    case 3:
      return time;
    case 4: {
      char shortTime[16];
      std::snprintf(shortTime, sizeof shortTime, "%02d:%02d", p.hour, p.minute);
      return shortTime;
    }
    default:
      break;
  }
  const bool hasTime = p.hour || p.minute || p.second;
  if (p.dayNumber == 0) return time;
  if (!hasTime) return date;
  return std::string(date) + " " + time;
}

bool ParseDate(std::string_view text, double& serial)
{
  struct Number {
    int64_t value;
    size_t digits;
  };
  std::vector<Number> dateNumbers;
  int month = 0;
  int hour = -1, minute = 0, second = 0;
  int ampm = 0;  // 1 AM, 2 PM
  size_t i = 0;
  const size_t n = text.size();
  auto readNumber = [&](Number& out) {
    out = {0, 0};
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i])) && out.digits < 9) {
      out.value = out.value * 10 + (text[i] - '0');
      ++out.digits;
      ++i;
    }
    return out.digits > 0 && !(i < n && std::isdigit(static_cast<unsigned char>(text[i])));
  };
  while (i < n) {
    const char c = text[i];
    if (c == ' ' || c == ',' || c == '/' || c == '-' || c == '.' || c == '\t') {
      ++i;
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      Number number;
      if (!readNumber(number)) return false;
      if (i < n && text[i] == ':') {
        if (hour >= 0) return false;
        hour = int(number.value);
        ++i;
        Number m;
        if (!readNumber(m)) return false;
        minute = int(m.value);
        if (i < n && text[i] == ':') {
          ++i;
          Number s;
          if (!readNumber(s)) return false;
          second = int(s.value);
        }
        continue;
      }
      // "3 PM": an hour without minutes.
      size_t j = i;
      while (j < n && text[j] == ' ') ++j;
      if (hour < 0 && j + 1 < n &&
          (std::toupper(static_cast<unsigned char>(text[j])) == 'A' ||
           std::toupper(static_cast<unsigned char>(text[j])) == 'P') &&
          std::toupper(static_cast<unsigned char>(text[j + 1])) == 'M' &&
          (j + 2 >= n || !std::isalpha(static_cast<unsigned char>(text[j + 2])))) {
        hour = int(number.value);
        continue;
      }
      dateNumbers.push_back(number);
      continue;
    }
    if (std::isalpha(static_cast<unsigned char>(c))) {
      size_t j = i;
      while (j < n && std::isalpha(static_cast<unsigned char>(text[j]))) ++j;
      const std::string word(text.substr(i, j - i));
      i = j;
      auto same = [&](const char* a, size_t len) {
        if (word.size() < len) return false;
        for (size_t k = 0; k < word.size(); ++k) {
          if (!a[k] ||
              std::tolower(static_cast<unsigned char>(word[k])) != std::tolower(static_cast<unsigned char>(a[k])))
            return false;
        }
        return true;
      };
      if (same("AM", 2) && word.size() == 2) {
        ampm = 1;
        continue;
      }
      if (same("PM", 2) && word.size() == 2) {
        ampm = 2;
        continue;
      }
      bool known = false;
      for (int m = 0; m < 12 && !known; ++m) {
        if (same(kMonths[m], 3)) {
          if (month) return false;
          month = m + 1;
          known = true;
        }
      }
      for (int d = 0; d < 7 && !known; ++d) known = same(kDays[d], 3);  // a weekday's name is allowed
      if (!known) return false;
      continue;
    }
    return false;
  }
  if (hour < 0 && dateNumbers.empty() && !month) return false;
  if (ampm) {
    if (hour < 0 || hour < 1 || hour > 12) return false;
    hour = hour % 12 + (ampm == 2 ? 12 : 0);
  }
  if (hour < 0) hour = 0;
  if (hour > 23 || minute > 59 || second > 59) return false;
  const double seconds = hour * 3600.0 + minute * 60.0 + second;

  int64_t y = 0, m = 0, d = 0;
  auto fullYear = [](const Number& v) {
    if (v.digits <= 2) return v.value < 30 ? 2000 + v.value : 1900 + v.value;
    return v.value;
  };
  int currentYear = 0;
  {
    const DateParts now = SplitDate(NowSerial());
    currentYear = now.year;
  }
  if (month) {
    m = month;
    if (dateNumbers.size() == 1) {
      if (dateNumbers[0].digits > 2 || dateNumbers[0].value > 31) {
        y = fullYear(dateNumbers[0]);
        d = 1;
      } else {
        d = dateNumbers[0].value;
        y = currentYear;
      }
    } else if (dateNumbers.size() == 2) {
      const bool yearFirst = dateNumbers[0].digits > 2;
      d = dateNumbers[yearFirst ? 1 : 0].value;
      y = fullYear(dateNumbers[yearFirst ? 0 : 1]);
    } else {
      return false;
    }
  } else if (dateNumbers.size() == 3) {
    if (dateNumbers[0].digits > 2 || dateNumbers[0].value > 31) {
      y = fullYear(dateNumbers[0]);
      m = dateNumbers[1].value;
      d = dateNumbers[2].value;
    } else {
      m = dateNumbers[0].value;
      d = dateNumbers[1].value;
      y = fullYear(dateNumbers[2]);
    }
  } else if (dateNumbers.size() == 2) {
    m = dateNumbers[0].value;
    if (dateNumbers[1].digits > 2 || dateNumbers[1].value > 31) {
      y = fullYear(dateNumbers[1]);
      d = 1;
    } else {
      d = dateNumbers[1].value;
      y = currentYear;
    }
  } else if (dateNumbers.empty()) {
    serial = seconds / 86400.0;
    return true;
  } else {
    return false;
  }
  // A day that cannot be a month is read the other way round ("13/1/2026" is 13 January).
  if (m > 12 && d <= 12) std::swap(m, d);
  if (m < 1 || m > 12 || d < 1) return false;
  const int64_t nextMonth = DaysFromCivil(m == 12 ? y + 1 : y, m == 12 ? 1 : m + 1, 1);
  if (d > nextMonth - DaysFromCivil(y, m, 1)) return false;
  if (y < 100 || y > 9999) return false;
  return MakeDate(y, m, d, seconds, serial);
}

}  // namespace quorra::vbs
