#pragma once

#include <QDate>
#include <QString>

// The number generator of exam sheets. A template is read character by character: "N" gives
// the current number and moves it on (so every "N" takes a number of its own), "D" the
// discipline number, "K" the course, "G" the first run of digits of the group ("" when it has
// none), "g" the whole group, "Y" the last two digits of today's year; any other character is
// copied as it is.
class TAutoNum
{
public:
    // The longest number a sheet may carry.
    static constexpr int MaxLength = 15;

    QString Template = QStringLiteral("Y.N");
    int N = 1;
    int D = 1;

    // The number of a sheet of this semester and group; today is the date "Y" is taken from.
    // A number longer than MaxLength is refused with LxError rather than cut.
    QString
    Generate(int semester, const QString &groupNum, const QDate &today = QDate::currentDate());

    // The first run of decimal digits in a group number, "" when it has none.
    static QString GroupDigits(const QString &groupNum);
    // A start value read from the settings: a whole number of at least 1, otherwise the default.
    static int StartValue(const QString &text, int defaultValue);
};
