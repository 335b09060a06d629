// The module sheets of the demo's credit cohort (the second course, whose credit curricula the
// demo delivered).

#include "installationfixture.h"

#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(DemoBCard, FinishedModulesHaveSheetsByGroupAndRetakesAcrossGroups)
{
    InstallationFixture fixture;
    InstallOptions options = fixture.options(u"demo.fdb"_s);
    options.demo.students = 400;
    options.demo.seed = 7;
    options.demo.year = 2025;
    const auto db = fixture.install(options);
    fb::Transaction tr(*db);
    tr.start();
    const auto count = [&](const QString &sql) { return fb::Query::scalar(tr, sql).toInt(); };

    // Every student sat each finished module once, on his group's sheet numbered "D/group".
    const int takers = count(u"select count(*) from V_STUDENT_MODULES SM join STUDENTS S on "
                             "S.STUDENTID = SM.STUDENTID where SM.EDUYEAR < 2025 and "
                             "S.ARCHIVE = 0 and S.GROUPNUM is not null"_s);
    ASSERT_GT(takers, 20);
    EXPECT_EQ(count(u"select count(*) from STUDENT2TESTLIST S2T join B_TESTLIST TL on "
                    "TL.TESTLISTID = S2T.TESTLISTID where TL.ISRETAKE = 0"_s),
              takers);
    EXPECT_EQ(count(u"select count(*) from B_TESTLIST TL where TL.ISRETAKE = 0 and "
                    "TL.TESTLISTNUM not like '%/' || TL.GROUPNUM"_s),
              0);
    EXPECT_EQ(count(u"select count(*) from B_TESTLIST where ISRETAKE = 0 and exists (select 1 "
                    "from STUDENT2TESTLIST S2T join STUDENTS S on S.STUDENTID = S2T.STUDENTID "
                    "where S2T.TESTLISTID = B_TESTLIST.TESTLISTID and S.GROUPNUM <> "
                    "B_TESTLIST.GROUPNUM)"_s),
              0);
    // Current and individual work within 120, the final within 80.
    EXPECT_EQ(count(u"select count(*) from STUDENT2TESTLIST where CREDITS_CUR + "
                    "coalesce(CREDITS_IND, 0) > 120 or CREDITS_TEST > 80"_s),
              0);
    // A few failed or did not come; they sat again on a retake sheet of all groups.
    const int failed = count(u"select count(*) from STUDENT2TESTLIST S2T join B_TESTLIST TL on "
                             "TL.TESTLISTID = S2T.TESTLISTID where TL.ISRETAKE = 0 and "
                             "coalesce(S2T.CREDITS_TEST, S2T.TESTRESULTID) <= 49"_s);
    EXPECT_GT(failed, 0);
    EXPECT_LT(failed, takers);
    EXPECT_EQ(count(u"select count(*) from STUDENT2TESTLIST S2T join B_TESTLIST TL on "
                    "TL.TESTLISTID = S2T.TESTLISTID where TL.ISRETAKE = 1"_s),
              failed);
    EXPECT_EQ(count(u"select count(*) from B_TESTLIST where ISRETAKE = 1 and GROUPNUM is not "
                    "null"_s),
              0);
    // Most passed then: their latest result is at least 50.
    EXPECT_LT(count(u"select count(*) from V_STUDENT2TESTLIST_LASTRETAKE where "
                    "coalesce(CREDITS_TEST, TESTRESULTID) <= 49"_s),
              failed);
    tr.rollback();
}

} // namespace
