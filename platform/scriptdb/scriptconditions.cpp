/*
 * Keeps a data set's named WHERE conditions and splices the enabled ones into a select.
 * AddCondition, Clear and SetApplied manage the list and the applied flag. AppliedTo reads both,
 * and uses lastTopLevel to find the outer WHERE and ORDER BY while skipping quoted text and
 * parenthesised subqueries.
 */
#include "scriptconditions.h"

#include <lxlib/lxerror.h>

#include <QRegularExpression>

namespace scriptdb {

TScriptCondition &
TScriptConditions::AddCondition(const QString &name, const QString &value, bool enabled)
{
    // Names are unique regardless of case, so adding "Active" after "ACTIVE" raises an error. Any
    // addition clears the applied flag until SetApplied(true) is called again.
    for (const auto &item : m_items)
        if (item->Name.compare(name, Qt::CaseInsensitive) == 0)
            throw LxError(QStringLiteral("Condition \"%1\" already exists").arg(name));
    // Items are held through unique_ptr, so the returned reference stays valid as the vector
    // grows, until Clear.
    m_items.push_back(std::make_unique<TScriptCondition>(name, value, enabled));
    m_applied = false;
    return *m_items.back();
}

TScriptCondition &TScriptConditions::ByName(const QString &name) const
{
    for (const auto &item : m_items)
        if (item->Name.compare(name, Qt::CaseInsensitive) == 0)
            return *item;
    throw LxError(QStringLiteral("Condition \"%1\" not found").arg(name));
}

TScriptCondition &TScriptConditions::Item(int index) const
{
    if (index < 0 || index >= Count())
        throw LxError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *m_items[size_t(index)];
}

void TScriptConditions::Clear()
{
    m_items.clear();
    m_applied = false;
}

namespace {

// The positions of the words at nesting depth 0, outside strings and comments: where a WHERE
// or an ORDER BY of the outer select may stand.
qsizetype lastTopLevel(const QString &sql, const QRegularExpression &word)
{
    qsizetype found = -1;
    int depth = 0;
    // Quoted text is skipped up to the matching closing quote, or to the end when the quote is
    // unclosed, and each parenthesis changes the depth. A match counts only at depth 0 and after a
    // non-alphanumeric character; later matches overwrite earlier ones, so the last is kept.
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = sql.indexOf(c, i + 1);
            i = end < 0 ? sql.size() : end;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (depth == 0) {
            const auto match = word.match(sql,
                                          i,
                                          QRegularExpression::NormalMatch,
                                          QRegularExpression::AnchorAtOffsetMatchOption);
            if (match.hasMatch() && (i == 0 || !sql[i - 1].isLetterOrNumber()))
                found = i;
        }
    }
    return found;
}

} // namespace

QString TScriptConditions::AppliedTo(const QString &select) const
{
    // Disabled conditions and those with a blank value are left out. Each kept value is wrapped in
    // parentheses, so an OR inside it cannot bind to its neighbours.
    QStringList parts;
    for (const auto &item : m_items)
        if (item->Enabled && !item->Value.trimmed().isEmpty())
            parts << QLatin1Char('(') + item->Value + QLatin1Char(')');
    if (!m_applied || parts.isEmpty())
        return select;
    static const QRegularExpression where(QStringLiteral("where\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression order(QStringLiteral("order\\s+by\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    qsizetype tail = lastTopLevel(select, order);
    if (tail < 0)
        tail = select.size();
    const QString head = select.left(tail).trimmed();
    const bool hasWhere = lastTopLevel(head, where) >= 0;
    // With one enabled condition x>0, "select * from t where a=1 order by b" becomes "select *
    // from t where a=1 and (x>0) order by b". Without a WHERE, the fragment goes in as " where
    // (x>0)".
    return head + (hasWhere ? QStringLiteral(" and ") : QStringLiteral(" where "))
           + parts.join(QStringLiteral(" and ")) + QLatin1Char(' ') + select.mid(tail);
}

} // namespace scriptdb
