/*
 * Helpers shared by the administration pages: name checking and quoting, the uniqueness test
 * across users and groups, the server account service and the journal writer. RequireNewName and
 * JournalAdministration work inside the caller's transaction, so their effects commit or roll back
 * together with the caller's other statements.
 */
#include "optionsutils.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <lxlib/lxutils.h>
#include <lxlib/registry.h>
#include <velmdm/tdm.h>
#include <velmfb/database.h>
#include <velmfb/query.h>
#include <velmfb/securityservice.h>
#include <velmfb/transaction.h>

#include <QRegularExpression>

QString AdministrationModuleName()
{
    return LxTr("Администрирование");
}

QString CheckedUserName(const QString &name)
{
    const QString upper = name.trimmed().toUpper();
    // Example: " petrov_1 " becomes "PETROV_1" and matches; "1ABC" fails the leading-letter rule,
    // and a 32-character name exceeds one letter plus the {0,30} tail.
    static const QRegularExpression valid(QStringLiteral("^[A-Z][A-Z0-9_$]{0,30}$"));
    if (upper.isEmpty())
        throw LxError(LxTr("Необходимо ввести имя пользователя"));
    // The message quotes the trimmed input as typed, not its upper-case form.
    if (!valid.match(upper).hasMatch())
        throw LxError(LxTr("Имя пользователя \"%1\" недопустимо: латинская буква, затем латинские "
                           "буквы, цифры, \"_\" или \"$\", не длиннее 31 символа")
                              .arg(name.trimmed()));
    return upper;
}

QString QuotedName(const QString &name)
{
    QString quoted = name;
    // Example: a"b becomes "a""b", the standard SQL form of a quoted identifier.
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

void RequireNewName(fb::Transaction &transaction, const QString &name)
{
    // The match ignores case, so "petrov" clashes with an existing "PETROV"; any RTYPE other than
    // "G" is reported as a user.
    const QVariant rtype = fb::Query::scalar(
            transaction,
            QStringLiteral(
                    "select RTYPE from SEC_USERSGROUPS where UPPER(UGNAME) = UPPER(?UGNAME)"),
            {{QStringLiteral("UGNAME"), name}});
    // No matching row gives a null value, which means the name is free.
    if (rtype.isNull())
        return;
    throw LxError(rtype.toString() == QLatin1String("G")
                          ? LxTr("Группа \"%1\" уже есть").arg(name)
                          : LxTr("Пользователь \"%1\" уже есть").arg(name));
}

std::unique_ptr<fb::SecurityService> ServerAccounts()
{
    // Null also when no data module exists yet.
    if (!DM || DM->Personal())
        return nullptr;
    return std::make_unique<fb::SecurityService>(
            GetRegValue(rgVelmKey(), QStringLiteral("ServerName")),
            DM->UserName(),
            DM->PasswordForUpdater());
}

void JournalAdministration(fb::Transaction &transaction, const QString &text, const QString &action)
{
    // Started first so the journal call gets a live transaction handle even when the caller has
    // run nothing in it yet.
    transaction.ensureStarted();
    DM->Journal(text, AdministrationModuleName(), action, transaction.handle());
}

