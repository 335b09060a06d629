#pragma once

#include "velmscriptdb_global.h"

#include <velmscript/object.h>

namespace fb {
class Database;
}

namespace scriptdb {

// The connection as scripts see it (class TpFIBDatabase): Connected, Open, Close, QueryValue,
// Execute. The host keeps the connection; the script can neither free it nor change where it
// leads.
class VELMSCRIPTDB_EXPORT TScriptDatabase : public script::Object
{
public:
    explicit TScriptDatabase(fb::Database &database)
        : m_database(database)
    {}
    fb::Database &Database() const { return m_database; }

private:
    fb::Database &m_database;
};

} // namespace scriptdb
