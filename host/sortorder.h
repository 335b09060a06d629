#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The register's sort order as field names and directions. Only this form reaches the select:
// a stored order is read back through Parse, which takes nothing but known field names.
class TSortOrder
{
public:
    struct Item
    {
        QString field;
        bool descending = false;
    };

    TSortOrder() = default;
    explicit TSortOrder(QList<Item> items)
        : m_items(std::move(items))
    {}

    // An ORDER BY list "NAME [ASC|DESC], ..." whose names are all among fields (compared
    // case-insensitively; the name is taken as the list spells it); nullopt for any other text.
    static std::optional<TSortOrder> Parse(const QString &text, const QStringList &fields);

    const QList<Item> &Items() const { return m_items; }
    bool IsEmpty() const { return m_items.isEmpty(); }
    // "NAME, NAME DESC"; empty for no order.
    QString Text() const;
    // Sorting by field: alone (the same single field again turns the direction) or, with add,
    // as one more sort field (a field already in the order turns its direction).
    void SortBy(const QString &field, bool add);

private:
    QList<Item> m_items;
};
