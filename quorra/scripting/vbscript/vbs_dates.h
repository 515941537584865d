#pragma once
// VBScript's dates: a day count from 30 December 1899 with the time of day as its fraction (a
// date before that day counts its days down but its time up, as the format does). Texts are read
// and shown in the C locale's English forms ("1/2/2026 3:04:05 PM").
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace quorra::vbs {

struct DateParts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0;
  int weekday = 7;        // 1 Sunday .. 7 Saturday
  int64_t dayNumber = 0;  // whole days from 30 December 1899
};

// The parts of a date value, to the nearest second.
DateParts SplitDate(double serial);
// The date value of a calendar day and time; months and days outside their range carry over
// (month 13 is January of the next year, day 0 the last of the month before). False outside the
// years 100 to 9999.
bool MakeDate(int64_t year, int64_t month, int64_t day, double secondsOfDay, double& serial);
// Dates as a continuous count of days (the stored form runs its time backwards before 1900) and back.
double LinearFromSerial(double serial);
double SerialFromLinear(double linear);
// Now in local time.
double DateFromTimeT(std::time_t t);
double NowSerial();

// "M/d/yyyy", "h:mm:ss AM" or both, as CStr shows a date (`format` 0), or FormatDateTime's
// vbLongDate (1), vbShortDate (2), vbLongTime (3) and vbShortTime (4).
std::string FormatDate(double serial, int format = 0);
// Reads a date and/or time ("1/2/2026", "2026-01-02", "January 2, 2026", "3:04 PM", ...).
bool ParseDate(std::string_view text, double& serial);

std::string MonthNameOf(int month, bool abbreviate);
std::string WeekdayNameOf(int weekday, bool abbreviate);  // 1 Sunday .. 7 Saturday

}  // namespace quorra::vbs
