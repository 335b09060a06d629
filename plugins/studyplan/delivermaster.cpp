/*
 * Loads one confirmed curriculum with its discipline lines, lets the caller check lines and
 * students, and delivers the plan through the stored procedure SP_DELIVERPLAN. Everything runs in
 * the window transaction that the constructor takes. Open must come first: it fills the year,
 * semester and description that LoadStudents and Deliver use, and it clears any students loaded
 * before. LoadStudents passes a plan-existence subquery to TDeliveryStudents. Deliver runs the
 * procedure once per checked student through that class's loop, which commits. Cancel rolls back
 * whatever the transaction still holds.
 */
#include "delivermaster.h"

#include "studyplans.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmdm/requireright.h>
#include <velmdm/tdm.h>
#include <velmdm/windowtransaction.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmlib/checkedvalues.h>

namespace {

// Maps a NULL column to an empty string for the description.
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

// A curriculum counts as confirmed when its ORDERNUM is not null. The left join keeps a curriculum
// that has no speciality; its speciality then shows as empty.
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
    // The fields are assigned only after both checks pass, so a failed Open keeps the previous
    // curriculum's state.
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
    // The lines come in SORTORDER order, with the id breaking ties. Every line starts checked
    // through the default of Line::checked.
    m_lines.clear();
    while (lines.next())
        m_lines << Line{lines.value(0).toLongLong(),
                        lines.value(1).toInt(),
                        lines.value(2).toString(),
                        lines.value(3).toString(),
                        lines.value(4).toString()};
    // Students loaded earlier belong to another curriculum's year and semester, so they are
    // dropped and must be loaded again.
    m_students.Clear();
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
    // The expression is not null when the student S already has a STUDENTPLAN row for the
    // curriculum's year and semester. EDUYEAR and SEMESTER are bound from the values that Open
    // read.
    m_students.Load(
            m_application,
            *m_tran,
            QStringLiteral("(select SP.PLANID from STUDENTPLAN SP where SP.STUDENTID = "
                           "S.STUDENTID and SP.EDUYEAR = ?EDUYEAR and SP.SEMESTER = "
                           "?SEMESTER)"),
            {{QStringLiteral("EDUYEAR"), m_eduYear}, {QStringLiteral("SEMESTER"), m_semester}});
}

bool TDeliverMaster::SetStudentChecked(int row, bool checked)
{
    return m_students.SetChecked(row, checked);
}

void TDeliverMaster::Deliver()
{
    RequireRight(QStringLiteral("actStudyPlansDeliverPlan"));
    m_tran->ensureStarted();
    fb::Query deliver(*m_tran,
                      QStringLiteral("execute procedure SP_DELIVERPLAN(?EPTITLEID, ?STUDENTID, "
                                     "?DISCIPLINESID)"));
    deliver.setParam("EPTITLEID", m_epTitleId);
    // The curriculum and the discipline list are bound once. The callback changes only STUDENTID
    // and executes the same statement for each checked student.
    deliver.setParam("DISCIPLINESID", CheckedLines());
    m_students.Deliver(*m_tran,
                       FormatText(LxTr("Разнесение учебного плана. %s"), {m_description}),
                       TStudyPlans::ModuleName(),
                       [&deliver](const Student &student) {
                           deliver.setParam("STUDENTID", student.id);
                           deliver.execute();
                       });
}

// Does nothing when no transaction is active.
void TDeliverMaster::Cancel()
{
    if (m_tran->isActive())
        m_tran->rollback();
}
