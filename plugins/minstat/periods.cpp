/*
 * Turns the reporting periods of periods.xml into day and month pairs and resolves them to real
 * dates for a given year. Load parses each element's attributes, keeps the entries whose days
 * exist in some year and records the others as error texts. Matches then asks whether two dates
 * are exactly one period's start and end.
 */
#include "periods.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <lxlib/windows1251xml.h>

#include <QDomDocument>
#include <QDomElement>

namespace {

// The day in the month of the year, "Last" (0) for the last one; invalid when it does not exist.
QDate dateOf(int year, int month, int day)
{
    if (month < 1 || month > 12)
        return {};
    // Day 0 is the month's last day: the first plus one month minus one day, so February 2024
    // gives 01.03.2024 minus one day, 29.02.2024.
    if (day == 0)
        return QDate(year, month, 1).addMonths(1).addDays(-1);
    // A day the month lacks, such as 31.04, yields an invalid QDate, which callers test with
    // isValid.
    return QDate(year, month, day);
}

bool isTrue(const QString &text)
{
    const QString t = text.trimmed().toLower();
    return t == QLatin1String("true") || t == QLatin1String("1") || t == QLatin1String("-1")
           || t == QLatin1String("yes");
}

} // namespace

QDate TPeriods::Period::Start(int year) const
{
    // A period from 01.09 to the last day of 08 with year 2024 starts on 01.09.2023 and ends on
    // 31.08.2024.
    return dateOf(firstIsPrevYear ? year - 1 : year, m1, d1);
}

QDate TPeriods::Period::End(int year) const
{
    return dateOf(year, m2, d2);
}

bool TPeriods::Period::Matches(const QDate &from, const QDate &to) const
{
    if (!from.isValid() || !to.isValid())
        return false;
    // The end is taken in the year of to, and only the day and month of from are compared, so the
    // year of from is not checked.
    const QDate end = End(to.year());
    return from.day() == d1 && from.month() == m1 && end.isValid() && to == end;
}

TPeriods TPeriods::Load(const QString &fileName)
{
    QDomDocument document;
    Windows1251Xml::load(document, fileName);
    TPeriods periods;
    int position = 0;
    for (QDomElement e = document.documentElement().firstChildElement(); !e.isNull();
         e = e.nextSiblingElement()) {
        ++position;
        Period p;
        // ok4 starts true because a "Last" D2 never goes through toInt.
        bool ok1 = false, ok2 = false, ok3 = false, ok4 = true;
        p.d1 = e.attribute(QStringLiteral("D1")).toInt(&ok1);
        p.m1 = e.attribute(QStringLiteral("M1")).toInt(&ok2);
        p.m2 = e.attribute(QStringLiteral("M2")).toInt(&ok3);
        const QString d2 = e.attribute(QStringLiteral("D2")).trimmed();
        if (d2.compare(QLatin1String("Last"), Qt::CaseInsensitive) == 0)
            p.d2 = 0;
        else
            p.d2 = d2.toInt(&ok4);
        p.firstIsPrevYear = isTrue(e.attribute(QStringLiteral("FirstIsPrevYear")));
        p.caption = e.attribute(QStringLiteral("Caption"));
        // A day that exists in some year (29.02 does in a leap one).
        const bool valid = ok1 && ok2 && ok3 && ok4 && p.d1 >= 1 && p.d2 >= 0
                           && dateOf(2000, p.m1, p.d1).isValid()
                           && dateOf(2000, p.m2, p.d2).isValid();
        if (!valid) {
            periods.m_errors << LxTr("%1: период %2 (D1=\"%3\" M1=\"%4\" D2=\"%5\" M2=\"%6\") "
                                     "не составляет дат")
                                        .arg(fileName)
                                        .arg(position)
                                        .arg(e.attribute(QStringLiteral("D1")),
                                             e.attribute(QStringLiteral("M1")),
                                             d2,
                                             e.attribute(QStringLiteral("M2")));
            // The position counts every element, so the errors name a period's place in the file
            // even after earlier entries were left out.
            continue;
        }
        periods.m_items << p;
    }
    return periods;
}

bool TPeriods::Matches(const QDate &from, const QDate &to) const
{
    return std::any_of(
            m_items.cbegin(), m_items.cend(), [&](const Period &p) { return p.Matches(from, to); });
}
