#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// A student on a prepared sheet. NumOrder is his line on an exam sheet (0 when he has none);
// CanCheck is false for a student who may not go onto the sheet (shown grey); Checked is 1 for
// the students who go onto it.
struct TStudent
{
    qint64 StudentId = 0;
    QString Fio;
    int NumOrder = 0;
    bool CanCheck = true;
    int Checked = 0;
};

// One prepared sheet, in memory until the sheets are created. A module sheet names its module
// (VariantId, ModuleTheme) instead of a form of control.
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
    QVariant VariantId;
    QString ModuleTheme;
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
