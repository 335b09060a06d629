/*
 * Turns stored ORDER BY text into known fields with directions, writes an order back as text, and
 * changes the order when a column is chosen for sorting.
 */
#include "sortorder.h"

#include <QRegularExpression>

#include <algorithm>

std::optional<TSortOrder> TSortOrder::Parse(const QString &text, const QStringList &fields)
{
    static const QRegularExpression item(
            QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_$]*)(?:\\s+(ASC|DESC))?\\s*$"),
            QRegularExpression::CaseInsensitiveOption);
    QList<Item> items;
    // Blank text is a valid empty order, not a failure.
    if (text.trimmed().isEmpty())
        return TSortOrder();
    for (const QString &part : text.split(u',')) {
        const QRegularExpressionMatch match = item.match(part);
        if (!match.hasMatch())
            return std::nullopt;
        // The stored name is the field list's trimmed spelling; "name desc" against the field "
        // NAME" gives the item NAME, descending.
        const auto known = std::find_if(fields.cbegin(), fields.cend(), [&](const QString &f) {
            return f.trimmed().compare(match.captured(1), Qt::CaseInsensitive) == 0;
        });
        if (known == fields.cend())
            return std::nullopt;
        items.append({known->trimmed(),
                      match.captured(2).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0});
    }
    return TSortOrder(items);
}

QString TSortOrder::Text() const
{
    QStringList parts;
    for (const Item &item : m_items)
        parts << (item.descending ? item.field + QStringLiteral(" DESC") : item.field);
    return parts.join(QStringLiteral(", "));
}

void TSortOrder::SortBy(const QString &field, bool add)
{
    const auto found = std::find_if(m_items.begin(), m_items.end(), [&field](const Item &item) {
        return item.field.compare(field, Qt::CaseInsensitive) == 0;
    });
    if (add) {
        if (found != m_items.end())
            found->descending = !found->descending;
        else
            m_items.append({field, false});
        return;
    }
    // Only a one-field ascending order on the same field turns descending: [A] then A gives [A
    // DESC], [A DESC] then A gives [A], and [A, B] then A gives [A].
    const bool descending = found != m_items.end() && m_items.size() == 1 && !found->descending;
    m_items = {{field, descending}};
}
