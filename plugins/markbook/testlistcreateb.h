#pragma once

#include "testlistcreatebase.h"

#include <QList>
#include <QString>
#include <QVariant>

class IVelmApplication;

// The module sheet wizard without its widgets: the parameters (those of the exam sheet wizard
// and personal sheets), the preparation of sheets for modules of the register's students,
// the protocol check and the creation.
//
// Ordinary sheets take the students who have the module in the semester and are on no sheet
// of it yet; retake sheets those whose latest result is dated and at most 49.
class TTestListCreate_B : public TTestListCreateBase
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

    // The group a sheet shows and is stored with: empty for a retake sheet of several students
    // gathered across groups.
    QString ShownGroup(int sheet) const;
    // Checks or unchecks a student; refused (false) for one who cannot be checked.
    bool SetChecked(int sheet, int student, bool checked);

    // The protocol check: LxError naming the first sheet (with checked students and a date)
    // that a ranking protocol of one of its students, dated on or after the sheet, covers.
    void CheckProtocols() const;
    void Print() const;

    // More identifiers than this go to a statement through SELECTEDIDS, not as an "in" list.
    static constexpr int MaxInList = 1500;

protected:
    // Checks the protocols, then creates the sheets that have checked students: headers and
    // score rows. LxError when no sheet has one.
    QStringList createSheets(fb::Transaction &tran,
                             const std::function<void(int)> &progress) override;

private:
    IVelmApplication *m_application;
    int m_studyPlanId = 0;
};
