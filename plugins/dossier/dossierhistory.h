#pragma once

#include <QDate>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class TDossier;
class TLxField;

namespace fb {
class DataSet;
class Query;
} // namespace fb

// The dated history of one card field without its widgets: the rows of the card's student
// (in multiple mode the rows every selected student shares), edited in memory and written at
// Save into the card's transaction, where they stay until the card itself commits or rolls
// back.
//
// The history table and the columns come from the field definition's History element
// (Table, ShowFields). dsHist reads the rows of one student; in multiple mode that is the
// first selected one, and dsMultiHist finds the dates on which every selected student has a
// row with the same values: only those rows are shown. A change or a deletion of such a row is
// written for that date of every selected student; a new row is inserted for each of them,
// and a student who already has a row on that date is skipped when the user agrees (Confirm
// of the card), else the save fails.
//
// Save writes everything inside a save point of the card's transaction: a failure (or "No" to
// the skip question) goes back to it, keeps the rows as the user left them and raises the
// database's error. Rows made by an order (an order number is shown) cannot be changed.
class TDossierHistory : public QObject
{
    Q_OBJECT

public:
    enum class ColumnKind { Date, Text, List, Lookup, Order };

    // A column of the grid: the date, then one per name of ShowFields.
    struct Column
    {
        QString name;      // the field definition's name (BEGINDATE for the date)
        QString dataField; // the column of dsHist it shows
        QString caption;
        ColumnKind kind = ColumnKind::Text;
        bool readOnly = false;
        int width = 0; // characters, from the repository (0: the grid's choice)
        // Lists and lookups: the stored values and their texts, in the same order.
        QVariantList values;
        QStringList texts;
    };

    // Prepares the history of field for the card's student or selection. Raises LxError when
    // the field has no history table, or the card shows a new student who has no key yet.
    TDossierHistory(TDossier &card,
                    const TLxField &field,
                    bool historyReadOnly,
                    QObject *parent = nullptr);
    ~TDossierHistory() override;

    // The date of a value held since admission and its text, "при поступлении".
    static QDate AdmissionDate();
    static QString AdmissionText();
    // A history date as the grid shows it: "при поступлении" for the admission date,
    // otherwise dd.mm.yyyy; empty for no date.
    static QString DateText(const QVariant &date);
    // Reads a typed date: dd.mm.yyyy (d.m.yyyy too) or the admission text; an empty text is
    // no date. Raises LxError naming the text when it is not a date.
    static QVariant ParseDate(const QString &text);

    // Reads the rows again, dropping what was typed.
    void Open();

    TDossier &Card() const { return m_card; }
    const TLxField &Field() const { return m_field; }
    QString FieldName() const;
    // The section of the application's settings that keeps the grid: "Hist_" + field name.
    QString SettingsSection() const;
    bool Multiple() const { return m_multiple; }
    // Nothing can be changed: the layout says so, or the card may not be changed.
    bool ReadOnly() const { return m_readOnly; }
    // The students whose history is shown (one outside multiple mode).
    const QList<qint64> &StudentIds() const { return m_ids; }

    fb::DataSet &Hist() const { return *m_hist; }
    // Only in multiple mode; nullptr otherwise.
    fb::DataSet *MultiHist() const { return m_multiHist.get(); }

    const QList<Column> &Columns() const { return m_columns; }
    // What could not be prepared without stopping the window (a lookup whose query failed:
    // its column shows the stored keys and cannot be changed), for the user.
    const QStringList &Problems() const { return m_problems; }
    int ColumnIndex(const QString &name) const;

    int RowCount() const { return int(m_rows.size()); }
    // The value of a column of dsHist in a shown row (the typed one when it was changed).
    QVariant Value(int row, const QString &dataField) const;
    // The text of a grid cell: dates as DateText, list and lookup values by their texts.
    QString DisplayText(int row, int column) const;
    bool IsNewRow(int row) const;
    // The row was made by a confirmed order: it shows an order number.
    bool IsOrderRow(int row) const;
    bool CanEdit(int row, int column) const;
    bool CanDelete(int row) const;
    bool CanAppend() const { return !m_readOnly; }

    // Sets a cell; a date column takes a QDate (or ParseDate's text), a list or lookup column
    // one of its values. Raises LxError when the cell cannot be changed; a row made by an
    // order is left as it is without a message.
    void SetValue(int row, int column, const QVariant &value);
    // Appends an empty row for the student (every selected student in multiple mode) and
    // returns its index.
    int AppendRow();
    void DeleteRow(int row);
    // Something typed waits for Save.
    bool Modified() const;

    // Writes the changes into the card's transaction (see the class comment) and marks the
    // card's history changed. True when something was written; false when there was nothing
    // to write. A row with no date is refused with LxError before anything is written.
    bool Save();
    // Drops what was typed.
    void Cancel();

signals:
    // The rows were read again or a row came or went.
    void RowsReset();
    void RowChanged(int row);

private:
    struct Row
    {
        std::vector<QVariant> original; // as read; empty for a new row
        std::vector<QVariant> values;
    };

    void fillMacros();
    void buildColumns();
    void readSharedDates();
    void loadLookup(Column &column, const TLxField &definition);
    int dataIndex(const QString &dataField) const;
    bool rowChanged(const Row &row) const;
    bool rowBlank(const Row &row) const;
    QStringList changedFields(const Row &row) const;
    void bindRow(fb::Query &query, const Row &row) const;
    QString studentCondition(const QString &sql, const QString &ids) const;
    // Runs a generated update or delete of the row for its student, or in multiple mode for
    // that date of every selected student.
    void applyToStudents(const QString &sql, const Row &row);
    void applyInsert(const Row &row);
    QVariant columnValue(int dataIndex, const QVariant &value) const;

    TDossier &m_card;
    const TLxField &m_field;
    bool m_readOnly = false;
    bool m_multiple = false;
    QList<qint64> m_ids;
    QString m_table;
    QStringList m_showFields;
    QString m_fieldsMacro, m_joinsMacro, m_filterMacro;
    bool m_hasOrder = false;
    std::unique_ptr<fb::DataSet> m_hist;
    std::unique_ptr<fb::DataSet> m_multiHist;
    std::unique_ptr<fb::Query> m_studentInfo;
    QSet<QDate> m_sharedDates;
    QStringList m_dataFields; // the columns of dsHist, upper case
    QList<Column> m_columns;
    std::vector<Row> m_rows;
    std::vector<Row> m_deleted; // rows read from the table and deleted in the window
    QStringList m_problems;
};
