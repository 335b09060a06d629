#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

class IVelmApplication;

namespace fb {
class Query;
class Transaction;
} // namespace fb

// The module sheet window without its widgets: the sheet's heading and its students with their
// scores, in the window's own transaction.
//
// Every change is written into the transaction at once and stays pending until Save commits
// it with a journal row, or Cancel rolls it back. Changes need "TestListEdit"; deleting the
// sheet "actTestListDelete". A ranking protocol guards what it took: the heading and the date
// while the sheet's results are in a protocol, a student's scores when his protocol is not
// older than the sheet, and the sheet itself.
class TTestListSheet_B : public QObject
{
    Q_OBJECT

public:
    // The score columns.
    enum Column { colCur = 0, colInd = 1, colTest = 2 };

    struct Row
    {
        qint64 StudentId = 0;
        QString Fio;
        QVariant CreditsCur;
        QVariant CreditsInd;
        QVariant CreditsTest;
        int TestResultId = 0;
        QVariant ProtocolCreateDate;
    };
    struct Result
    {
        int Id = 0;
        QString Name;
    };

    explicit TTestListSheet_B(QObject *parent = nullptr);
    ~TTestListSheet_B() override;

    fb::Transaction &Tran() const { return *m_tran; }
    // The selects of the heading (?TESTLISTID) and the rows (?TESTLISTID, ?DISCIPLINEID).
    static QString HeaderSelect();
    static QString RowsSelect();

    // Reads the sheet; LxError when there is none with this key.
    void Open(const QVariant &testListId);
    QVariant TestListId() const { return m_testListId; }
    // A heading field: TESTLISTNUM, TESTDATE, DEPARTMENT, GROUPNUM, ISRETAKE, SEMESTER,
    // EDUYEARSTR, DISCIPLINEID, DISCIPLINE, MODULETHEME, LASTPROTOCOLCREATEDATE.
    QVariant Header(const QString &field) const;
    bool IsRetake() const;

    int RowCount() const { return int(m_rows.size()); }
    const Row &RowAt(int row) const { return m_rows.at(row); }
    int FindStudent(qint64 studentId) const;
    // The named results, and a result's name (empty for none).
    const QList<Result> &Results() const { return m_results; }
    QString ResultName(int id) const;
    // A score as the grid shows it; the final control shows a named result by its name.
    QString Text(int row, Column column) const;
    // The sum of the three scores, null while the row has none.
    QVariant Total(int row) const;

    bool CanEdit() const;
    bool CanDelete() const;
    // Changes wait in the transaction.
    bool Modified() const { return m_written; }
    // Something was saved or the sheet deleted: the caller reads its results again.
    bool ReportsChange() const { return m_reportsChange; }

    // The heading; refused while a protocol holds the sheet's results, and a date on or
    // before the latest protocol.
    void SetNumber(const QString &number);
    void SetDate(const QVariant &date);
    // Why a row cannot be changed now (empty: it can).
    QString RowRefusal(int row) const;
    // Types a score: a whole number within the column's range, or for the final control also
    // a named result's name (which clears the number; a number clears the named result). An
    // empty text clears the score. Refused with LxError, nothing written.
    void SetText(int row, Column column, const QString &text);
    // Copies the shown value of the row's column into the rows, as if typed; rows the guards
    // refuse are skipped. Answers how many were skipped.
    int Fill(int fromRow, Column column, const QList<int> &rows);
    // Takes the student off the sheet (the row's guards apply).
    void RemoveStudent(int row);
    // Deletes the sheet, committed at once with a journal row; refused while a protocol not
    // older than the sheet holds its results.
    void DeleteSheet();

    void Save();
    void Cancel();
    // Prints the committed sheet; refused while changes are pending.
    void Print(IVelmApplication *application = nullptr);

signals:
    void Changed();

private:
    void requireEdit() const;
    void readRows();
    void written();
    void checkHeaderGuard() const;
    void writeRow(int row, const Row &values);

    std::unique_ptr<fb::Transaction> m_tran;
    // Prepared once for the window's reopenings.
    std::unique_ptr<fb::Query> m_headerQuery;
    std::unique_ptr<fb::Query> m_rowsQuery;
    QVariant m_testListId;
    QVariantHash m_header;
    QDate m_openedDate;
    QList<Row> m_rows;
    QList<Result> m_results;
    bool m_written = false;
    bool m_reportsChange = false;
};
