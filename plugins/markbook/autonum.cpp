/*
 * Builds exam sheet numbers for TAutoNum. Generate expands the template letter by letter,
 * GroupDigits picks the group's first run of digits, and StartValue reads a start number from
 * settings text.
 */
#include "autonum.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>

QString TAutoNum::Generate(int semester, const QString &groupNum, const QDate &today)
{
    QString result;
    for (const QChar c : Template) {
        switch (c.unicode()) {
        case u'N':
            // N advances for each "N" even when the finished number is then refused, so a refused
            // number still uses up its N values.
            result += QString::number(N++);
            break;
        case u'D':
            result += QString::number(D);
            break;
        case u'K':
            // The course from the semester: semesters 1 and 2 give 1, and 3 gives 2.
            result += QString::number((semester + 1) / 2);
            break;
        case u'G':
            result += GroupDigits(groupNum);
            break;
        case u'g':
            result += groupNum;
            break;
        case u'Y':
            // The year is zero-padded to two digits, so 2005 gives "05".
            result += QStringLiteral("%1").arg(today.year() % 100, 2, 10, QLatin1Char('0'));
            break;
        default:
            result += c;
        }
    }
    if (result.size() > MaxLength)
        throw LxError(
                FormatText(LxTr("Номер ведомости \"%s\" длиннее %s символов. Измените шаблон."),
                           {result, QString::number(MaxLength)}));
    return result;
}

QString TAutoNum::GroupDigits(const QString &groupNum)
{
    QString digits;
    // Scanning stops at the first non-digit after a run has begun: "ab12c34" gives "12".
    for (const QChar c : groupNum) {
        if (c >= u'0' && c <= u'9')
            digits += c;
        else if (!digits.isEmpty())
            break;
    }
    return digits;
}

int TAutoNum::StartValue(const QString &text, int defaultValue)
{
    bool ok = false;
    // Surrounding spaces are ignored, so " 7 " gives 7, while "0" or "x" gives the default.
    const int value = text.trimmed().toInt(&ok);
    return ok && value >= 1 ? value : defaultValue;
}
