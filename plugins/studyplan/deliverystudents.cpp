/*
 * Reads the students selected in the host's register, with each one's plan flag, and runs the
 * delivery loop for the checked ones. Load fills SELECTEDIDS for the current transaction through
 * the host's data and joins it to STUDENTS, so the transaction must already be live for the host
 * to write into it. Deliver wraps the loop in a savepoint and writes a parent journal row, then
 * one child row per delivered student, and commits at the end.
 */
#include "deliverystudents.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmdm/tdm.h>
#include <velmfb/query.h>
#include <velmfb/savepoint.h>
#include <velmfb/transaction.h>
#include <velmlib/dbrefusal.h>
#include <velmtypelib/ivelmapplication.h>
#include <velmtypelib/ivelmdata.h>

void TDeliveryStudents::Load(IVelmApplication *application,
                             fb::Transaction &transaction,
                             const QString &hasPlan,
                             const QVariantHash &params)
{
    // Without the host's data object the selection cannot be filled, so loading stops before the
    // transaction is touched.
    if (!application || !application->Data())
        throw LxError(LxTr("Список студентов недоступен"));
    transaction.ensureStarted();
    // Clears rows left by an earlier Load in the same transaction; without this a second Load
    // would list students twice.
    fb::Query::run(transaction,
                   QStringLiteral("delete from SELECTEDIDS where TRANID = CURRENT_TRANSACTION"));
    application->Data()->FillSelectedList(transaction.handle());
    // Driven by the selection, so a course costs its own rows only.
    fb::Query students(transaction,
                       QStringLiteral("select S.STUDENTID, S.FIO, %1 as PLANEXISTS from "
                                      "SELECTEDIDS SI join STUDENTS S on S.STUDENTID = SI.SELID "
                                      "where SI.TRANID = CURRENT_TRANSACTION order by S.FIO, "
                                      "S.STUDENTID")
                               .arg(hasPlan));
    // The hasPlan text is pasted into the select as a column. Its named parameters are bound from
    // params, for example EDUYEAR and SEMESTER.
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        students.setParam(it.key(), it.value());
    students.execute();
    m_students.clear();
    while (students.next()) {
        // A non-null PLANEXISTS gives hasPlan true and checked false; otherwise the student starts
        // checked.
        const bool has = !students.value(2).isNull();
        m_students << Student{
                students.value(0).toLongLong(), students.value(1).toString(), has, !has};
    }
}

bool TDeliveryStudents::SetChecked(int row, bool checked)
{
    // Refuses rows out of range and students who already have the plan, leaving the list
    // unchanged.
    if (row < 0 || row >= m_students.size() || m_students[row].hasPlan)
        return false;
    m_students[row].checked = checked;
    return true;
}

int TDeliveryStudents::CheckedCount() const
{
    int count = 0;
    for (const Student &student : m_students)
        count += student.checked ? 1 : 0;
    return count;
}

void TDeliveryStudents::Deliver(fb::Transaction &transaction,
                                const QString &journalText,
                                const QString &moduleName,
                                const std::function<void(const Student &student)> &deliverOne) const
{
    transaction.ensureStarted();
    // committed() is called only after the commit succeeds. An exception before then leaves the
    // savepoint unmarked.
    fb::Savepoint savepoint(transaction, QStringLiteral("DELIVERPLAN"));
    // The parent row's id becomes the parent of every child row written in the loop.
    const qint64 parent
            = DM->Journal(journalText, moduleName, QStringLiteral("*"), transaction.handle());
    for (const Student &student : m_students) {
        if (!student.checked)
            continue;
        try {
            deliverOne(student);
        } catch (const std::exception &failure) {
            // In a course of hundreds the user has to know whom to uncheck.
            const QString refusal = DatabaseRefusal(failure);
            // Prefixes the student's name and prefers the database's refusal text over the raw
            // error message, giving "name: refusal".
            throw LxError(student.fio + QStringLiteral(": ")
                          + (refusal.isEmpty() ? ErrorMessage(failure) : refusal));
        }
        // The child journal row is written only after that student's delivery has succeeded.
        DM->Journal(student.fio, QVariant(), QStringLiteral("*"), transaction.handle(), parent);
    }
    transaction.commit();
    savepoint.committed();
}
