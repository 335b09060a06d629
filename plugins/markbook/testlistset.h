#pragma once

#include "testlist.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>

class TAutoNum;

// The prepared sheets of one wizard run and the rules that split students into them and number
// them, whatever the students come from: the rows of each discipline are added in the order of
// their groups and full names, and a new sheet starts at a new group (for the choices made by
// groups), when the sheet holds the limit of checked students, and at the first row of every
// discipline.
class TTestListSet
{
public:
    // The "Ведомость для" choice.
    enum For {
        ForGroup = 0,
        ForCourseByGroups = 1,
        ForCourse = 2,
        ForSelected = 3,
        ForSelectedByGroups = 4,
    };

    For Choice = ForGroup;
    // The limit of checked students per sheet, -1 for none.
    int MaxStudents = -1;
    // The date every new sheet starts with (null for none).
    QVariant TestDate;
    // Personal sheets: one checked student a sheet, and a sheet of the same group as the one
    // numbered before it raises D, so the sheets of one group keep apart under "D/G".
    bool Personal = false;

    QList<TTestList> Sheets;

    static bool ByGroups(For choice);

    void Clear();
    // The rows of another discipline follow: a group or a count of the previous one is never
    // carried over, so a sheet never holds two disciplines.
    void BeginDiscipline();
    // Appends a student of the group; when a new sheet starts, heading fills its heading.
    void Add(const QString &groupNum,
             const TStudent &student,
             const std::function<void(TTestList &sheet)> &heading);
    // Drops the sheets without a checked student and numbers the others in order. D is raised
    // by 1 at the first numbered sheet of every further discipline, so D counts the
    // disciplines that got a sheet. Raises LxError for a number that does not fit.
    void Number(TAutoNum &autoNum, const QDate &today = QDate::currentDate());

private:
    QString m_previousGroup;
    int m_rows = 0;
    int m_checked = 0;
    bool m_firstRow = true;
    int m_discipline = -1;
};
