#include "delivermaster.h"

#include "studyplans.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmdm/requireright.h>
#include <velmdm/tdm.h>
#include <velmdm/windowtransaction.h>
#include <velmfb/query.h>
#include <velmfb/savepoint.h>
#include <velmfb/transaction.h>
#include <velmlib/checkedvalues.h>
#include <velmlib/dbrefusal.h>
#include <velmtypelib/ivelmapplication.h>
#include <velmtypelib/ivelmdata.h>

namespace {

QString text(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

} // namespace

TDeliverMaster::TDeliverMaster(IVelmApplication *application)
    : m_application(application)
    , m_tran(WindowTransaction())
{}

TDeliverMaster::~TDeliverMaster() = default;

void TDeliverMaster::Open(qint64 epTitleId)
{
    RequireRight(QStringLiteral("actStudyPlansDeliverPlan"));
    fb::Query header(*m_tran,
                     QStringLiteral("SELECT EPT.EDUYEAR, EPT.SEMESTER, EPT.STREAM, EPT.ABOUT, "
                                    "GSP.SPECIALITY, EPT.ORDERNUM FROM EPTITLE EPT left join "
                                    "GUIDE_SPECIALITY GSP on (GSP.SPECIALITYID = "
                                    "EPT.SPECIALITYID) where EPT.EPTITLEID = ?EPTITLEID"));
    header.setParam("EPTITLEID", epTitleId);
    header.execute();
    if (!header.next())
        throw LxError(LxTr("Учебный план не найден: возможно, его удалил другой пользователь"));
    if (header.value(5).isNull())
        throw LxError(LxTr("Учебный план не утверждён: разносить можно только утверждённый план"));
    m_epTitleId = epTitleId;
    m_eduYear = header.value(0);
    m_semester = header.value(1);
    m_description = FormatText(
            LxTr("Уч. год: %s; Семестр: %s; Специальность: %s; Поток: %s Доп. инфо: %s"),
            {text(header.value(0)),
             text(header.value(1)),
             text(header.value(4)),
             text(header.value(2)),
             text(header.value(3))});
    header.close();
    fb::Query lines(*m_tran,
                    QStringLiteral("SELECT EPD.EPDISCIPLINEID, EPD.SORTORDER, GD.DISCIPLINE, "
                                   "EPD.DISCIPLINETYPE, EPD.FORMREPORT FROM EPDISCIPLINE EPD "
                                   "inner join GUIDE_DISCIPLINE GD on (GD.DISCIPLINEID = "
                                   "EPD.DISCIPLINEID) where EPD.EPTITLEID = ?EPTITLEID order by "
                                   "EPD.SORTORDER, EPD.EPDISCIPLINEID"));
    lines.setParam("EPTITLEID", epTitleId);
    lines.execute();
    m_lines.clear();
    while (lines.next())
        m_lines << Line{lines.value(0).toLongLong(),
                        lines.value(1).toInt(),
                        lines.value(2).toString(),
                        lines.value(3).toString(),
                        lines.value(4).toString()};
    m_students.clear();
}

void TDeliverMaster::SetLineChecked(int row, bool checked)
{
    if (row >= 0 && row < m_lines.size())
        m_lines[row].checked = checked;
}

QString TDeliverMaster::CheckedLines() const
{
    QList<QVariant> ids;
    QList<bool> checked;
    for (const Line &line : m_lines) {
        ids << line.id;
        checked << line.checked;
    }
    return JoinCheckedValues(ids, checked);
}

void TDeliverMaster::LoadStudents()
{
    if (!m_application || !m_application->Data())
        throw LxError(LxTr("Список студентов недоступен"));
    m_tran->ensureStarted();
    fb::Query::run(*m_tran,
                   QStringLiteral("delete from SELECTEDIDS where TRANID = CURRENT_TRANSACTION"));
    m_application->Data()->FillSelectedList(m_tran->handle());
    fb::Query students(*m_tran,
                       // Driven by the selection, so a course costs its own rows only.
                       QStringLiteral("select S.STUDENTID, S.FIO, (select SP.PLANID from "
                                      "STUDENTPLAN SP where SP.STUDENTID = S.STUDENTID and "
                                      "SP.EDUYEAR = ?EDUYEAR and SP.SEMESTER = ?SEMESTER) as "
                                      "PLANEXISTS from SELECTEDIDS SI join STUDENTS S on "
                                      "S.STUDENTID = SI.SELID where SI.TRANID = "
                                      "CURRENT_TRANSACTION order by S.FIO, S.STUDENTID"));
    students.setParam("EDUYEAR", m_eduYear);
    students.setParam("SEMESTER", m_semester);
    students.execute();
    m_students.clear();
    while (students.next()) {
        const bool hasPlan = !students.value(2).isNull();
        m_students << Student{
                students.value(0).toLongLong(), students.value(1).toString(), hasPlan, !hasPlan};
    }
}

bool TDeliverMaster::SetStudentChecked(int row, bool checked)
{
    if (row < 0 || row >= m_students.size() || m_students[row].hasPlan)
        return false;
    m_students[row].checked = checked;
    return true;
}

void TDeliverMaster::Deliver()
{
    RequireRight(QStringLiteral("actStudyPlansDeliverPlan"));
    m_tran->ensureStarted();
    fb::Savepoint savepoint(*m_tran, QStringLiteral("DELIVERPLAN"));
    const qint64 parent
            = DM->Journal(LxTr("Разнесение учебного плана.") + QLatin1Char(' ') + m_description,
                          TStudyPlans::ModuleName(),
                          QStringLiteral("*"),
                          m_tran->handle());
    fb::Query deliver(*m_tran,
                      QStringLiteral("execute procedure SP_DELIVERPLAN(?EPTITLEID, ?STUDENTID, "
                                     "?DISCIPLINESID)"));
    deliver.setParam("EPTITLEID", m_epTitleId);
    deliver.setParam("DISCIPLINESID", CheckedLines());
    for (const Student &student : std::as_const(m_students)) {
        if (!student.checked)
            continue;
        deliver.setParam("STUDENTID", student.id);
        try {
            deliver.execute();
        } catch (const std::exception &failure) {
            // In a course of hundreds the user has to know whom to uncheck.
            const QString refusal = DatabaseRefusal(failure);
            throw LxError(student.fio + QStringLiteral(": ")
                          + (refusal.isEmpty() ? ErrorMessage(failure) : refusal));
        }
        DM->Journal(student.fio, QVariant(), QStringLiteral("*"), m_tran->handle(), parent);
    }
    m_tran->commit();
    savepoint.committed();
}

void TDeliverMaster::Cancel()
{
    if (m_tran->isActive())
        m_tran->rollback();
}
