/*
 * Holds a package's rows in memory as typed columns and QVariant cells, with an invalid QVariant
 * for null. Load reads an XML data packet through TXMLDataSource after a separate pass over the
 * FIELD elements to type the columns it cannot. Convert is the one coercion path for SetValue,
 * AppendRowsFrom, FilterRows and Load. FilterRows, DeleteRows and GroupSum compare cells through
 * sameValue and keyHash, which match text regardless of trailing blanks. GroupSum records the
 * source rows of each group and SortBy keeps them aligned with the rows. ToPacket and Save stream
 * the rows through StatTableSource into DS2XML.
 */
#include "stattable.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmpacket/ds2xml.h>
#include <velmpacket/packetsource.h>

#include <QBuffer>
#include <QCollator>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QMultiHash>
#include <QSaveFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <numeric>

namespace {

QStringView trimmedView(const QVariant &value, QString &holder)
{
    // A QString variant is viewed in place without a copy; any other value is converted into
    // holder, which must outlive the returned view. Only trailing spaces are removed: "ABC  "
    // becomes "ABC".
    QStringView view;
    if (value.typeId() == QMetaType::QString) {
        view = *static_cast<const QString *>(value.constData());
    } else {
        holder = value.toString();
        view = holder;
    }
    while (!view.isEmpty() && view.back() == u' ')
        view.chop(1);
    return view;
}

bool sameValue(const QVariant &a, const QVariant &b, TXMLFieldDef::Kind kind)
{
    // A null equals only another null, so a null and 0 differ.
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    // Both sides are converted to the column's kind, so the text "5" and the integer 5 match in an
    // Integer column. Time, Blob and String all fall to the trimmed-text comparison.
    switch (kind) {
    case TXMLFieldDef::Integer:
        return a.toLongLong() == b.toLongLong();
    case TXMLFieldDef::Float:
        return a.toDouble() == b.toDouble();
    case TXMLFieldDef::Boolean:
        return a.toBool() == b.toBool();
    case TXMLFieldDef::Date:
        return a.toDate() == b.toDate();
    case TXMLFieldDef::DateTime:
        return a.toDateTime() == b.toDateTime();
    default: {
        QString ha, hb;
        return trimmedView(a, ha) == trimmedView(b, hb);
    }
    }
}

// A hash of a key value that agrees with sameValue.
size_t keyHash(const QVariant &value, TXMLFieldDef::Kind kind)
{
    // All nulls share one fixed hash, matching sameValue's rule that nulls equal each other.
    if (!value.isValid())
        return 0x9e3779b9u;
    switch (kind) {
    case TXMLFieldDef::Integer:
    case TXMLFieldDef::Boolean:
        return qHash(value.toLongLong());
    case TXMLFieldDef::Float:
        return qHash(value.toDouble());
    case TXMLFieldDef::Date:
    // Date and DateTime both hash their millisecond count since the epoch.
    case TXMLFieldDef::DateTime:
        return qHash(value.toDateTime().toMSecsSinceEpoch());
    default: {
        QString holder;
        return qHash(trimmedView(value, holder));
    }
    }
}

// Kinds of the type names other producers of the format write.
TXMLFieldDef::Kind foreignKind(QStringView type)
{
    static const QHash<QString, TXMLFieldDef::Kind> kinds = {
            {QStringLiteral("i1"), TXMLFieldDef::Integer},
            {QStringLiteral("i2"), TXMLFieldDef::Integer},
            {QStringLiteral("i8"), TXMLFieldDef::Integer},
            {QStringLiteral("ui1"), TXMLFieldDef::Integer},
            {QStringLiteral("ui2"), TXMLFieldDef::Integer},
            {QStringLiteral("ui4"), TXMLFieldDef::Integer},
            {QStringLiteral("r4"), TXMLFieldDef::Float},
            {QStringLiteral("fixed"), TXMLFieldDef::Float},
            {QStringLiteral("fixedfmt"), TXMLFieldDef::Float},
            {QStringLiteral("datetime"), TXMLFieldDef::DateTime},
            {QStringLiteral("string.uni"), TXMLFieldDef::String},
    };
    // Names are lowered before lookup, so "I2" works too; a name not in the table, or an empty
    // one, becomes String.
    return kinds.value(type.toString().toLower(), TXMLFieldDef::String);
}

// The type names of the FIELD elements, read before the rows.
QHash<QString, QString> fieldTypes(const QString &fileName)
{
    QHash<QString, QString> types;
    QFile file(fileName);
    // An unreadable file gives an empty map, which makes every column of unknown kind a String.
    if (!file.open(QIODevice::ReadOnly))
        return types;
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()
            && reader.name().compare(QLatin1String("FIELD"), Qt::CaseInsensitive) == 0) {
            const QXmlStreamAttributes a = reader.attributes();
            // Keys are upper-cased, and Load looks them up upper-cased too, so attrname case does
            // not matter.
            types.insert(a.value(QLatin1String("attrname")).toString().toUpper(),
                         a.value(QLatin1String("fieldtype")).toString());
        } else if (reader.isEndElement()
                   && reader.name().compare(QLatin1String("FIELDS"), Qt::CaseInsensitive) == 0) {
            // The scan stops at the end of FIELDS, so the row data is never walked in this pass.
            break;
        }
    }
    return types;
}

// A table's rows as the packet writer walks them.
class StatTableSource : public TPacketSource
{
public:
    // Only references are kept, so the source must not outlive the table's lists; ToPacket keeps
    // it within its own scope.
    StatTableSource(const QList<TStatColumn> &columns, const QList<QVariantList> &rows)
        : m_columns(columns)
        , m_rows(rows)
    {}

    QList<TPacketField> Fields() const override
    {
        QList<TPacketField> fields;
        for (const TStatColumn &column : m_columns)
            fields.append({column.name, typeOf(column.kind), column.size});
        return fields;
    }
    // m_row starts at -1, so the first Next moves to row 0, and Next returns false once the last
    // row is passed.
    bool Next() override { return ++m_row < m_rows.size(); }
    bool IsNull(int field) const override
    {
        const QVariant &value = m_rows.at(m_row).at(field);
        // An invalid and a null QVariant are both written as null.
        return !value.isValid() || value.isNull();
    }
    QVariant Value(int field) const override { return m_rows.at(m_row).at(field); }

private:
    static TPacketFieldType typeOf(TXMLFieldDef::Kind kind)
    {
        switch (kind) {
        case TXMLFieldDef::String:
            return TPacketFieldType::String;
        case TXMLFieldDef::Integer:
            return TPacketFieldType::Integer;
        case TXMLFieldDef::Boolean:
            return TPacketFieldType::Boolean;
        case TXMLFieldDef::Float:
            return TPacketFieldType::Float;
        case TXMLFieldDef::Date:
            return TPacketFieldType::Date;
        case TXMLFieldDef::Time:
            return TPacketFieldType::Time;
        case TXMLFieldDef::DateTime:
            return TPacketFieldType::DateTime;
        case TXMLFieldDef::Blob:
            return TPacketFieldType::BinaryBlob;
        case TXMLFieldDef::Unknown:
            // Unknown kinds become Unsupported for the writer.
            break;
        }
        return TPacketFieldType::Unsupported;
    }

    const QList<TStatColumn> &m_columns;
    const QList<QVariantList> &m_rows;
    int m_row = -1;
};

} // namespace

void TStatTable::SetColumns(const QList<TStatColumn> &columns)
{
    m_columns = columns;
    // Existing rows are dropped because their cells would no longer match the new columns.
    m_rows.clear();
}

int TStatTable::ColumnIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int TStatTable::CheckedColumnIndex(const QString &name) const
{
    const int index = ColumnIndex(name);
    if (index < 0)
        throw LxError(LxTr("Поле \"%1\" не найдено").arg(name));
    return index;
}

QVariant TStatTable::Value(int row, const QString &column) const
{
    return Value(row, CheckedColumnIndex(column));
}

QVariant TStatTable::Convert(const QVariant &value, const TStatColumn &column, bool *ok)
{
    *ok = true;
    if (!value.isValid() || value.isNull())
        return {};
    const bool isText = value.typeId() == QMetaType::QString;
    const QString text = isText ? value.toString().trimmed() : QString();
    if (isText && text.isEmpty() && column.kind != TXMLFieldDef::String)
        return {};
    switch (column.kind) {
    case TXMLFieldDef::Integer: {
        // Text "12" gives 12; "1.5" sets ok false and yields null.
        const qint64 n = isText ? text.toLongLong(ok) : value.toLongLong(ok);
        return *ok ? QVariant(n) : QVariant();
    }
    case TXMLFieldDef::Float: {
        const double d
                = isText ? QString(text).replace(u',', u'.').toDouble(ok) : value.toDouble(ok);
        return *ok ? QVariant(d) : QVariant();
    }
    case TXMLFieldDef::Boolean:
        if (!isText)
            return value.toBool();
        // Only the exact texts TRUE, 1, FALSE and 0 are taken; "true" fails.
        if (text == QLatin1String("TRUE") || text == QLatin1String("1"))
            return true;
        if (text == QLatin1String("FALSE") || text == QLatin1String("0"))
            return false;
        *ok = false;
        return {};
    case TXMLFieldDef::Date: {
        QDate date = isText ? QDate() : value.toDate();
        // The formats are tried in turn until one parses. Only the text before any 'T' is parsed,
        // so a date-time text yields its date. A non-text input is already a date, and the loop
        // skips it.
        for (const char *format : {"yyyyMMdd", "dd.MM.yyyy", "yyyy-MM-dd"}) {
            if (isText && !date.isValid())
                date = QDate::fromString(
                        text.left(text.indexOf(u'T') < 0 ? text.size() : text.indexOf(u'T')),
                        QLatin1String(format));
        }
        *ok = date.isValid();
        return *ok ? QVariant(date) : QVariant();
    }
    case TXMLFieldDef::DateTime: {
        if (!isText) {
            // A QDate value becomes the start of that day.
            const QDateTime dt = value.typeId() == QMetaType::QDate ? value.toDate().startOfDay()
                                                                    : value.toDateTime();
            *ok = dt.isValid();
            return *ok ? QVariant(dt) : QVariant();
        }
        TXMLFieldDef def;
        def.kind = TXMLFieldDef::DateTime;
        // Text first goes through TXMLFieldDef's own DateTime parsing, with ISO format as the
        // fallback.
        QVariant v = def.Value(text);
        if (!v.isValid())
            v = QDateTime::fromString(text, Qt::ISODate);
        *ok = v.isValid() && v.toDateTime().isValid();
        return *ok ? v : QVariant();
    }
    case TXMLFieldDef::Time: {
        // Time text must be in HHmmss form.
        const QTime t = isText ? QTime::fromString(text, QStringLiteral("HHmmss")) : value.toTime();
        *ok = t.isValid();
        return *ok ? QVariant(t) : QVariant();
    }
    case TXMLFieldDef::Blob:
        return value.toByteArray();
    // String and Unknown both become plain text.
    default:
        return value.toString();
    }
}

void TStatTable::SetValue(int row, int column, const QVariant &value)
{
    bool ok = false;
    // Converting before storing leaves the cell unchanged when the value is rejected.
    const QVariant converted = Convert(value, m_columns.at(column), &ok);
    if (!ok)
        throw LxError(LxTr("Значение \"%1\" не подходит для поля \"%2\"")
                              .arg(value.toString(), m_columns.at(column).name));
    m_rows[row][column] = converted;
}

int TStatTable::AppendRow()
{
    m_rows.append(QVariantList(m_columns.size()));
    return int(m_rows.size()) - 1;
}

void TStatTable::AppendRowsFrom(const TStatTable &other, const QList<int> &rows)
{
    if (m_columns.isEmpty())
        m_columns = other.m_columns;
    // Columns are matched by name without regard to case; a column the other table lacks gets -1
    // and stays null in every appended row.
    QList<int> sourceOf(m_columns.size(), -1);
    for (int c = 0; c < m_columns.size(); ++c)
        sourceOf[c] = other.ColumnIndex(m_columns.at(c).name);

    QList<int> selected = rows;
    // An empty list means every row, numbered 0 to RowCount-1.
    if (rows.isEmpty()) {
        selected.resize(other.RowCount());
        std::iota(selected.begin(), selected.end(), 0);
    }
    // Rows are built in a separate list and appended only at the end, so a rejected value leaves
    // the existing rows unchanged.
    QList<QVariantList> appended;
    appended.reserve(selected.size());
    for (const int r : selected) {
        QVariantList values(m_columns.size());
        for (int c = 0; c < m_columns.size(); ++c) {
            if (sourceOf[c] < 0)
                continue;
            const QVariant &source = other.Value(r, sourceOf[c]);
            bool ok = false;
            values[c] = Convert(source, m_columns.at(c), &ok);
            if (!ok)
                throw LxError(LxTr("Значение \"%1\" не подходит для поля \"%2\"")
                                      .arg(source.toString(), m_columns.at(c).name));
        }
        appended.append(values);
    }
    m_rows.append(appended);
}

int TStatTable::DeleteRows(const QString &column, const QVariant &value)
{
    const int c = CheckedColumnIndex(column);
    const auto kind = m_columns.at(c).kind;
    const qsizetype before = m_rows.size();
    // The value is not converted first; each cell is matched through sameValue under the column's
    // kind, so in a text column "01 " also deletes "01".
    m_rows.removeIf([&](const QVariantList &row) { return sameValue(row.at(c), value, kind); });
    return int(before - m_rows.size());
}

QList<int> TStatTable::FilterRows(const QList<TStatCondition> &conditions) const
{
    struct Test
    {
        int column;
        TXMLFieldDef::Kind kind;
        QVariant value;
        QString text; // the value of a text column without trailing blanks
    };
    QList<Test> tests;
    for (const TStatCondition &condition : conditions) {
        // An unknown column raises. Each condition's value is converted once to its column's kind
        // before any row is read.
        const int c = CheckedColumnIndex(condition.column);
        bool ok = false;
        const QVariant value = Convert(condition.value, m_columns.at(c), &ok);
        if (!ok)
            return {}; // a value of another kind matches no row
        QString holder;
        const bool text = m_columns.at(c).kind == TXMLFieldDef::String;
        tests.append({c,
                      m_columns.at(c).kind,
                      value,
                      text && value.isValid() ? trimmedView(value, holder).toString() : QString()});
    }
    QList<int> result;
    for (int r = 0; r < m_rows.size(); ++r) {
        const QVariantList &row = m_rows.at(r);
        bool pass = true;
        // Conditions are joined by AND, and the first one that fails ends the row's check; with no
        // conditions every row index is returned.
        for (const Test &test : tests) {
            const QVariant &value = row.at(test.column);
            if (test.kind == TXMLFieldDef::String && test.value.isValid() && value.isValid()) {
                QString holder;
                pass = trimmedView(value, holder) == test.text;
            } else {
                pass = sameValue(value, test.value, test.kind);
            }
            if (!pass)
                break;
        }
        if (pass)
            result.append(r);
    }
    return result;
}

TStatTable
TStatTable::GroupSum(const QList<int> &rows, const QStringList &keys, const QStringList &sums) const
{
    QList<int> keyColumns;
    for (const QString &key : keys)
        keyColumns.append(CheckedColumnIndex(key));
    QList<int> sumColumns;
    QList<bool> isFloat;
    for (const QString &sum : sums) {
        sumColumns.append(CheckedColumnIndex(sum));
        // Float columns are summed as doubles; every other sum column goes through toLongLong, so
        // nulls and non-numeric text add 0.
        isFloat.append(m_columns.at(sumColumns.last()).kind == TXMLFieldDef::Float);
    }

    TStatTable result;
    // The result keeps all of this table's columns, so non-summed columns carry each group's first
    // row's values.
    result.m_columns = m_columns;
    // Groups by the hash of their keys; rows of equal hashes are told apart by their values.
    QMultiHash<size_t, int> groupsByHash;
    QList<QList<qint64>> integers; // per group, per sum column
    QList<QList<double>> floats;
    const auto sameKeys = [&](const QVariantList &a, const QVariantList &b) {
        for (const int c : keyColumns) {
            if (!sameValue(a.at(c), b.at(c), m_columns.at(c).kind))
                return false;
        }
        return true;
    };
    for (const int r : rows) {
        const QVariantList &row = m_rows.at(r);
        size_t hash = 0;
        for (const int c : keyColumns)
            hash = hash * 31 + keyHash(row.at(c), m_columns.at(c).kind);
        int group = -1;
        // Only entries with this hash are walked; their stored first rows are compared key by key,
        // so a hash collision does not merge groups.
        for (auto it = groupsByHash.constFind(hash); it != groupsByHash.cend() && it.key() == hash;
             ++it) {
            if (sameKeys(result.m_rows.at(*it), row)) {
                group = *it;
                break;
            }
        }
        if (group < 0) {
            group = int(result.m_rows.size());
            groupsByHash.insert(hash, group);
            // A new group starts from a copy of its first row and from zeroed sums.
            result.m_rows.append(row);
            result.m_groupSources.append(QList<int>());
            integers.append(QList<qint64>(sumColumns.size(), 0));
            floats.append(QList<double>(sumColumns.size(), 0.0));
        }
        // The source index is this table's row number, which SetValue-style callers use to reach
        // the original row.
        result.m_groupSources[group].append(r);
        for (int i = 0; i < sumColumns.size(); ++i) {
            const QVariant &value = row.at(sumColumns[i]);
            if (isFloat[i])
                floats[group][i] += value.toDouble();
            else
                integers[group][i] += value.toLongLong();
        }
    }
    // The sums overwrite the first row's values. Rows with SPECIALITYID 7, 9, 7 and CS1 2, 3, 4
    // give group 7 (rows 0 and 2, CS1 6), then group 9 (row 1, CS1 3).
    for (int g = 0; g < result.m_rows.size(); ++g) {
        QVariantList &target = result.m_rows[g];
        for (int i = 0; i < sumColumns.size(); ++i)
            target[sumColumns[i]] = isFloat[i] ? QVariant(floats[g][i]) : QVariant(integers[g][i]);
    }
    return result;
}

void TStatTable::SortBy(const QString &column)
{
    const int c = CheckedColumnIndex(column);
    // Numeric mode sorts "10" after "2". The collator uses the default locale and is built once
    // per thread.
    static thread_local const QCollator collator = [] {
        QCollator c;
        c.setNumericMode(true);
        return c;
    }();
    QList<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    // The stable sort keeps rows with equal keys in their old order; a null sorts as empty text.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return collator.compare(m_rows.at(a).at(c).toString(), m_rows.at(b).at(c).toString()) < 0;
    });
    QList<QVariantList> rows;
    QList<QList<int>> sources;
    for (const int r : order) {
        rows.append(m_rows.at(r));
        if (r < m_groupSources.size())
            sources.append(m_groupSources.at(r));
    }
    m_rows = rows;
    // Sources are replaced only when every row had one, so a table that did not come from GroupSum
    // keeps its empty sources.
    if (sources.size() == m_rows.size())
        m_groupSources = sources;
}

TStatTable TStatTable::Load(const QString &fileName, const QString &displayName)
{
    const QString shownName = displayName.isEmpty() ? fileName : displayName;
    // The FIELD types are read in a separate pass because the data source reports unknown kinds
    // for foreign type names.
    const QHash<QString, QString> types = fieldTypes(fileName);
    TXMLDataSource source(fileName);
    TStatTable table;
    int rowNumber = 0;
    const bool parsed = source.Parse(
            [&] {
                for (int i = 0; i < source.FieldCount(); ++i) {
                    const TXMLFieldDef &field = source.Field(i);
                    TStatColumn column{field.name, field.kind, field.size};
                    if (field.kind == TXMLFieldDef::Unknown)
                        column.kind = foreignKind(types.value(field.name.toUpper()));
                    // Non-text columns get width 0; a text column without a width gets 255.
                    if (column.kind != TXMLFieldDef::String)
                        column.size = 0;
                    else if (column.size <= 0)
                        column.size = 255;
                    table.m_columns.append(column);
                }
            },
            [&](const QXmlStreamAttributes &attributes) {
                // Rows are numbered from 1 for the error message.
                ++rowNumber;
                QVariantList values(table.m_columns.size());
                for (const QXmlStreamAttribute &attribute : attributes) {
                    // Attributes naming no column are ignored, and columns without an attribute
                    // stay null.
                    const int c = table.ColumnIndex(attribute.name().toString());
                    if (c < 0)
                        continue;
                    const TStatColumn &column = table.m_columns.at(c);
                    const QString text = attribute.value().toString();
                    bool ok = true;
                    QVariant value;
                    if (column.kind == TXMLFieldDef::Blob) {
                        // A Blob is decoded from base64 text; a String is kept exactly as written,
                        // trailing blanks included.
                        value = QByteArray::fromBase64(text.toLatin1());
                    } else if (column.kind == TXMLFieldDef::String) {
                        value = text;
                    } else {
                        value = Convert(text, column, &ok);
                    }
                    if (!ok)
                        throw LxError(LxTr("Файл \"%1\", строка %2: значение \"%3\" не подходит "
                                           "для поля \"%4\"")
                                              .arg(shownName)
                                              .arg(rowNumber)
                                              .arg(text, column.name));
                    values[c] = value;
                }
                table.m_rows.append(values);
            });
    if (!parsed)
        throw LxError(QString(source.ErrorString()).replace(fileName, shownName));
    return table;
}

QByteArray TStatTable::ToPacket() const
{
    StatTableSource source(m_columns, m_rows);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // DS2XML writes into an in-memory buffer, so nothing touches the disk here.
    DS2XML(source, buffer);
    return buffer.data();
}

void TStatTable::Save(const QString &fileName) const
{
    const QByteArray packet = ToPacket();
    QSaveFile file(fileName);
    // QSaveFile writes to a temporary file, and commit renames it over fileName. If opening, a
    // full write or the commit fails, the old file stays as it was and the error text names the
    // file.
    if (!file.open(QIODevice::WriteOnly) || file.write(packet) != packet.size() || !file.commit())
        throw LxError(
                LxTr("Не удалось записать файл \"%1\": %2").arg(fileName, file.errorString()));
}
