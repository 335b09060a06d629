#pragma once

#include "testlistparams.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class IVelmApplication;

// The module sheet wizard without its widgets: the parameters (those of the exam sheet wizard
// and personal sheets), the preparation of sheets for modules of the register's students,
// the protocol check and the creation.
//
// Ordinary sheets take the students who have the module in the semester and are on no sheet
// of it yet; retake sheets those whose latest result is dated and at most 49. Creation runs in
// the data module's shared transaction and commits once; a failure rolls the whole run back.
class TTestListCreate_B : public TTestListParams
{
public:
    // application: the host, whose register gives the students.
    explicit TTestListCreate_B(IVelmApplication *application);

    // One checked student a sheet.
    bool Personal = false;

    // Prepares the sheets of the modules (VARIANTID values joined with ",") of the semester
    // for the student's group, course or the register's selection. Raises LxError ("Не
    // найдена дисциплина." when the student does not take a module in the semester); a failed
    // preparation leaves no sheets.
    void Prepare(const QString &variantIds, int studyPlanId, const QVariant &studentId);
    // Parses a list of VARIANTID values; LxError for anything but whole numbers.
    static QList<qint64> ParseIds(const QString &text);

    TTestListSet &Sheets() { return m_sheets; }
    const TTestListSet &Sheets() const { return m_sheets; }
    // The group a sheet shows and is stored with: empty for a retake sheet of several students
    // gathered across groups.
    QString ShownGroup(int sheet) const;
    // Checks or unchecks a student; refused (false) for one who cannot be checked.
    bool SetChecked(int sheet, int student, bool checked);

    // The protocol check: LxError naming the first sheet (with checked students and a date)
    // that a ranking protocol of one of its students, dated on or after the sheet, covers.
    void CheckProtocols() const;
    // Checks, then creates the sheets that have checked students (needs
    // "actMarkBookAddTestList"): headers, score rows and journal rows, one commit. Afterwards
    // AutoNum.N is the next free number. Raises with nothing written when any part fails.
    void Create(const std::function<void(int)> &progress = {});
    bool Created() const { return m_created; }
    // The created sheets' keys joined with ", ", for printing.
    QString TestListIds() const { return m_ids.join(QStringLiteral(", ")); }
    void Print() const;

    // More identifiers than this go to a statement through SELECTEDIDS, not as an "in" list.
    static constexpr int MaxInList = 1500;

private:
    IVelmApplication *m_application;
    TTestListSet m_sheets;
    int m_studyPlanId = 0;
    int m_nextN = 1;
    bool m_prepared = false;
    bool m_created = false;
    QStringList m_ids;
};
