#pragma once

#include "scriptsqlda.h"
#include "velmscriptdb_global.h"

#include <velmscript/classlib.h>

#include <QStringList>
#include <QVariant>

#include <map>
#include <memory>

namespace fb {
class Query;
class Transaction;
} // namespace fb

namespace scriptdb {

class TScriptDatabase;
class TScriptSqlVar;
class TScriptTransaction;

// A statement a script makes (class TpFIBQuery): SQL, Database, Transaction, ExecQuery, ExecWP,
// Next, Eof, Close, RecordCount, IsEmpty, Params / Fields, FN / FieldByName, PN / ParamByName,
// RowsAffected. Made with a database, it takes that database's default transaction.
class VELMSCRIPTDB_EXPORT TScriptQuery : public script::ComponentObject
{
public:
    explicit TScriptQuery(TScriptDatabase *database = nullptr);
    ~TScriptQuery() override;

    script::StringListObject &Sql() { return m_sql; }
    void SetTransaction(TScriptTransaction *transaction);
    TScriptTransaction *Transaction() const { return m_transaction; }
    // Sets the database; without a transaction of its own the statement takes the database's
    // default one.
    void SetDatabase(TScriptDatabase *database);
    TScriptDatabase *Database() const { return m_database; }

    void Prepare();
    void ExecQuery();
    // Sets the parameters in the order of their first occurrence (one value a name), then
    // executes; more values than parameters raise.
    void ExecWP(const QVariantList &values);
    void Next();
    bool Eof() const { return m_eof; }
    void Close();
    qint64 RowsAffected() const;
    // Rows read so far from the open select.
    qint64 RecordCount() const { return m_recordCount; }
    // Whether the last select gave no row (true before any was run).
    bool IsEmpty() const { return m_recordCount == 0; }

    // The names of the parameters (each once, in order) and of the fields of the prepared text.
    QStringList ParamNames();
    QStringList FieldNames();

    // The parameter or field object of that name; raises when the statement has none.
    TScriptSqlVar &Var(int kind, const QString &name);
    // Null when the statement has no such parameter or field.
    TScriptSqlVar *FindVar(int kind, const QString &name);
    TScriptSqlDA &List(int kind);
    QVariant Value(const TScriptSqlVar &var) const;
    void SetValue(const TScriptSqlVar &var, const QVariant &value);

private:
    // The statement of the current text, prepared; made again when the text changed.
    fb::Query &statement();
    bool has(int kind, const QString &name);

    script::StringListObject m_sql;
    TScriptDatabase *m_database = nullptr;
    TScriptTransaction *m_transaction = nullptr;
    std::unique_ptr<fb::Query> m_query;
    QString m_preparedText;
    bool m_eof = true;
    qint64 m_recordCount = 0;
    std::map<std::pair<int, QString>, std::unique_ptr<TScriptSqlVar>> m_vars;
    TScriptSqlDA m_params{*this, TScriptSqlVar::Param};
    TScriptSqlDA m_fields{*this, TScriptSqlVar::Field};
};

} // namespace scriptdb
