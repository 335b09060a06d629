/*
 * Checks TRzKeyList: Parse turns a comma list into integer keys in first-seen order, skipping
 * empty pieces and repeats, and raises LxError naming the bad piece for anything else. Condition
 * splits a long key list into several IN lists and gives a condition that is always false when
 * there are no keys.
 */
#include <velmordertemplates/rzkeylist.h>

#include <lxlib/lxerror.h>

#include <gtest/gtest.h>

TEST(RzKeyList, ParsesIntegerKeysAndRefusesAnythingElse)
{
    EXPECT_EQ(TRzKeyList::Parse(QStringLiteral(" 5, 7,,5 ,12 ")), (QList<qint64>{5, 7, 12}));
    EXPECT_TRUE(TRzKeyList::Parse(QString()).isEmpty());
    for (const char *bad : {"1,2) or (1=1", "1; delete from STUDENTS", "0x10", "1.5", "abc"}) {
        try {
            TRzKeyList::Parse(QString::fromUtf8(bad));
            ADD_FAILURE() << bad;
        } catch (const LxError &error) {
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(bad).split(',').last().trimmed())
                        || error.message().contains(QString::fromUtf8(bad)))
                    << error.message().toStdString();
        }
    }
}

TEST(RzKeyList, ConditionStaysUnderTheEnginesLimitOfAnInList)
{
    QList<qint64> keys;
    for (qint64 k = 1; k <= 2500; ++k)
        keys << k;
    const QString condition = TRzKeyList::Condition(QStringLiteral("S.STUDENTID"), keys);
    // 2500 keys give exactly three separate IN lists.
    EXPECT_EQ(condition.count(QStringLiteral(" in (")), 3);
    EXPECT_EQ(TRzKeyList::Condition(QStringLiteral("S.STUDENTID"), {}), QStringLiteral("(1 = 0)"));
}
