#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The ministry's reporting periods of periods.xml: under the document element one element per
// period with D1, M1 (start day and month), D2, M2 (end day and month, D2 "Last" for the
// month's last day) and FirstIsPrevYear (the start lies in the year before the end).
class TPeriods
{
public:
    struct Period
    {
        int d1 = 0;
        int m1 = 0;
        int d2 = 0; // 0: the last day of the month
        int m2 = 0;
        bool firstIsPrevYear = false;
        QString caption; // "Учебный год" and the like; may be empty

        // The period whose end falls in the year.
        QDate Start(int year) const;
        QDate End(int year) const;
        // The dates are this period's, in the end date's year.
        bool Matches(const QDate &from, const QDate &to) const;
    };

    // Reads the file; an entry that does not make a date (31.02, a month 13) is left out and
    // reported in Errors() by its position; raises LxError naming the file when it cannot be
    // read as XML.
    static TPeriods Load(const QString &fileName);

    const QList<Period> &Items() const { return m_items; }
    const QStringList &Errors() const { return m_errors; }
    // Some period matches the dates.
    bool Matches(const QDate &from, const QDate &to) const;

private:
    QList<Period> m_items;
    QStringList m_errors;
};
