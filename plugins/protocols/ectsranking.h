#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// The grades of a ranking. Scores are whole hundredths (a mean of 87.35 is 8735), so every
// comparison is exact.
//
// Relative ranking grades the passing students by their share, best fit: the students are
// grouped by equal score from the best, and c_j counts the students down to group j. For
// T = 10, 35, 65 and 90 (the boundaries A|B, B|C, C|D, D|E) the boundary falls after the first
// group j with 100 c_j >= T N when |100 c_j - T N| <= |100 c_(j-1) - T N|, else after group
// j - 1. Equal scores therefore always share a grade, and a grade may stay empty.
//
// Absolute ranking gives the best grade whose minimum the score reaches, else FX.
namespace ects {

struct TThreshold
{
    QString Ects;
    qint64 CreditsMin = 0; // hundredths
    qint64 CreditsMax = 0; // hundredths
    bool operator==(const TThreshold &) const = default;
};

// The grade of each score; scores must not increase (raises LxError otherwise).
QStringList RelativeGrades(const std::vector<qint64> &scores);

// The thresholds a relative ranking used: each grade given to somebody with its lowest score;
// the best grade given has the maximum 200.00, every other the next better grade's minimum
// less 0.01.
QList<TThreshold> RelativeThresholds(const std::vector<qint64> &scores, const QStringList &grades);

// The best grade (thresholds from the best down) whose minimum the score reaches; "FX" when
// none does.
QString AbsoluteGrade(qint64 score, const QList<TThreshold> &thresholds);

// A score in hundredths as the database keeps it: "87.35".
QString ScoreText(qint64 score);

} // namespace ects
