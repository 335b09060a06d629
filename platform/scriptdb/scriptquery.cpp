/*
 * Implements TScriptQuery, a statement that builds an fb::Query from its SQL lines on the assigned
 * transaction and rebuilds it whenever the text changes. statement() is the entry point for most
 * operations: it raises without a transaction. Rebuilding also clears the cached parameter and
 * field objects and resets the row count and the end flag. ExecQuery and Next keep m_eof and
 * m_recordCount themselves, counting rows as they are read.
 */
#include "scriptquery.h"

#include "scriptdatabase.h"
#include "scriptsqlvar.h"
#include "scripttransaction.h"

#include <lxlib/lxerror.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

namespace scriptdb {

TScriptQuery::TScriptQuery(TScriptDatabase *database)
{
    SetDatabase(database);
}

TScriptQuery::~TScriptQuery() = default;

void TScriptQuery::SetTransaction(TScriptTransaction *transaction)
{
    // Any assignment, even of the same transaction, closes and discards the statement so it is
    // rebuilt on the new transaction.
    Close();
    m_vars.clear();
    m_query.reset();
    m_preparedText.clear();
    m_transaction = transaction;
}

void TScriptQuery::SetDatabase(TScriptDatabase *database)
{
    m_database = database;
    // The default transaction is taken only when none is set, so one already assigned is kept.
    if (database && !m_transaction && database->DefaultTransaction())
        SetTransaction(database->DefaultTransaction());
}

fb::Query &TScriptQuery::statement()
{
    if (!m_transaction)
        throw LxError(QStringLiteral("Transaction not assigned"));
    const QString text = m_sql.text();
    // Comparing the full text catches any edit to the SQL lines since the last build.
    if (!m_query || text != m_preparedText) {
        m_vars.clear();
        m_recordCount = 0;
        m_eof = true;
        m_query = std::make_unique<fb::Query>(m_transaction->Transaction(), text);
        m_preparedText = text;
    }
    return *m_query;
}

void TScriptQuery::Prepare()
{
    statement().prepare();
}

void TScriptQuery::ExecQuery()
{
    fb::Query &query = statement();
    m_transaction->Transaction().ensureStarted();
    m_recordCount = 0;
    query.execute();
    // A non-select is at Eof at once; a select reads its first row here, so RecordCount is 1 after
    // a select that has rows.
    m_eof = !query.isSelect() || !query.next();
    if (query.isSelect() && !m_eof)
        m_recordCount = 1;
}

void TScriptQuery::ExecWP(const QVariantList &values)
{
    fb::Query &query = statement();
    const QStringList names = ParamNames();
    // Fewer values than names is allowed; the remaining parameters are left as they are.
    if (values.size() > names.size())
        throw LxError(QStringLiteral("ExecWP: %1 values for %2 parameters")
                              .arg(values.size())
                              .arg(names.size()));
    for (int i = 0; i < values.size(); ++i)
        query.setParam(names[i], values[i]);
    ExecQuery();
}

void TScriptQuery::Next()
{
    // Next on a statement that was never built or is not open only sets Eof.
    if (!m_query || !m_query->isOpen()) {
        m_eof = true;
        return;
    }
    m_eof = !m_query->next();
    if (!m_eof)
        ++m_recordCount;
}

void TScriptQuery::Close()
{
    if (m_query && m_query->isOpen())
        m_query->close();
    m_eof = true;
}

qint64 TScriptQuery::RowsAffected() const
{
    return m_query ? m_query->rowsAffected() : 0;
}

QStringList TScriptQuery::ParamNames()
{
    fb::Query &query = statement();
    QStringList names;
    for (int i = 0; i < query.paramCount(); ++i) {
        const QString name = query.paramName(i);
        // Names repeated with different case count once.
        if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive))
            names << name;
    }
    return names;
}

QStringList TScriptQuery::FieldNames()
{
    fb::Query &query = statement();
    // Field names are read from the prepared statement, so prepare first.
    query.prepare();
    QStringList names;
    for (int i = 0; i < query.fieldCount(); ++i)
        names << query.fieldName(i);
    return names;
}

bool TScriptQuery::has(int kind, const QString &name)
{
    fb::Query &query = statement();
    if (kind == TScriptSqlVar::Param)
        return query.hasParam(name);
    query.prepare();
    return query.fieldIndex(name) >= 0;
}

TScriptSqlVar *TScriptQuery::FindVar(int kind, const QString &name)
{
    const QString key = name.toUpper();
    auto found = m_vars.find({kind, key});
    if (found != m_vars.end())
        return found->second.get();
    if (!has(kind, name))
        return nullptr;
    auto var = std::make_unique<TScriptSqlVar>(*this, TScriptSqlVar::Kind(kind), name);
    TScriptSqlVar *result = var.get();
    m_vars.emplace(std::make_pair(kind, key), std::move(var));
    return result;
}

TScriptSqlVar &TScriptQuery::Var(int kind, const QString &name)
{
    if (TScriptSqlVar *var = FindVar(kind, name))
        return *var;
    if (kind == TScriptSqlVar::Param)
        throw LxError(QStringLiteral("Parameter \"%1\" not found").arg(name));
    throw LxError(QStringLiteral("Field \"%1\" not found").arg(name));
}

TScriptSqlDA &TScriptQuery::List(int kind)
{
    return kind == TScriptSqlVar::Param ? m_params : m_fields;
}

QVariant TScriptQuery::Value(const TScriptSqlVar &var) const
{
    if (!m_query)
        return {};
    if (var.VarKind() == TScriptSqlVar::Param)
        return m_query->param(var.Name());
    if (!m_query->hasRow())
        throw LxError(QStringLiteral("No current record for field \"%1\"").arg(var.Name()));
    return m_query->value(var.Name());
}

void TScriptQuery::SetValue(const TScriptSqlVar &var, const QVariant &value)
{
    // Fields are read-only here; only parameters can be set.
    if (var.VarKind() != TScriptSqlVar::Param)
        throw LxError(QStringLiteral("Field \"%1\" is read-only").arg(var.Name()));
    statement().setParam(var.Name(), value);
}

} // namespace scriptdb
