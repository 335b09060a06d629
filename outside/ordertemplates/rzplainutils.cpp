/*
 * Provides the template "Utils" used outside the orders window: messages go to stderr, ExecSQL
 * always throws, and names are declined with a word-count check.
 */
#include "rzplainutils.h"

#include <lxlib/lxerror.h>
#include <padeg/padeg.h>

#include <QRegularExpression>
#include <QTextStream>

void TRzPlainUtils::MsgOut(const QString &str, int, int)
{
    QTextStream(stderr) << str << Qt::endl;
}

void TRzPlainUtils::ExecSQL(const QString &sql)
{
    throw LxError(QStringLiteral("Utils.ExecSQL runs only while an order is confirmed: %1")
                          .arg(sql.left(200)));
}

bool TRzPlainUtils::SameWordCount(const QString &fio, const QString &declined)
{
    // Runs of blanks and full stops separate words, so a surname followed by two initials counts
    // as three words.
    static const QRegularExpression separators(QStringLiteral("[ .]+"));
    return declined.split(separators, Qt::SkipEmptyParts).size()
           == fio.split(separators, Qt::SkipEmptyParts).size();
}

QString TRzPlainUtils::GetFIOPadeg(const QString &fio, int sex, int padeg)
{
    // As the orders window does: a declension that changes the number of words is dropped.
    const QString declined = DeclineFio(fio, sex, padeg);
    return SameWordCount(fio, declined) ? declined : fio;
}
