#pragma once

#include "velmscriptdb_global.h"

#include <velmscript/object.h>

#include <QString>

namespace scriptdb {

class TScriptQuery;

// A parameter or a field of a statement as scripts see it (class TFIBXSQLVAR): Value, the As*
// conversions, IsNull, and LoadFromFile / SaveToFile for blobs. Owned by its statement, so a
// script that keeps one after the statement is freed meets a dead reference, not freed memory.
class VELMSCRIPTDB_EXPORT TScriptSqlVar : public script::Object
{
public:
    enum Kind { Param, Field };
    TScriptSqlVar(TScriptQuery &query, Kind kind, const QString &name)
        : m_query(query)
        , m_kind(kind)
        , m_name(name)
    {}

    TScriptQuery &Query() const { return m_query; }
    Kind VarKind() const { return m_kind; }
    const QString &Name() const { return m_name; }

private:
    TScriptQuery &m_query;
    Kind m_kind;
    QString m_name;
};

} // namespace scriptdb
