#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// A student on a prepared exam sheet. NumOrder is his line (0 when he has none; he is shown
// grey and cannot be checked); Checked is 1 for the students who go onto the sheet.
struct TStudent
{
    qint64 StudentId = 0;
    QString Fio;
    int NumOrder = 0;
    int Checked = 0;
};

// One prepared exam sheet, in memory until the sheets are created.
struct TTestList
{
    QString TestListNum;
    QVariant TestDate;
    QString GroupNum;
    int Semester = 0;
    int EduYear = 0;
    QString EduYearStr;
    int DisciplineId = 0;
    QString Discipline;
    QString DisciplineType;
    QString DisciplineTypeName;
    QString FormReport;
    QString FormReportName;
    QVariant DepartmentId;
    QString Department;
    // The position of the sheet's discipline among those prepared in one run (0, 1, ...).
    int DisciplineIndex = 0;
    QList<TStudent> Students;

    int CheckedCount() const
    {
        int count = 0;
        for (const TStudent &student : Students)
            count += student.Checked ? 1 : 0;
        return count;
    }
};
