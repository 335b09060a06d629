#pragma once

#include "velmscriptdb_global.h"

#include <velmscript/classlib.h>

#include <QVariant>

#include <map>
#include <memory>

namespace fb {
class Query;
class Transaction;
} // namespace fb

namespace scriptdb {

class TScriptSqlVar;
class TScriptTransaction;

// A statement a script makes (class TpFIBQuery): SQL, Transaction, ExecQuery, Next, Eof,
// Close, FN / FieldByName, PN / ParamByName, RowsAffected.
class VELMSCRIPTDB_EXPORT TScriptQuery : public script::Object
{
public:
    TScriptQuery();
    ~TScriptQuery() override;

    script::StringListObject &Sql() { return m_sql; }
    void SetTransaction(TScriptTransaction *transaction);
    TScriptTransaction *Transaction() const { return m_transaction; }

    void ExecQuery();
    void Next();
    bool Eof() const { return m_eof; }
    void Close();
    qint64 RowsAffected() const;

    // The parameter or field object of that name; raises when the statement has none.
    TScriptSqlVar &Var(int kind, const QString &name);
    QVariant Value(const TScriptSqlVar &var) const;
    void SetValue(const TScriptSqlVar &var, const QVariant &value);

private:
    // The statement of the current text, prepared; made again when the text changed.
    fb::Query &statement();

    script::StringListObject m_sql;
    TScriptTransaction *m_transaction = nullptr;
    std::unique_ptr<fb::Query> m_query;
    QString m_preparedText;
    bool m_eof = true;
    std::map<std::pair<int, QString>, std::unique_ptr<TScriptSqlVar>> m_vars;
};

} // namespace scriptdb
