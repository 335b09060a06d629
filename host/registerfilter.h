#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantHash>

#include <vector>

class TLxField;

// The register's filter without widgets: conditions on the register's fields in И/ИЛИ groups,
// the WHERE text they make with every value a named parameter, and the stored form.
//
// The WHERE text is made of the field repository's column expressions only (never of stored
// text), so a stored or typed value can only ever be a parameter's value.
class TRegisterFilter
{
public:
    // What the filter can ask of a field, from the repository's editor kind.
    enum class FieldKind { Text, List, Lookup, Date, Boolean, None };

    // Operators; the ids are the stored form's.
    enum class Op {
        Exactly,  // text equal, case ignored
        Contains, // text contained, case ignored
        Starts,   // text starts with, case ignored
        Equals,
        NotEqual,
        Less,
        Greater,
        Between,
        On, // dates
        Before,
        After,
        Empty,
        Yes, // check boxes
        No,
    };

    struct Node
    {
        bool group = false;
        bool orGroup = false; // a group: ИЛИ, else И
        bool enabled = true;
        QString field;
        Op op = Op::Equals;
        QStringList values; // as typed: dates dd.MM.yyyy
        std::vector<Node> children;
    };

    // The WHERE text and its parameters' values.
    struct Sql
    {
        QString where;
        QVariantHash params;
        bool operator==(const Sql &other) const = default;
    };

    TRegisterFilter();

    Node &Root() { return m_root; }
    const Node &Root() const { return m_root; }
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool filtered) { m_filtered = filtered; }

    // Adds a condition at the end of the top group.
    Node &AddCondition(const QString &field, Op op, const QStringList &values = {});
    // Conditions (not groups) anywhere in the tree.
    int ConditionCount() const;
    // True when a condition names the field (case ignored); with anyCondition false only a
    // switched-on condition (in switched-on groups) counts.
    bool HasCondition(const QString &field, bool anyCondition) const;
    // The fields the conditions name, upper case.
    QStringList ConditionFields(bool anyCondition) const;
    void DeleteFieldConditions(const QString &field);
    void Clear();

    // The WHERE text for the register's fields (others are left out) in its mode; empty when no
    // complete switched-on condition remains. A bad value raises LxError naming the field.
    Sql BuildSql(const QStringList &registerFields, bool history) const;
    // Raises LxError naming the source and the item for an unknown field or operator or a bad
    // value (incomplete conditions, without a value, are allowed).
    void Check(const QString &source) const;

    // One line of XML: conditions, switches, values and Filtered.
    QString ToText() const;
    // Replaces the filter by the stored one; raises LxError naming the source when the text is
    // not a stored filter of this form or holds a bad item (the filter is then unchanged).
    void FromText(const QString &text, const QString &source);
    // True when the text looks like our stored form (a filter stored otherwise is dropped).
    static bool IsStoredForm(const QString &text);

    static FieldKind KindOf(const TLxField &field);
    static QList<Op> OperatorsFor(FieldKind kind);
    static QString OpId(Op op);
    static bool OpFromId(const QString &id, Op &op);
    static QString OpCaption(Op op);
    // How many values the operator takes (0, 1 or 2).
    static int ValueCount(Op op);
    // The fields a condition may name: the register's field set, without hidden fields and
    // the key.
    static bool Filterable(const QString &field);

private:
    QString nodeSql(const Node &node,
                    const QStringList &registerFields,
                    bool history,
                    QVariantHash &params) const;
    QString conditionSql(const Node &node,
                         const QStringList &registerFields,
                         bool history,
                         QVariantHash &params) const;

    Node m_root;
    bool m_filtered = false;
};
