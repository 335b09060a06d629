#include "templatetoolutils.h"

#include <lxlib/lxerror.h>
#include <padeg/padeg.h>

#include <QRegularExpression>
#include <QTextStream>

void TTemplateToolUtils::MsgOut(const QString &str, int, int)
{
    QTextStream(stderr) << str << Qt::endl;
}

void TTemplateToolUtils::ExecSQL(const QString &sql)
{
    throw LxError(QStringLiteral("Utils.ExecSQL runs only while an order is confirmed: %1")
                          .arg(sql.left(200)));
}

QString TTemplateToolUtils::GetFIOPadeg(const QString &fio, int sex, int padeg)
{
    // As the orders window does: a declension that changes the number of words is dropped.
    static const QRegularExpression separators(QStringLiteral("[ .]+"));
    const QString declined = DeclineFio(fio, sex, padeg);
    return declined.split(separators, Qt::SkipEmptyParts).size()
                           == fio.split(separators, Qt::SkipEmptyParts).size()
                   ? declined
                   : fio;
}
