/*
 * Keeps a process-wide list of secret texts and masks them in every statement line written to the
 * log. addSecret and addPassword fill the list under one mutex and keep it sorted longest first,
 * and hideSecrets replaces each entry with "***" in turn under the same mutex. prepared and
 * executed build a line only when enabled() admits the info level; executed appends each parameter
 * as name = formatted value. The whole line passes through hideSecrets before Log, so values are
 * masked as well as the statement text.
 */
#include "sqlmonitor.h"

#include <lxlib/lxlog.h>

#include <QDateTime>
#include <QMutex>

#include <algorithm>

namespace fb {

namespace {

QMutex secretsMutex;

// A function-local static is built on its first call, so the list exists whenever addSecret or
// hideSecrets first reaches it.
QStringList &secrets()
{
    static QStringList list;
    return list;
}

} // namespace

void SqlMonitor::addSecret(const QString &secret)
{
    if (secret.isEmpty())
        return;
    QMutexLocker lock(&secretsMutex);
    QStringList &list = secrets();
    // A duplicate is dropped, so each secret appears once in the list and is replaced in one pass.
    if (list.contains(secret))
        return;
    list << secret;
    // The longest first, so that a secret inside another one does not leave part of it.
    std::sort(list.begin(), list.end(), [](const QString &a, const QString &b) {
        return a.size() > b.size();
    });
}

void SqlMonitor::addPassword(const QString &password, const QByteArray &encoded)
{
    if (password.isEmpty())
        return;
    addSecret(password);
    // Base64 output is plain ASCII, so fromLatin1 turns it into a QString without changing any
    // character.
    addSecret(QString::fromLatin1(password.toUtf8().toBase64()));
    addSecret(QString::fromLatin1(encoded.toBase64()));
}

QString SqlMonitor::hideSecrets(const QString &text)
{
    QMutexLocker lock(&secretsMutex);
    QString hidden = text;
    // Order matters. With secrets "ab" and "abc", replacing "ab" first would leave "***c" in the
    // log; the longest-first list replaces "abc" whole.
    for (const QString &secret : secrets())
        hidden.replace(secret, QStringLiteral("***"));
    return hidden;
}

bool SqlMonitor::enabled()
{
    return DebugLevel >= elInfo;
}

void SqlMonitor::prepared(const QString &sql)
{
    if (enabled())
        Log(hideSecrets(QStringLiteral("SQL prepare: ") + sql), elInfo);
}

void SqlMonitor::executed(const QString &sql,
                          const QStringList &names,
                          const std::vector<QVariant> &values)
{
    if (!enabled())
        return;
    QString line = QStringLiteral("SQL execute: ") + sql;
    for (size_t i = 0; i < values.size(); ++i) {
        // A value with no name, or past the end of names, is shown by its 1-based position: the
        // third unnamed value is logged as "3 = ...".
        const QString name = int(i) < names.size() && !names[int(i)].isEmpty()
                                     ? names[int(i)]
                                     : QString::number(i + 1);
        line += QStringLiteral("\n  %1 = %2").arg(name, format(values[i]));
    }
    Log(hideSecrets(line), elInfo);
}

QString SqlMonitor::format(const QVariant &value)
{
    // Null and invalid variants both print as null, so a cleared parameter (QVariant()) is not
    // shown as an empty text.
    if (value.isNull() || !value.isValid())
        return QStringLiteral("null");
    switch (value.typeId()) {
    case QMetaType::QString:
        return u'\'' + value.toString() + u'\'';
    case QMetaType::QByteArray:
        // Only the size of a byte array is logged, never its bytes.
        return QStringLiteral("<blob %1 bytes>").arg(value.toByteArray().size());
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    default:
        return value.toString();
    }
}

} // namespace fb
