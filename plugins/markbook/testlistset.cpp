/*
 * Splits added students into sheets and numbers them. Clear and BeginDiscipline reset the tracking
 * of group, counts and discipline. Add decides, from that tracking, whether a student opens a new
 * sheet. Number keeps only sheets with checked students and gives each one a number from TAutoNum.
 */
#include "testlistset.h"

#include "autonum.h"

bool TTestListSet::ByGroups(For choice)
{
    return choice == ForGroup || choice == ForCourseByGroups || choice == ForSelectedByGroups;
}

void TTestListSet::Clear()
{
    Sheets.clear();
    // It is set to -1 so that the BeginDiscipline call just below brings the first discipline to
    // index 0.
    m_discipline = -1;
    BeginDiscipline();
}

void TTestListSet::BeginDiscipline()
{
    // "?#?" is no real group, so the first row always differs from it.
    m_previousGroup = QStringLiteral("?#?");
    m_rows = 0;
    m_checked = 0;
    m_firstRow = true;
    ++m_discipline;
}

void TTestListSet::Add(const QString &groupNum,
                       const TStudent &student,
                       const std::function<void(TTestList &sheet)> &heading)
{
    // For example, with MaxStudents 2, the third checked student opens a new sheet. Unchecked
    // students never count toward the limit, so they stay on the current sheet. A negative
    // MaxStudents turns the limit off.
    const bool newSheet = m_firstRow || (ByGroups(Choice) && groupNum != m_previousGroup)
                          || (MaxStudents > 0 && m_checked >= MaxStudents)
                          || (Personal && m_checked >= 1);
    m_firstRow = false;
    if (newSheet) {
        TTestList sheet;
        sheet.GroupNum = groupNum;
        sheet.TestDate = TestDate;
        sheet.DisciplineIndex = m_discipline;
        heading(sheet);
        Sheets.append(sheet);
        m_previousGroup = groupNum;
        m_rows = 0;
        m_checked = 0;
    }
    Sheets.last().Students.append(student);
    if (student.Checked)
        ++m_checked;
    ++m_rows;
}

void TTestListSet::Number(TAutoNum &autoNum, const QDate &today)
{
    QList<TTestList> numbered;
    int lastDiscipline = -1;
    QString lastGroup;
    for (TTestList &sheet : Sheets) {
        // Dropped sheets do not advance the discipline tracking, so D counts only disciplines that
        // kept a sheet.
        if (sheet.CheckedCount() == 0)
            continue;
        // In personal mode, two consecutive sheets of the same group in one discipline also raise
        // D. For example, sheets for groups A, A, B raise D once, before the second A sheet.
        if (lastDiscipline >= 0
            && (sheet.DisciplineIndex != lastDiscipline
                || (Personal && sheet.GroupNum == lastGroup)))
            ++autoNum.D;
        lastGroup = sheet.GroupNum;
        lastDiscipline = sheet.DisciplineIndex;
        sheet.TestListNum = autoNum.Generate(sheet.Semester, sheet.GroupNum, today);
        numbered.append(sheet);
    }
    Sheets = numbered;
}
