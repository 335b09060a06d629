#pragma once

#include "testlistsheetbase.h"

#include <QList>
#include <QString>
#include <QVariant>

// The module sheet window without its widgets: the sheet's heading (TESTLISTNUM, TESTDATE,
// DEPARTMENT, GROUPNUM, ISRETAKE, SEMESTER, EDUYEARSTR, DISCIPLINEID, DISCIPLINE, MODULETHEME,
// LASTPROTOCOLCREATEDATE) and its students with their scores.
//
// A ranking protocol guards what it took: the heading and the date while the sheet's results
// are in a protocol, a student's scores when his protocol is not older than the sheet, and the
// sheet itself.
class TTestListSheet_B : public TTestListSheetBase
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

    // The selects of the heading (?TESTLISTID) and the rows (?TESTLISTID, ?DISCIPLINEID).
    static QString HeaderSelect();
    static QString RowsSelect();

    int RowCount() const override { return int(m_rows.size()); }
    const Row &RowAt(int row) const { return m_rows.at(row); }
    // The named results, and a result's name (empty for none).
    const QList<Result> &Results() const { return m_results; }
    QString ResultName(int id) const;
    // A score as the grid shows it; the final control shows a named result by its name.
    QString Text(int row, Column column) const;
    // The sum of the three scores, null while the row has none.
    QVariant Total(int row) const;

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

protected:
    QString table() const override;
    QString headerSelect() const override { return HeaderSelect(); }
    QString reportFile() const override;
    void readGuides() override;
    void readRows() override;
    void clearRows() override { m_rows.clear(); }
    qint64 rowStudentId(int row) const override { return m_rows.at(row).StudentId; }
    // The heading and the date are refused while a protocol holds the sheet's results, and a
    // date on or before the latest protocol.
    void checkHeading() const override;
    void checkDate(const QDate &date) const override;
    void checkDelete() const override;

private:
    void writeRow(int row, const Row &values);

    // Prepared once for the window's reopenings.
    std::unique_ptr<fb::Query> m_rowsQuery;
    QList<Row> m_rows;
    QList<Result> m_results;
};
