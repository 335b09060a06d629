#pragma once

#include <QString>

#include <memory>

namespace fb {
class SecurityService;
class Transaction;
} // namespace fb

// The translated module name of the administration's journal rows: "Администрирование".
QString AdministrationModuleName();

// A login name as the server keeps it: trimmed and in upper case. Raises LxError naming the
// rule unless it is a letter followed by letters, digits, "_" or "$", 31 characters at most.
QString CheckedUserName(const QString &name);

// The name as an SQL identifier in double quotation marks, any quotation mark doubled.
QString QuotedName(const QString &name);

// Raises LxError when a user or group of this name exists (names are unique across both).
void RequireNewName(fb::Transaction &transaction, const QString &name);

// The server's accounts as the logged-in administrator manages them (the server of the
// product key's ServerName, DM's user and password); null in personal mode, where the user's
// row is the account and the server is never asked.
std::unique_ptr<fb::SecurityService> ServerAccounts();

// Writes a journal row of the administration in the transaction (its commit or rollback takes
// the row along).
void JournalAdministration(fb::Transaction &transaction,
                           const QString &text,
                           const QString &action);

