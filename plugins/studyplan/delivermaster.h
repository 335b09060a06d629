#pragma once

#include "deliverystudents.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

class IVelmApplication;

namespace fb {
class Transaction;
} // namespace fb

// The delivery of one confirmed curriculum to the students selected in the register, without
// its widgets: the curriculum's lines to check, the students with the plans they already have,
// and the delivery itself in one transaction of its own with a parent journal row and a child
// row per student. Nothing is written before Deliver; a failed delivery leaves nothing behind
// and the students and lines stay as they were for another try.
class TDeliverMaster
{
public:
    struct Line
    {
        qint64 id = 0; // EPDISCIPLINEID
        int sortOrder = 0;
        QString discipline;
        QString type;
        QString form;
        bool checked = true;
    };
    // hasPlan: the student already has a plan for the curriculum's year and semester.
    using Student = TDeliveryStudents::Student;

    explicit TDeliverMaster(IVelmApplication *application);
    ~TDeliverMaster();

    // Reads the curriculum and its lines, all checked. Needs "actStudyPlansDeliverPlan";
    // LxError for a curriculum that is gone or not confirmed.
    void Open(qint64 epTitleId);
    // "Уч. год: ...; Семестр: ...; Специальность: ...; Поток: ... Доп. инфо: ...".
    QString Description() const { return m_description; }
    const QList<Line> &Lines() const { return m_lines; }
    void SetLineChecked(int row, bool checked);
    // The EPDISCIPLINEID of the checked lines, joined with ",".
    QString CheckedLines() const;

    // Reads the students selected in the host's register (through SELECTEDIDS of the master's
    // transaction, so a whole course fits), by name.
    void LoadStudents();
    const QList<Student> &Students() const { return m_students.Students(); }
    const TDeliveryStudents &StudentsPage() const { return m_students; }
    // False, changing nothing, for a student who already has the plan.
    bool SetStudentChecked(int row, bool checked);

    // Delivers to every checked student and commits. On an error everything of this delivery
    // is undone and the error is raised.
    void Deliver();
    void Cancel();

private:
    IVelmApplication *m_application;
    std::unique_ptr<fb::Transaction> m_tran;
    qint64 m_epTitleId = 0;
    QVariant m_eduYear;
    QVariant m_semester;
    QString m_description;
    QList<Line> m_lines;
    TDeliveryStudents m_students;
};
