/*
 * Checks the ECTS helpers, which take scores as whole hundredths of a point. The helpers cover
 * relative grades by place in a best-first list, the score bands those grades cover, the grade an
 * absolute guide gives, and the two-decimal text of a score.
 */
#include "ectsranking.h"

#include <lxlib/lxerror.h>

#include <gtest/gtest.h>

namespace {

struct RelativeCase
{
    const char *name;
    std::vector<qint64> scores;
    QString grades; // one letter a student
};

// Whole points, from the best down, so the cases read as a teacher would write them.
std::vector<qint64> points(std::initializer_list<int> values)
{
    std::vector<qint64> result;
    for (int v : values)
        result.push_back(qint64(v) * 100);
    return result;
}

} // namespace

TEST(EctsRanking, RelativeGradesFollowTheShares)
{
    // Ten distinct scores split into one A, three B, three C, two D and one E. Three scores get no
    // A, equal scores all get C, and no scores give an empty string.
    const RelativeCase cases[] = {
            {"ten distinct scores",
             points({100, 99, 98, 97, 96, 95, 94, 93, 92, 91}),
             "ABBBCCCDDE"},
            // 90 straddles 35 %: three students down to it are nearer 35 % than six.
            {"ties across a boundary",
             points({95, 90, 90, 85, 85, 85, 70, 70, 60, 55}),
             "ABBCCCDDDE"},
            {"N under 10: no A", points({90, 80, 70}), "BCD"},
            {"one student", points({75}), "C"},
            {"all scores equal", points({80, 80, 80, 80, 80}), "CCCCC"},
            {"nobody", {}, ""},
            {"hundredths apart", {8735, 8734, 8734, 8000}, "BCCD"},
    };
    for (const RelativeCase &c : cases) {
        const QStringList grades = ects::RelativeGrades(c.scores);
        EXPECT_EQ(grades.join(QString()), c.grades) << c.name;
    }
}

TEST(EctsRanking, RelativeThresholdsSkipEmptyGrades)
{
    const auto scores = points({95, 90, 90, 85, 85, 85, 70, 70, 60, 55});
    // Each band runs from the lowest score given that grade to one hundredth below the next better
    // grade's lowest, so B is 9000 to 9499 under A's 9500. The best grade given reaches 20000.
    const QList<ects::TThreshold> expected{{"A", 9500, 20000},
                                           {"B", 9000, 9499},
                                           {"C", 8500, 8999},
                                           {"D", 6000, 8499},
                                           {"E", 5500, 5999}};
    EXPECT_EQ(ects::RelativeThresholds(scores, ects::RelativeGrades(scores)), expected);

    const auto few = points({90, 80, 70});
    const QList<ects::TThreshold> noA{{"B", 9000, 20000}, {"C", 8000, 8999}, {"D", 7000, 7999}};
    EXPECT_EQ(ects::RelativeThresholds(few, ects::RelativeGrades(few)), noA);
}

TEST(EctsRanking, UnorderedScoresAreRefused)
{
    // 70 before 80 is ascending, and the list must already run best first.
    EXPECT_THROW(ects::RelativeGrades(points({70, 80})), LxError);
}

TEST(EctsRanking, AbsoluteGradeIsTheBestMinimumReached)
{
    const QList<ects::TThreshold> guide{{"A", 18000, 20000},
                                        {"B", 16400, 17999},
                                        {"C", 14800, 16399},
                                        {"D", 12800, 14799},
                                        {"E", 12000, 12799}};
    const struct
    {
        qint64 score;
        const char *grade;
    } cases[] = {{20000, "A"},
                 {18000, "A"},
                 {17999, "B"},
                 {16400, "B"},
                 {16399, "C"},
                 {12000, "E"},
                 {11999, "FX"},
                 {0, "FX"}};
    for (const auto &c : cases)
        EXPECT_EQ(ects::AbsoluteGrade(c.score, guide), QString::fromLatin1(c.grade)) << c.score;
    EXPECT_EQ(ects::AbsoluteGrade(19000, {}), QStringLiteral("FX"));
}

TEST(EctsRanking, ScoreTextHasTwoDecimals)
{
    EXPECT_EQ(ects::ScoreText(8735), QStringLiteral("87.35"));
    // 8705 prints as 87.05, because the hundredths are zero-padded.
    EXPECT_EQ(ects::ScoreText(8705), QStringLiteral("87.05"));
    EXPECT_EQ(ects::ScoreText(20000), QStringLiteral("200.00"));
}
