/*
 * Maps a save point onto SQL statements run with Query::run in the given transaction. The save
 * point is made on construction and released or rolled back on request. The destructor rolls it
 * back while it is still open and the transaction is active.
 */
#include "savepoint.h"

#include "query.h"
#include "transaction.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>

namespace fb {

Savepoint::Savepoint(Transaction &transaction, const QString &name)
    : m_transaction(transaction)
    , m_name(name)
{
    m_transaction.ensureStarted();
    Query::run(m_transaction, QStringLiteral("savepoint ") + m_name);
}

Savepoint::~Savepoint()
{
    if (!m_open || !m_transaction.isActive())
        return;
    try {
        rollback();
    } catch (const std::exception &error) {
        Log(QStringLiteral("Rollback to savepoint %1: %2").arg(m_name, ErrorMessage(error)),
            elError);
    }
}

void Savepoint::release()
{
    // m_open is cleared before the statement runs, so even a failing release leaves the destructor
    // nothing to undo.
    m_open = false;
    Query::run(m_transaction,
               QStringLiteral("release savepoint ") + m_name + QStringLiteral(" only"));
}

void Savepoint::rollback()
{
    m_open = false;
    Query::run(m_transaction, QStringLiteral("rollback to savepoint ") + m_name);
}

} // namespace fb
