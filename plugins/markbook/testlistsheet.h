#pragma once

#include "testlistsheetbase.h"

#include <QList>
#include <QString>
#include <QVariant>

// The exam sheet window without its widgets: the sheet's heading (TESTLISTNUM, TESTDATE,
// DISCIPLINE, DISCIPLINETYPENAME, DEPARTMENT, EDUYEARSTR, SEMESTER, COURSE, FORMREPORT,
// FORMREPORTNAME, GROUPNUM, ISRETAKE) and its students with their marks. A mark is set only
// where the line's scale and the sheet's form of control offer it.
class TTestListSheet : public TTestListSheetBase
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

    int RowCount() const override { return int(m_rows.size()); }
    const Row &RowAt(int row) const { return m_rows.at(row); }
    QString MarkName(int markId) const;
    // The mark's colour (0x00BBGGRR), null for the grid's own.
    QVariant MarkColor(int markId) const;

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

protected:
    QString table() const override;
    QString headerSelect() const override;
    QString reportFile() const override;
    void readGuides() override;
    void readRows() override;
    void clearRows() override { m_rows.clear(); }
    qint64 rowStudentId(int row) const override { return m_rows.at(row).StudentId; }

private:
    void removeRow(int row, bool deleteLine);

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
};
