#pragma once

#include "scriptsqlvar.h"
#include "velmscriptdb_global.h"

#include <velmscript/object.h>

namespace scriptdb {

class TScriptQuery;

// The parameters or the fields of a statement as one list (class TFIBXSQLDA): Count,
// Items[Index] (default), ByName, ParamByName and FindParam (nil for a name it lacks). Owned
// by its statement.
class VELMSCRIPTDB_EXPORT TScriptSqlDA : public script::Object
{
public:
    TScriptSqlDA(TScriptQuery &query, TScriptSqlVar::Kind kind)
        : m_query(query)
        , m_kind(kind)
    {}
    TScriptQuery &Query() const { return m_query; }
    TScriptSqlVar::Kind VarKind() const { return m_kind; }

private:
    TScriptQuery &m_query;
    TScriptSqlVar::Kind m_kind;
};

} // namespace scriptdb
