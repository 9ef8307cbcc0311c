"""Oracle for date serials: one line per serial and date system, from Python's datetime.

Line: system serial year month day weekday(0 = Sunday) ordinal
The 1900 system counts a 29 February 1900; its serial 60 reads as 28 February 1900.
"""
import datetime


def date_1900(serial):
    if serial < 60:
        return datetime.date(1899, 12, 31) + datetime.timedelta(days=serial)
    if serial == 60:
        return datetime.date(1900, 2, 28)
    return datetime.date(1899, 12, 30) + datetime.timedelta(days=serial)


def date_1904(serial):
    return datetime.date(1904, 1, 1) + datetime.timedelta(days=serial)


def emit(system, serial, day):
    print(system, serial, day.year, day.month, day.day, day.isoweekday() % 7, day.toordinal())


last_1900 = (datetime.date(9999, 12, 31) - datetime.date(1899, 12, 30)).days
last_1904 = (datetime.date(9999, 12, 31) - datetime.date(1904, 1, 1)).days
serials = sorted(set(list(range(0, 3000)) + list(range(0, last_1900 + 1, 997)) + [last_1900]))
for serial in serials:
    emit(0, serial, date_1900(serial))
for serial in sorted(set(list(range(0, 3000)) + list(range(0, last_1904 + 1, 991)) + [last_1904])):
    emit(1, serial, date_1904(serial))
