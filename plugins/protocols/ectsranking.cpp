/*
 * Implements the ECTS grading. RelativeGrades checks that the scores run from the best down,
 * groups equal scores and counts students down to each group. For each of the four boundaries it
 * picks the group whose count is nearest the target share, then gives each student the first grade
 * whose boundary does not lie before the student's group. RelativeThresholds turns such grades
 * into score ranges, AbsoluteGrade applies ranges in order, and ScoreText prints hundredths.
 */
#include "ectsranking.h"

#include <lxlib/lxerror.h>

#include <array>
#include <cstdlib>

namespace ects {

QStringList RelativeGrades(const std::vector<qint64> &scores)
{
    const qint64 n = qint64(scores.size());
    // A single rising pair rejects the whole list. Equal neighbours are allowed and end up in the
    // same group.
    for (size_t i = 1; i < scores.size(); ++i)
        if (scores[i] > scores[i - 1])
            throw LxError(QStringLiteral("Relative ranking needs the scores from the best down"));

    // The count of students down to each group, groups of equal score from the best.
    std::vector<qint64> cumulative{0};
    // cumulative starts with 0, so cumulative[j - 1] exists for group 1. Example: scores 900, 900,
    // 800, 700 give cumulative {0, 2, 3, 4} and groupOf {1, 1, 2, 3}.
    std::vector<size_t> groupOf(scores.size());
    for (size_t i = 0; i < scores.size(); ++i) {
        if (i == 0 || scores[i] != scores[i - 1])
            cumulative.push_back(cumulative.back());
        ++cumulative.back();
        groupOf[i] = cumulative.size() - 1;
    }

    // boundary[k]: the last group of grade k (groups count from 1; 0 = the grade is empty).
    static constexpr std::array<qint64, 4> shares{10, 35, 65, 90};
    std::array<size_t, 4> boundary{};
    for (size_t k = 0; k < shares.size(); ++k) {
        // The share is compared as 100 times a count against share times N, so no division is
        // needed. For N = 4 and share 35 the target is 140.
        const qint64 target = shares[k] * n;
        size_t j = 1;
        // j stops at the first group reaching the target, or at the last group. With the example
        // and share 90 (target 360), j stops at 3.
        while (j < cumulative.size() - 1 && 100 * cumulative[j] < target)
            ++j;
        // Only reached when there are no scores: cumulative then holds just the 0, and j starts
        // past it.
        if (j >= cumulative.size()) {
            boundary[k] = 0;
            continue;
        }
        const qint64 after = std::llabs(100 * cumulative[j] - target);
        const qint64 before = std::llabs(100 * cumulative[j - 1] - target);
        // Ties go to the later group. Example with N = 4: share 10 gives after 160 and before 40,
        // so boundary 0 and A stays empty. Share 35 gives boundary 1, share 65 gives 2 and share
        // 90 gives 3. The grades are B, B, C, D, and E stays empty.
        boundary[k] = after <= before ? j : j - 1;
    }

    static const QStringList letters{QStringLiteral("A"),
                                     QStringLiteral("B"),
                                     QStringLiteral("C"),
                                     QStringLiteral("D"),
                                     QStringLiteral("E")};
    QStringList grades;
    grades.reserve(qsizetype(scores.size()));
    for (size_t i = 0; i < scores.size(); ++i) {
        size_t k = 0;
        // A student whose group lies after all four boundaries gets E.
        while (k < boundary.size() && groupOf[i] > boundary[k])
            ++k;
        grades << letters[qsizetype(k)];
    }
    return grades;
}

QList<TThreshold> RelativeThresholds(const std::vector<qint64> &scores, const QStringList &grades)
{
    QList<TThreshold> result;
    // Stops at the shorter of the two lists. The scores are expected from the best down, as
    // RelativeGrades requires.
    for (size_t i = 0; i < scores.size() && qsizetype(i) < grades.size(); ++i) {
        const QString &grade = grades[qsizetype(i)];
        if (result.isEmpty() || result.last().Ects != grade) {
            // The first grade's maximum is 20000. Each later grade ends one hundredth below the
            // previous grade's minimum. Example: 900, 900, 800 graded B, B, C give {B, 900, 20000}
            // and {C, 800, 899}.
            const qint64 max = result.isEmpty() ? 20000 : result.last().CreditsMin - 1;
            result << TThreshold{grade, scores[i], max};
        } else {
            // Equal grades further down lower that grade's minimum to the lowest score that got
            // it.
            result.last().CreditsMin = scores[i];
        }
    }
    return result;
}

QString AbsoluteGrade(qint64 score, const QList<TThreshold> &thresholds)
{
    // The first threshold in list order whose minimum the score reaches wins, so the list must run
    // from the best grade down.
    for (const TThreshold &t : thresholds)
        if (score >= t.CreditsMin)
            return t.Ects;
    return QStringLiteral("FX");
}

QString ScoreText(qint64 score)
{
    // The sign is written separately so that the division and the remainder work on a non-negative
    // value: -5 prints as "-0.05" and 8735 as "87.35".
    const QString sign = score < 0 ? QStringLiteral("-") : QString();
    score = std::llabs(score);
    return sign + QString::number(score / 100) + QLatin1Char('.')
           + QStringLiteral("%1").arg(score % 100, 2, 10, QLatin1Char('0'));
}

} // namespace ects
