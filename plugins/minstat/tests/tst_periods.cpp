/*
 * Loads period descriptions from an XML file and checks how they become dates. Each period gives a
 * start and an end day and month, "Last" stands for a month's last day, and FirstIsPrevYear moves
 * the start into the year before. Matches accepts a pair of dates only when it equals a loaded
 * period exactly.
 */
#include "periods.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(Periods, MinistryPeriods)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"periods.xml"_s);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\" encoding=\"windows-1251\"?><Periods>"
            "<Period D1=\"1\" M1=\"1\" D2=\"Last\" M2=\"12\"/>"
            "<Period D1=\"1\" M1=\"9\" D2=\"Last\" M2=\"2\"/>"
            "<Period D1=\"31\" M1=\"2\" D2=\"1\" M2=\"3\"/>"
            "<Period D1=\"1\" M1=\"10\" D2=\"Last\" M2=\"9\" FirstIsPrevYear=\"true\"/>"
            "</Periods>");
    f.close();
    const TPeriods periods = TPeriods::Load(file);
    // Of four Period elements, the third (31 February) is refused with an error naming "период 3".
    // The remaining three shift down, so item 1 is September–February and item 2 the statistical
    // year.
    ASSERT_EQ(periods.Items().size(), 3);
    ASSERT_EQ(periods.Errors().size(), 1);
    EXPECT_TRUE(periods.Errors().first().contains(u"период 3"_s))
            << periods.Errors().first().toStdString();

    EXPECT_TRUE(periods.Matches(QDate(2025, 1, 1), QDate(2025, 12, 31)));
    // The bounds must match exactly: ending on 30 December instead of 31 matches nothing.
    EXPECT_FALSE(periods.Matches(QDate(2025, 1, 1), QDate(2025, 12, 30)));
    // "Last" of a leap February
    const TPeriods::Period &feb = periods.Items().at(1);
    // "Last" of February depends on the year: 29 in 2024, 28 in 2025.
    EXPECT_EQ(feb.End(2024), QDate(2024, 2, 29));
    EXPECT_EQ(feb.End(2025), QDate(2025, 2, 28));
    EXPECT_TRUE(periods.Matches(QDate(2023, 9, 1), QDate(2024, 2, 29)));
    EXPECT_FALSE(periods.Matches(QDate(2023, 9, 1), QDate(2024, 2, 28)));
    // the statistical year starts in the year before
    const TPeriods::Period &stat = periods.Items().at(2);
    // With FirstIsPrevYear, the year 2025 gives 01.10.2024–30.09.2025.
    EXPECT_EQ(stat.Start(2025), QDate(2024, 10, 1));
    EXPECT_EQ(stat.End(2025), QDate(2025, 9, 30));
    EXPECT_TRUE(periods.Matches(QDate(2024, 10, 1), QDate(2025, 9, 30)));
}
