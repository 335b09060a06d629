#include "scriptquery.h"

#include "scriptsqlvar.h"
#include "scripttransaction.h"

#include <lxlib/lxerror.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

namespace scriptdb {

TScriptQuery::TScriptQuery() = default;

TScriptQuery::~TScriptQuery() = default;

void TScriptQuery::SetTransaction(TScriptTransaction *transaction)
{
    Close();
    m_query.reset();
    m_preparedText.clear();
    m_transaction = transaction;
}

fb::Query &TScriptQuery::statement()
{
    if (!m_transaction)
        throw LxError(QStringLiteral("Transaction not assigned"));
    const QString text = m_sql.text();
    if (!m_query || text != m_preparedText) {
        m_vars.clear();
        m_query = std::make_unique<fb::Query>(m_transaction->Transaction(), text);
        m_preparedText = text;
    }
    return *m_query;
}

void TScriptQuery::ExecQuery()
{
    fb::Query &query = statement();
    m_transaction->Transaction().ensureStarted();
    query.execute();
    m_eof = !query.isSelect() || !query.next();
}

void TScriptQuery::Next()
{
    if (!m_query || !m_query->isOpen()) {
        m_eof = true;
        return;
    }
    m_eof = !m_query->next();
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

TScriptSqlVar &TScriptQuery::Var(int kind, const QString &name)
{
    fb::Query &query = statement();
    const QString key = name.toUpper();
    auto found = m_vars.find({kind, key});
    if (found != m_vars.end())
        return *found->second;
    if (kind == TScriptSqlVar::Param) {
        query.prepare();
        if (!query.hasParam(name))
            throw LxError(QStringLiteral("Parameter \"%1\" not found").arg(name));
    } else if (query.fieldIndex(name) < 0) {
        throw LxError(QStringLiteral("Field \"%1\" not found").arg(name));
    }
    auto var = std::make_unique<TScriptSqlVar>(*this, TScriptSqlVar::Kind(kind), name);
    TScriptSqlVar &result = *var;
    m_vars.emplace(std::make_pair(kind, key), std::move(var));
    return result;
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
    if (var.VarKind() != TScriptSqlVar::Param)
        throw LxError(QStringLiteral("Field \"%1\" is read-only").arg(var.Name()));
    statement().setParam(var.Name(), value);
}

} // namespace scriptdb
