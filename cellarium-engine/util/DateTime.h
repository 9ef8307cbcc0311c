// Date serials of both date systems, absolute day numbers and calendar dates.
//
// Day number: days of the proleptic Gregorian calendar, 1 January of year 1 being day 1.
// 1900 system: serial 1 is 1 January 1900 and serial 60 is the 29 February 1900 that the system
// counts although that year has none (it reads as 28 February). 1904 system: serial 0 is
// 1 January 1904. A date and time is a double whose fraction is the time of day.
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/core/ResultCodes.h"

// 1 January 1900 00:00:00 with tm_isdst -1; generalErrNULLPointer for a null tm.
BrmResult datetime_init(struct tm* tm);
// sdmErrDateTimeDateInvalid unless the year is 1900 to 9999, the month 0 to 11, the day 1 to 31,
// the hour 0 to 23 and minute and second 0 to 59. The day is not checked against the month.
BrmResult datetime_validate_tm(const struct tm* tm);

// The day number of tm's date (time ignored); sdmErrDateTimeJulianInvalid when it comes out 0 or
// the month is outside 0 to 11 (then 0 is stored).
BrmResult datetime_tm_to_julian(const struct tm* tm, uint32_t* day);
// Year, month, day, weekday (0 Sunday) and tm_isdst 0 from a day number; time left alone.
BrmResult datetime_julian_to_tm(struct tm* tm, uint32_t day);

uint32_t datetime_serial_to_julian(int32_t serial, int is_1904);
int32_t datetime_julian_to_serial(uint32_t day, int is_1904);
// The serial of tm's date; an invalid month gives the serial of day number 0.
int32_t datetime_tm_to_serial(const struct tm* tm, int is_1904);
BrmResult datetime_serial_to_tm(struct tm* tm, int32_t serial, int is_1904);
// value = date serial + time of day / 86,400 s; returns the date serial.
int32_t datetime_assemble_time(const struct tm* tm, double* value, int is_1904);

// day = day number of tm +/- n; tm unchanged. Returns the day-number step's result.
BrmResult datetime_add_days(const struct tm* tm, uint16_t n, uint32_t* day);
BrmResult datetime_subtract_days(const struct tm* tm, uint16_t n, uint32_t* day);
// Moves the month on by n, clamping the day to the new month's length; returns that length.
int datetime_add_months(struct tm* tm, uint16_t n, int flag);
// Moves the month back by n; sdmErrDateTimeSubMonth (nothing changed) when n / 12 whole years are
// not fewer than tm_year, so no month can be taken from a date in 1900.
BrmResult datetime_subtract_months(struct tm* tm, uint16_t n, int flag);
// Carries overflowed seconds, minutes and hours into the date, then normalises the date. A month
// outside 0 to 11 gives sdmErrDateTimeJulianInvalid with the date left as it was.
BrmResult datetime_update_datetime(struct tm* tm);
