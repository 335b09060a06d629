#pragma once

#include "velmscriptdb_global.h"

#include <velmscript/classlib.h>

namespace fb {
class Database;
}

namespace scriptdb {

class TScriptTransaction;

// The connection as scripts see it (class TpFIBDatabase): Connected, Open, Close, QueryValue,
// Execute, DefaultTransaction. The host keeps the connection; the script can neither free it
// nor change where it leads.
class VELMSCRIPTDB_EXPORT TScriptDatabase : public script::ComponentObject
{
public:
    explicit TScriptDatabase(fb::Database &database,
                             TScriptTransaction *defaultTransaction = nullptr)
        : m_database(database)
        , m_defaultTransaction(defaultTransaction)
    {}
    fb::Database &Database() const { return m_database; }
    // The transaction a statement takes when the script gives it none.
    TScriptTransaction *DefaultTransaction() const { return m_defaultTransaction; }
    void SetDefaultTransaction(TScriptTransaction *transaction)
    {
        m_defaultTransaction = transaction;
    }

private:
    fb::Database &m_database;
    TScriptTransaction *m_defaultTransaction;
};

} // namespace scriptdb
