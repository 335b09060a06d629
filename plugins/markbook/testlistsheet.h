#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

class IVelmApplication;

namespace fb {
class Transaction;
} // namespace fb

// The exam sheet window without its widgets: the sheet's heading and its students with their
// marks, in the window's own transaction.
//
// Every change (the number, the date, a mark, a student removed) is written into the
// transaction at once and stays pending until Save commits it with a journal row, or Cancel
// rolls it back. Changes need "TestListEdit"; deleting the sheet "actTestListDelete". A mark is
// set only where the line's scale and the sheet's form of control offer it.
class TTestListSheet : public QObject
{
    Q_OBJECT

public:
    struct Row
    {
        qint64 StudentId = 0;
        int PlanId = 0;
        int NumOrder = 0;
        QString Fio;
        int MarkSystem = 5;
        int MarkId = 0;
    };
    struct Mark
    {
        int Id = 0;
        QString Name;
    };

    explicit TTestListSheet(QObject *parent = nullptr);
    ~TTestListSheet() override;

    fb::Transaction &Tran() const { return *m_tran; }

    // Reads the sheet; LxError when there is none with this key.
    void Open(const QVariant &testListId);
    QVariant TestListId() const { return m_testListId; }
    // A heading field: TESTLISTNUM, TESTDATE, DISCIPLINE, DISCIPLINETYPENAME, DEPARTMENT,
    // EDUYEARSTR, SEMESTER, COURSE, FORMREPORT, FORMREPORTNAME, GROUPNUM, ISRETAKE.
    QVariant Header(const QString &field) const;
    bool IsRetake() const;

    int RowCount() const { return int(m_rows.size()); }
    const Row &RowAt(int row) const { return m_rows.at(row); }
    // The row of a student, -1 when he is not on the sheet.
    int FindStudent(qint64 studentId) const;
    QString MarkName(int markId) const;
    // The mark's colour (0x00BBGGRR), null for the grid's own.
    QVariant MarkColor(int markId) const;

    bool CanEdit() const;
    bool CanDelete() const;
    // Changes wait in the transaction.
    bool Modified() const { return m_written; }

    // The number (at most 15 characters) and the date of the sheet.
    void SetNumber(const QString &number);
    void SetDate(const QVariant &date);
    // The marks the row's scale and the sheet's form offer.
    QList<Mark> OfferedMarks(int row) const;
    bool MarkOffered(int row, int markId) const;
    // Refused with LxError when the mark is not offered for the row.
    void SetMark(int row, int markId);
    // Sets the mark in the rows where it is offered; answers how many rows were skipped.
    int FillMarks(int markId, const QList<int> &rows);
    // Unbinds the student's line; deleteRetake (a retake sheet only) deletes the line too.
    void RemoveStudent(int row, bool deleteRetake);
    // Deletes the sheet, unbinding its lines; deleteRetakes (a retake sheet only) deletes them.
    // Committed at once, with a journal row.
    void DeleteSheet(bool deleteRetakes);

    void Save();
    void Cancel();
    // Prints the committed sheet; refused with LxError while changes are pending, which would
    // not be on the paper.
    void Print(IVelmApplication *application = nullptr);

signals:
    void Changed();

private:
    void requireEdit() const;
    void readRows();
    void written();
    void removeRow(int row, bool deleteLine);
    QString journalTitle() const;

    std::unique_ptr<fb::Transaction> m_tran;
    QVariant m_testListId;
    QVariantHash m_header;
    QList<Row> m_rows;
    struct MarkType
    {
        int id;
        QString name;
        QString applyTo;
        int ms5;
        int ms12;
        QVariant color;
    };
    QList<MarkType> m_markTypes;
    bool m_written = false;
};
