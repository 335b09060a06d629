// The standard library's date and time routines.

#include "stdlibroutines.h"

#include <QDateTime>

#include <cmath>

namespace script::stdlib {

void registerDates(EngineImpl *e)
{
    static const Routine routines[] = {
            {"function Now: TDateTime",
             [](Args &) { return Value::date(fromDateTime(QDateTime::currentDateTime())); }},
            {"function Date: TDateTime",
             [](Args &) { return Value::date(fromDate(QDate::currentDate())); }},
            {"function Time: TDateTime",
             [](Args &) { return Value::date(fromTime(QTime::currentTime())); }},
            {"function EncodeDate(Year, Month, Day: Integer): TDateTime",
             [](Args &a) {
                 // The parts are passed on as 64-bit values, so any range checking of year, month
                 // and day happens inside encodeDate.
                 return Value::date(encodeDate(a[0].toInt(), a[1].toInt(), a[2].toInt()));
             }},
            {"function EncodeTime(Hour, Min, Sec, MSec: Integer): TDateTime",
             [](Args &a) {
                 return Value::date(
                         encodeTime(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt()));
             }},
            {"procedure DecodeDate(const DateTime: TDateTime; var Year, Month, Day: Integer)",
             [](Args &a) {
                 // toDate reads the whole-day part of the TDateTime. The three var parameters are
                 // then overwritten with year, month and day, and the procedure itself returns an
                 // empty Value.
                 QDate d = toDate(a[0].toFloat());
                 a[1] = Value(int64_t(d.year()));
                 a[2] = Value(int64_t(d.month()));
                 a[3] = Value(int64_t(d.day()));
                 return Value();
             }},
            {"procedure DecodeTime(const DateTime: TDateTime; var Hour, Min, Sec, MSec: Integer)",
             [](Args &a) {
                 // toTime reads the fractional part as the time of day, so 0.5 decodes to
                 // 12:00:00.000. Every one of the four var parameters is overwritten.
                 QTime t = toTime(a[0].toFloat());
                 a[1] = Value(int64_t(t.hour()));
                 a[2] = Value(int64_t(t.minute()));
                 a[3] = Value(int64_t(t.second()));
                 a[4] = Value(int64_t(t.msec()));
                 return Value();
             }},
            {"function IncMonth(const DateTime: TDateTime; NumberOfMonths: Integer = 1): TDateTime",
             [](Args &a) {
                 // The date is moved with QDate::addMonths, which falls back to the last valid day
                 // of the target month, so the 31st plus one month in a 30-day month lands on the
                 // 30th. The original fraction v - floor(v) is then added back to keep the time of
                 // day.
                 double v = a[0].toFloat();
                 QDate d = toDate(v).addMonths(int(a[1].toInt()));
                 return Value::date(fromDate(d) + (v - std::floor(v)));
             }},
            {"function IncDay(const DateTime: TDateTime; NumberOfDays: Integer = 1): TDateTime",
             [](Args &a) { return Value::date(a[0].toFloat() + double(a[1].toInt())); }},
            {"function IncYear(const DateTime: TDateTime; NumberOfYears: Integer = 1): TDateTime",
             [](Args &a) {
                 // Works like IncMonth, but QDate::addYears moves the date. A 29 February moved
                 // into a non-leap year becomes 28 February, and the time fraction is re-added.
                 double v = a[0].toFloat();
                 QDate d = toDate(v).addYears(int(a[1].toInt()));
                 return Value::date(fromDate(d) + (v - std::floor(v)));
             }},
            {"function DayOfWeek(const DateTime: TDateTime): Integer",
             [](Args &a) { return Value(int64_t(toDate(a[0].toFloat()).dayOfWeek() % 7 + 1)); }},
            {"function YearOf(const DateTime: TDateTime): Integer",
             [](Args &a) { return Value(int64_t(toDate(a[0].toFloat()).year())); }},
            {"function MonthOf(const DateTime: TDateTime): Integer",
             [](Args &a) { return Value(int64_t(toDate(a[0].toFloat()).month())); }},
            {"function DayOf(const DateTime: TDateTime): Integer",
             [](Args &a) { return Value(int64_t(toDate(a[0].toFloat()).day())); }},
            {"function IsLeapYear(Year: Integer): Boolean",
             [](Args &a) { return Value(QDate::isLeapYear(int(a[0].toInt()))); }},
            {"function DaysBetween(const ANow, AThen: TDateTime): Integer",
             [](Args &a) {
                 // The absolute difference makes argument order irrelevant, and truncation drops
                 // partial days, so values 2.9 days apart give 2.
                 return Value(int64_t(std::trunc(std::fabs(a[0].toFloat() - a[1].toFloat()))));
             }},
            {"function DateOf(const DateTime: TDateTime): TDateTime",
             [](Args &a) { return Value::date(std::floor(a[0].toFloat())); }},
            {"function DateToStr(const DateTime: TDateTime): string",
             [](Args &a) {
                 // The format is fixed (two-digit day, two-digit month, four-digit year, separated
                 // by dots) and does not depend on the locale.
                 return Value(toDate(a[0].toFloat()).toString(QStringLiteral("dd.MM.yyyy")));
             }},
            {"function TimeToStr(const DateTime: TDateTime): string",
             [](Args &a) {
                 // Uses a 24-hour clock with seconds, and milliseconds are dropped.
                 return Value(toTime(a[0].toFloat()).toString(QStringLiteral("HH:mm:ss")));
             }},
            {"function DateTimeToStr(const DateTime: TDateTime): string",
             [](Args &a) { return Value(dateTimeToStr(a[0].toFloat())); }},
            {"function StrToDate(const S: string): TDateTime",
             [](Args &a) {
                 double v;
                 // The strict variant raises through the non-returning convertError, whereas
                 // StrToDateDef below falls back to its Default.
                 if (!parseDate(a[0].toString(), v))
                     convertError(QStringLiteral("'%1' is not a valid date").arg(a[0].toString()));
                 return Value::date(v);
             }},
            {"function StrToDateDef(const S: string; const Default: TDateTime): TDateTime",
             [](Args &a) {
                 double v;
                 // On a parse failure the Default argument is returned as passed, not re-wrapped
                 // with Value::date.
                 return parseDate(a[0].toString(), v) ? Value::date(v) : a[1];
             }},
            {"function StrToDateTime(const S: string): TDateTime",
             [](Args &a) {
                 double v;
                 // Uses parseDateTime, so the date and time parts are read together and both must
                 // parse.
                 if (!parseDateTime(a[0].toString(), v))
                     convertError(QStringLiteral("'%1' is not a valid date and time")
                                          .arg(a[0].toString()));
                 return Value::date(v);
             }},
            {"function StrToTime(const S: string): TDateTime",
             [](Args &a) {
                 double v;
                 // A failure raises through convertError; on success only what parseTime produces
                 // is returned.
                 if (!parseTime(a[0].toString(), v))
                     convertError(QStringLiteral("'%1' is not a valid time").arg(a[0].toString()));
                 return Value::date(v);
             }},
            {"function FormatDateTime(const Format: string; DateTime: TDateTime): string",
             [](Args &a) { return Value(formatDateTime(a[0].toString(), a[1].toFloat())); }},
    };
    // This registration order matters only relative to the other areas, whose order is fixed in
    // stdlibroutines.h.
    addRoutines(e, routines);
}

} // namespace script::stdlib
