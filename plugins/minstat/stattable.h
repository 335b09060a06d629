#pragma once

#include <lxlib/xmldatasource.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// A column of a TStatTable: its name, its kind as XML data packets type it and, for text, the
// width.
struct TStatColumn
{
    QString name;
    TXMLFieldDef::Kind kind = TXMLFieldDef::String;
    int size = 0; // the width of a text column, 0 for the others

    bool operator==(const TStatColumn &other) const = default;
};

// A test of a filter: the column's value equals the value (text compared without trailing
// blanks, as CHAR columns come padded).
struct TStatCondition
{
    QString column;
    QVariant value;
};

// The rows of a package in memory: typed columns and rows of values (a null is an invalid
// QVariant). Packages hold at most some thousands of rows, so everything is done by walking
// them. Rows are read from and written to XML data packets with their types and widths.
class TStatTable
{
public:
    const QList<TStatColumn> &Columns() const { return m_columns; }
    void SetColumns(const QList<TStatColumn> &columns);
    int ColumnCount() const { return int(m_columns.size()); }
    // -1 when there is none; names compared without regard to case.
    int ColumnIndex(const QString &name) const;
    // Raises LxError naming the column when there is none.
    int CheckedColumnIndex(const QString &name) const;

    int RowCount() const { return int(m_rows.size()); }
    const QVariant &Value(int row, int column) const { return m_rows.at(row).at(column); }
    QVariant Value(int row, const QString &column) const;
    // The value converted to the column's kind; raises LxError naming the column and the value
    // when it does not convert.
    void SetValue(int row, int column, const QVariant &value);
    const QVariantList &Row(int row) const { return m_rows.at(row); }

    // A row of nulls at the end; its index.
    int AppendRow();
    // Every row of another table, column by column by name: columns this table lacks are left
    // out, values converted to this table's kinds (LxError naming the column and value when one
    // does not convert; then nothing is appended). A table without columns takes the other's.
    void AppendRowsFrom(const TStatTable &other, const QList<int> &rows = {});
    void Clear() { m_rows.clear(); }
    // Deletes the rows whose column equals the value; the number deleted.
    int DeleteRows(const QString &column, const QVariant &value);

    // The rows that pass every condition, in order.
    QList<int> FilterRows(const QList<TStatCondition> &conditions) const;
    // One row per distinct combination of the key columns among the given rows, in the order
    // the combinations first appear: the first row's values, the sum columns added up over the
    // combination's rows (a null counts 0).
    TStatTable
    GroupSum(const QList<int> &rows, const QStringList &keys, const QStringList &sums) const;
    // For GroupSum's result: the source rows of each result row.
    const QList<QList<int>> &GroupSources() const { return m_groupSources; }
    // Rows reordered by a column's text (locale-aware).
    void SortBy(const QString &column);

    // Reads an XML data packet; raises LxError naming the file and, for a bad value, the row,
    // field and value. Type names of other producers (i1, i2, i8, r4, fixed, dateTime…) are
    // read as the nearest kind. displayName stands for the file in messages.
    static TStatTable Load(const QString &fileName, const QString &displayName = {});
    // Writes the rows as an XML data packet in windows-1251 (written to a temporary file and
    // renamed over fileName); raises LxError naming the file.
    void Save(const QString &fileName) const;
    QByteArray ToPacket() const;

    // The value of text for a column of that kind, or an invalid QVariant when it does not fit.
    static QVariant Convert(const QVariant &value, const TStatColumn &column, bool *ok);

private:
    QList<TStatColumn> m_columns;
    QList<QVariantList> m_rows;
    QList<QList<int>> m_groupSources;
};
