/*
 * Adds credit-curriculum editing on top of TPlanList. For the current plan it keeps an item data
 * set from SP_GET_STUDYPLAN_ITEMS on the shared transaction. Adding, replacing and removing
 * variants write B_STUDYPLAN_ITEMS in that transaction and set m_modified, until Save commits with
 * retaining or CancelChanges rolls back. Edits need the edit right and a current plan that is
 * neither confirmed nor carries a PACKAGEID. It also cancels the confirmation of several plans
 * under a savepoint with journal rows, prints plans, and hands delivery to DeliverEntry.
 */
#include "bstudyplans.h"

#include "studyplanparams.h"
#include "variantentries.h"

#include <planinfo.h>

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmdm/requireright.h>
#include <velmdm/tdm.h>
#include <velmfb/dataset.h>
#include <velmfb/query.h>
#include <velmfb/savepoint.h>
#include <velmfb/transaction.h>
#include <velmlib/dbrefusal.h>
#include <velmplugin/printreport.h>

namespace {

const QString EditRight = QStringLiteral("StudyPlanEdit");

QString text(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

} // namespace

TBStudyPlans::TBStudyPlans(IVelmApplication *application, TVariantEntries *entries, QObject *parent)
    : TPlanList(application, TPlanTables::Credit(), parent)
    , m_entries(entries)
    , m_items(std::make_unique<fb::DataSet>(*m_tran))
{
    m_items->setSelectSql(QStringLiteral(
            "SELECT VARIANTID, PARENTVARIANTID, ITEMNUM, DMTITLE, DISCIPLINETYPE, CREDITS, "
            "HOURS_SELF, HOURS_PRACT, HOURS_ALL, HOURS_AUD, CHILDCOUNT, ITEMTYPE, DISCIPLINEID "
            "FROM SP_GET_STUDYPLAN_ITEMS(:STUDYPLANID)"));
}

TBStudyPlans::~TBStudyPlans()
{
    m_items.reset();
}

// The title depends on ITEMTYPE: "F" is the totals row, "D" is a discipline shown with its type,
// and anything else is numbered. For example, ITEMNUM 2 with DMTITLE "X" gives "2. X".
QString TBStudyPlans::ItemTitle(const fb::DataSet &items, int row)
{
    const QString type = items.value(row, "ITEMTYPE").toString();
    if (type == QLatin1String("F"))
        return LxTr("Всего:");
    if (type == QLatin1String("D"))
        return FormatText(
                QStringLiteral("%s (%s)"),
                {text(items.value(row, "DMTITLE")), text(items.value(row, "DISCIPLINETYPE"))});
    return FormatText(QStringLiteral("%s. %s"),
                      {text(items.value(row, "ITEMNUM")), text(items.value(row, "DMTITLE"))});
}

bool TBStudyPlans::IsTotal(int row) const
{
    return m_items->isOpen() && row >= 0 && row < m_items->rowCount()
           && m_items->value(row, "ITEMTYPE").toString() == QLatin1String("F");
}

// A module row ("M") stands for its parent variant. A totals row, a closed set or a row out of
// range gives 0, which callers treat as no variant.
qint64 TBStudyPlans::VariantOfRow(int row) const
{
    if (!m_items->isOpen() || row < 0 || row >= m_items->rowCount() || IsTotal(row))
        return 0;
    if (m_items->value(row, "ITEMTYPE").toString() == QLatin1String("M"))
        return m_items->value(row, "PARENTVARIANTID").toLongLong();
    return m_items->value(row, "VARIANTID").toLongLong();
}

void TBStudyPlans::openContent()
{
    m_items->close();
    // m_modified is reset because the content is reloaded from the transaction. With no current
    // plan the set stays closed, but both signals are still emitted.
    m_modified = false;
    const QVariant id = CurrentPlanId();
    if (!id.isNull()) {
        m_items->setParam("STUDYPLANID", id);
        m_tran->ensureStarted();
        m_items->open();
        m_items->fetchAll();
    }
    emit CurrentPlanChanged();
    emit ContentChanged();
}

// Reopens with the parameter already set. A goTo of 0 skips positioning.
void TBStudyPlans::reopenItems(qint64 goTo)
{
    m_items->close();
    m_items->open();
    m_items->fetchAll();
    if (goTo)
        m_items->locate("VARIANTID", goTo);
    emit ContentChanged();
}

bool TBStudyPlans::ReadOnly() const
{
    const int row = CurrentPlan();
    // The plan is read-only when there is no current plan, no DM, or no edit right, and also when
    // it is confirmed or came with a PACKAGEID.
    if (row < 0 || !DM || !DM->HasRight(EditRight))
        return true;
    return PlanConfirmed(row) || PlanValue(row, QStringLiteral("PACKAGEID")).toInt() != 0;
}

// Throws on the first failed rule: the right, then a selected and open plan, then the package
// origin, then confirmation.
void TBStudyPlans::requireEditable() const
{
    RequireRight(EditRight);
    if (CurrentPlan() < 0 || !m_items->isOpen())
        throw LxError(LxTr("Не выбран учебный план"));
    if (PlanValue(CurrentPlan(), QStringLiteral("PACKAGEID")).toInt() != 0)
        throw LxError(LxTr("Учебный план создан в другой БД и не изменяется"));
    if (PlanConfirmed(CurrentPlan()))
        throw LxError(LxTr("Учебный план утверждён и не изменяется"));
}

void TBStudyPlans::raiseRefusal(const std::exception &error) const
{
    // A recognised database refusal is preferred over the generic error message.
    const QString refusal = DatabaseRefusal(error);
    throw LxError(refusal.isEmpty() ? ErrorMessage(error) : refusal);
}

// Matches only discipline rows, and returns -1 when the discipline is not in the plan.
int TBStudyPlans::rowOfDiscipline(int disciplineId) const
{
    for (int row = 0; row < m_items->rowCount(); ++row)
        if (m_items->value(row, "ITEMTYPE").toString() == QLatin1String("D")
            && m_items->value(row, "DISCIPLINEID").toInt() == disciplineId)
            return row;
    return -1;
}

void TBStudyPlans::Save()
{
    if (!m_modified)
        return;
    RequireRight(EditRight);
    // Commits with retaining and keeps the transaction context. Nothing happens at all when there
    // are no changes.
    m_tran->commitRetaining();
    m_modified = false;
    emit ContentChanged();
}

void TBStudyPlans::CancelChanges()
{
    if (m_tran->isActive())
        m_tran->rollbackRetaining();
    // When the refresh changes the current plan, openContent is not called here.
    const QVariant id = CurrentPlanId();
    RefreshCurrentPlan();
    if (CurrentPlanId() == id)
        openContent();
}

bool TBStudyPlans::CancelWithQuestion()
{
    // Returns false without undoing anything when nothing was changed or the user declines.
    if (!m_modified || !Confirm(LxTr("Вы действительно хотите отменить все изменения?")))
        return false;
    CancelChanges();
    return true;
}

bool TBStudyPlans::AddVariant()
{
    requireEditable();
    const int plan = CurrentPlan();
    TStudyplanParams params;
    // The selector is seeded with the plan's year, speciality and stream.
    params.EduYear = qint16(PlanValue(plan, QStringLiteral("EDUYEAR")).toInt());
    params.SpecialityID = qint16(PlanValue(plan, QStringLiteral("SPECIALITYID")).toInt());
    params.Stream = qint16(PlanValue(plan, QStringLiteral("STREAM")).toInt());
    if (!m_entries->SelectVariant(params))
        return false;
    // A second variant of a discipline already in the plan is refused before anything is inserted.
    if (rowOfDiscipline(params.DisciplineID) >= 0)
        throw LxError(LxTr("Такая дисциплина уже есть в плане."));
    try {
        fb::Query::run(*m_tran,
                       QStringLiteral("insert into B_STUDYPLAN_ITEMS(STUDYPLANID, VARIANTID) "
                                      "values (:STUDYPLANID, :VARIANTID)"),
                       {{"STUDYPLANID", CurrentPlanId()}, {"VARIANTID", params.VariantID}});
    } catch (const std::exception &error) {
        raiseRefusal(error);
    }
    m_modified = true;
    // Reopens the items positioned on the new variant.
    reopenItems(params.VariantID);
    return true;
}

bool TBStudyPlans::ReplaceVariant(int row)
{
    requireEditable();
    const qint64 old = VariantOfRow(row);
    if (!old)
        return false;
    const int plan = CurrentPlan();
    // The old discipline is recorded so that replacing a variant with another variant of the same
    // discipline is not refused as a duplicate.
    const int oldRow = m_items->locate("VARIANTID", old) ? m_items->currentRow() : -1;
    const int oldDiscipline = oldRow >= 0 ? m_items->value(oldRow, "DISCIPLINEID").toInt() : 0;
    TStudyplanParams params;
    params.EduYear = qint16(PlanValue(plan, QStringLiteral("EDUYEAR")).toInt());
    params.SpecialityID = qint16(PlanValue(plan, QStringLiteral("SPECIALITYID")).toInt());
    params.Stream = qint16(PlanValue(plan, QStringLiteral("STREAM")).toInt());
    params.VariantID = old;
    const bool chosen = m_entries->SelectVariant(params);
    qint64 goTo = old;
    if (chosen && params.VariantID != old) {
        // For example, with old discipline 5, choosing a variant of 5 is allowed. Choosing a
        // variant of 7 is refused when 7 is already listed.
        if (params.DisciplineID != oldDiscipline && rowOfDiscipline(params.DisciplineID) >= 0) {
            // The items are reopened before the throw, so the view is current even though the
            // replacement is refused.
            reopenItems(old);
            throw LxError(LxTr("Такая дисциплина уже есть в плане."));
        }
        try {
            fb::Query::run(*m_tran,
                           QStringLiteral("update B_STUDYPLAN_ITEMS set VARIANTID = "
                                          "?NEW_VARIANTID where STUDYPLANID = ?OLD_STUDYPLANID "
                                          "and VARIANTID = ?OLD_VARIANTID"),
                           {{"NEW_VARIANTID", params.VariantID},
                            {"OLD_STUDYPLANID", CurrentPlanId()},
                            {"OLD_VARIANTID", old}});
        } catch (const std::exception &error) {
            reopenItems(old);
            raiseRefusal(error);
        }
        m_modified = true;
        goTo = params.VariantID;
    }
    // The selector may have changed the variant itself: show it again in any case.
    reopenItems(goTo);
    // True only when a different variant was written to the plan.
    return chosen && params.VariantID != old;
}

bool TBStudyPlans::RemoveVariant(int row)
{
    requireEditable();
    const qint64 variant = VariantOfRow(row);
    if (!variant)
        return false;
    if (!Confirm(LxTr("Вы действительно хотите удалить текущую дисциплину?")))
        return false;
    // Any database error from the delete propagates as thrown and does not go through
    // raiseRefusal.
    fb::Query::run(*m_tran,
                   QStringLiteral("delete from B_STUDYPLAN_ITEMS where STUDYPLANID = "
                                  "?STUDYPLANID and VARIANTID = ?VARIANTID"),
                   {{"STUDYPLANID", CurrentPlanId()}, {"VARIANTID", variant}});
    m_modified = true;
    reopenItems(0);
    return true;
}

bool TBStudyPlans::CancelConfirmation(const QList<qint64> &ids)
{
    RequireRight(QStringLiteral("actStudyPlansConfirmPlan"));
    if (!Confirm(LxTr("Вы действительно хотите отменить утверждение выделенных планов?")))
        return false;
    // Stops when SaveQuestion returns false, after the user has already confirmed.
    if (!SaveQuestion())
        return false;
    m_tran->ensureStarted();
    {
        // committed() is reached only after commitRetaining. A throw from the loop leaves the
        // scope without that call.
        fb::Savepoint savepoint(*m_tran, QStringLiteral("CANCELCONFIRMATION"));
        // Each cleared plan is journalled under this parent row.
        const qint64 parent = DM->Journal(LxTr("Отмена утверждения планов"),
                                          ModuleName(),
                                          QStringLiteral("-"),
                                          m_tran->handle());
        fb::Query read(*m_tran,
                       QStringLiteral("select ORDERNUM, PACKAGEID from B_STUDYPLAN_TITLE where "
                                      "STUDYPLANID = ?ID"));
        fb::Query clear(*m_tran,
                        QStringLiteral("update B_STUDYPLAN_TITLE set ORDERNUM = null, ORDERDATE "
                                       "= null, USERID = null where STUDYPLANID = ?ID"));
        for (qint64 id : ids) {
            read.setParam("ID", id);
            read.execute();
            // Plans that are missing or not confirmed are skipped without error.
            if (!read.next())
                continue;
            const bool confirmed = !read.value(0).isNull();
            const int package = read.value(1).toInt();
            // The read is closed before the same query runs again with the next id.
            read.close();
            if (!confirmed)
                continue;
            const QString description = TPlanInfo::PlanDescription(id, TPlanTables::Credit());
            // One package plan aborts the whole loop with its description, so the commit below is
            // never reached for any plan in the list.
            if (package != 0)
                throw LxError(
                        FormatText(LxTr("%s\nНевозможно отменить утверждение учебного плана, т.к. "
                                        "он был создан в другой БД."),
                                   {description}));
            clear.setParam("ID", id);
            clear.execute();
            DM->Journal(description, QVariant(), QStringLiteral("*"), m_tran->handle(), parent);
        }
        m_tran->commitRetaining();
        savepoint.committed();
    }
    // Reloads the plan list and keeps the current plan.
    ReopenPlans(CurrentPlanId());
    return true;
}

void TBStudyPlans::Print(const QList<qint64> &ids)
{
    if (ids.isEmpty())
        throw LxError(LxTr("Не выбран учебный план"));
    QStringList keys;
    // For example, ids 3 and 8 are passed to the report as "3,8".
    for (qint64 id : ids)
        keys << QString::number(id);
    // NOTR: the report template's file name
    PrintReport(QStringLiteral("Учебный план.xrp"),
                {{QStringLiteral("STUDYPLANIDS"), keys.join(QLatin1Char(','))}},
                m_application);
}

bool TBStudyPlans::deliver(qint64 planId)
{
    // Throws when no delivery entry is set, and otherwise returns that entry's result.
    if (!DeliverEntry)
        throw LxError(LxTr("Разнесение учебных планов недоступно"));
    return DeliverEntry(planId);
}
