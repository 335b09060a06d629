/*
 * Holds the list of curricula as a DataSet on the window's transaction, with a select rebuilt from
 * the filter on each OpenPlans, and runs the commands on whole curricula around it. Moving the
 * current row, deleting, exporting and delivering all pass through SaveQuestion first, which asks
 * through Ask and calls the subclass's Save or CancelChanges. After the list or the current row
 * changes, openContent lets the subclass read its content again, and the two signals tell views to
 * refresh. Header deletes go through TPlanInfo in its own transaction, while a paste runs a stored
 * procedure in the list's transaction and commits it retaining.
 */
#include "planlist.h"

#include "planinfo.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmdm/requireright.h>
#include <velmdm/tdm.h>
#include <velmdm/windowtransaction.h>
#include <velmfb/dataset.h>
#include <velmfb/error.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmplugin/callplugin.h>

// The guides are read once here, so rows switched on or off later are not seen by this instance.
TPlanList::TPlanList(IVelmApplication *application, const TPlanTables &tables, QObject *parent)
    : QObject(parent)
    , m_application(application)
    , m_tables(tables)
{
    m_tran = WindowTransaction();
    m_plans = std::make_unique<fb::DataSet>(*m_tran);
    // The refresh select picks one row by a parameter named after the key column, which lets
    // refreshCurrent read the current curriculum again.
    m_plans->setRefreshSql(
            QStringLiteral("%1 where EPT.%2 = ?%2").arg(plansSelect(), m_tables.Key));
    Ask = [](const QString &text) { return MsgConfirmation(text, true); };
    Confirm = [](const QString &text) { return MsgConfirmation(text); };
    // Column 0 is the key and column 1 the name; column 2, the code, is read only when withCode is
    // set.
    const auto read = [this](const QString &sql, QList<GuideItem> &items, bool withCode) {
        fb::Query query(*m_tran, sql);
        query.execute();
        while (query.next()) {
            GuideItem item{query.value(0), query.value(1).toString()};
            if (withCode)
                item.code = query.value(2).toString();
            items << item;
        }
    };
    read(QStringLiteral("SELECT EDUYEAR, EDUYEARSTR FROM GUIDE_EDUYEAR where USE = 1 order by 1"),
         m_years,
         false);
    read(QStringLiteral("select SPECIALITYID, SPECIALITY, CODE from GUIDE_SPECIALITY where USE "
                        "= 1 order by SPECIALITY"),
         m_specialities,
         true);
}

TPlanList::~TPlanList() = default;

QString TPlanList::plansSelect() const
{
    // The inner join leaves out curricula whose year is missing from GUIDE_EDUYEAR; the left join
    // keeps those without a speciality. PACKAGEID is added only for package kinds.
    return QStringLiteral("SELECT EPT.%2, EPT.EDUYEAR, GEY.EDUYEARSTR, EPT.SEMESTER, "
                          "EPT.SPECIALITYID, GSP.SPECIALITY, EPT.STREAM, EPT.ABOUT, EPT.ORDERNUM, "
                          "EPT.ORDERDATE, EPT.USERID%3 FROM %1 EPT inner join GUIDE_EDUYEAR GEY "
                          "on (GEY.EDUYEAR = EPT.EDUYEAR) left join GUIDE_SPECIALITY GSP on "
                          "(GSP.SPECIALITYID = EPT.SPECIALITYID)")
            .arg(m_tables.Title,
                 m_tables.Key,
                 m_tables.Packages ? QStringLiteral(", EPT.PACKAGEID") : QString());
}

QString TPlanList::ModuleName()
{
    return LxTr("Учебный план");
}

// Example: ("Physics", 2, "") gives "Physics; поток 2"; all three empty give an empty string.
QString TPlanList::Title(const QString &speciality, const QVariant &stream, const QString &about)
{
    QStringList parts;
    if (!speciality.isEmpty())
        parts << speciality;
    if (!stream.isNull() && !stream.toString().isEmpty())
        parts << FormatText(LxTr("поток %s"), {stream.toString()});
    if (!about.isEmpty())
        parts << about;
    return parts.join(QStringLiteral("; "));
}

void TPlanList::OpenPlans(const Filter &filter, const QVariant &goTo)
{
    // The dataset is closed first so its select and parameters can be replaced.
    m_plans->close();
    m_filter = filter;
    // Each condition and its parameter are added under the same null check, so every ?NAME in the
    // select has a value. With only year and semester set the select ends "where EPT.EDUYEAR =
    // ?EDUYEAR and EPT.SEMESTER = ?SEMESTER order by ...".
    QStringList conditions;
    if (!filter.eduYear.isNull())
        conditions << QStringLiteral("EPT.EDUYEAR = ?EDUYEAR");
    if (!filter.semester.isNull())
        conditions << QStringLiteral("EPT.SEMESTER = ?SEMESTER");
    if (!filter.specialityId.isNull())
        conditions << QStringLiteral("EPT.SPECIALITYID = ?SPECIALITYID");
    if (!filter.stream.isNull())
        conditions << QStringLiteral("EPT.STREAM = ?STREAM");
    QString sql = plansSelect();
    if (!conditions.isEmpty())
        sql += QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
    m_plans->setSelectSql(sql + QStringLiteral(" order by EPT.EDUYEAR, EPT.SEMESTER, EPT.ABOUT"));
    if (!filter.eduYear.isNull())
        m_plans->setParam(QStringLiteral("EDUYEAR"), filter.eduYear);
    if (!filter.semester.isNull())
        m_plans->setParam(QStringLiteral("SEMESTER"), filter.semester);
    if (!filter.specialityId.isNull())
        m_plans->setParam(QStringLiteral("SPECIALITYID"), filter.specialityId);
    if (!filter.stream.isNull())
        m_plans->setParam(QStringLiteral("STREAM"), filter.stream);
    m_plans->open();
    // Fetching every row makes rowCount the full count that PlanCount and the model use.
    m_plans->fetchAll();
    if (!goTo.isNull())
        m_plans->locate(m_tables.Key, goTo);
    // The signal comes before openContent, so views reset before the content is read again.
    emit PlansChanged();
    openContent();
}

bool TPlanList::PlansOpen() const
{
    return m_plans->isOpen();
}

int TPlanList::PlanCount() const
{
    return m_plans->isOpen() ? m_plans->rowCount() : 0;
}

int TPlanList::CurrentPlan() const
{
    return m_plans->isOpen() ? m_plans->currentRow() : -1;
}

// The same row returns true without asking; an out-of-range row fails before the question. A
// failing save raises out of SaveQuestion.
bool TPlanList::SetCurrentPlan(int row)
{
    if (row == CurrentPlan())
        return true;
    if (row < 0 || row >= PlanCount())
        return false;
    if (!SaveQuestion())
        return false;
    m_plans->setCurrentRow(row);
    openContent();
    return true;
}

QVariant TPlanList::PlanValue(int row, const QString &column) const
{
    if (row < 0 || row >= PlanCount())
        return {};
    return m_plans->value(row, column);
}

QVariant TPlanList::CurrentPlanId() const
{
    return PlanValue(CurrentPlan(), m_tables.Key);
}

QString TPlanList::PlanTitle(int row) const
{
    return Title(PlanValue(row, QStringLiteral("SPECIALITY")).toString(),
                 PlanValue(row, QStringLiteral("STREAM")),
                 PlanValue(row, QStringLiteral("ABOUT")).toString());
}

// Confirmed means ORDERNUM is set; row -1 and rows out of range give false because PlanValue
// returns null for them.
bool TPlanList::PlanConfirmed(int row) const
{
    return row >= 0 && !PlanValue(row, QStringLiteral("ORDERNUM")).isNull();
}

void TPlanList::RefreshCurrentPlan()
{
    if (CurrentPlan() < 0)
        return;
    // When the refresh drops a row another user removed, the dataset's current key changes and the
    // content is read for the new row; otherwise only the row is repainted.
    const QVariant id = CurrentPlanId();
    m_plans->refreshCurrent();
    // A curriculum that another user removed meanwhile leaves the list.
    if (CurrentPlanId() != id)
        openContent();
    else
        emit CurrentPlanChanged();
}

// Any button other than Cancel or No counts as a save, and a save that raises stops the caller.
bool TPlanList::SaveQuestion()
{
    if (!ChangesPending())
        return true;
    const MsgButton button = Ask(LxTr("Хотите сохранить изменения в учебном плане?"));
    if (button == MsgButton::Cancel)
        return false;
    if (button == MsgButton::No)
        CancelChanges();
    else
        Save();
    return true;
}

// The ids become one comma-separated string for the procedure's IDS parameter; a new copy replaces
// the old one, and an empty list leaves nothing to paste.
void TPlanList::CopyPlans(const QList<qint64> &ids)
{
    RequireRight(QStringLiteral("actStudyPlansCopyPlan"));
    QStringList keys;
    for (qint64 id : ids)
        keys << QString::number(id);
    m_copied = keys.join(QLatin1Char(','));
}

void TPlanList::PastePlans()
{
    RequireRight(QStringLiteral("actStudyPlansPastePlan"));
    if (m_copied.isEmpty())
        throw LxError(LxTr("Нет скопированных учебных планов"));
    // Pending content changes are refused because commitRetaining would commit them together with
    // the paste.
    if (ChangesPending())
        throw LxError(LxTr("Сначала сохраните или отмените изменения в учебном плане"));
    fb::Query paste(*m_tran,
                    QStringLiteral("execute procedure %1(:IDS, :EDUYEAR, :SEMESTER, "
                                   ":SPECIALITYID, :STREAM)")
                            .arg(m_tables.Paste));
    // The current filter values, nulls included, go to the procedure as targets.
    paste.setParam("IDS", m_copied);
    paste.setParam("EDUYEAR", m_filter.eduYear);
    paste.setParam("SEMESTER", m_filter.semester);
    paste.setParam("SPECIALITYID", m_filter.specialityId);
    paste.setParam("STREAM", m_filter.stream);
    paste.execute();
    // The copy is cleared after committing, so each copy is pasted once; the list is read again at
    // the same curriculum.
    m_tran->commitRetaining();
    m_copied.clear();
    ReopenPlans(CurrentPlanId());
}

bool TPlanList::DeletePlan()
{
    RequireRight(QStringLiteral("actStudyPlansDeletePlan"));
    const QVariant id = CurrentPlanId();
    if (id.isNull())
        throw LxError(LxTr("Не выбран учебный план"));
    if (!SaveQuestion())
        return false;
    if (!Confirm(LxTr("Вы действительно хотите удалить текущий учебный план?")))
        return false;
    // The deletion runs in TPlanInfo's own transaction; false means the curriculum was already
    // gone or nothing was written.
    if (!TPlanInfo::DeletePlan(id.toLongLong(), m_tables))
        return false;
    // The cursor stays at the same position: deleting row 4 of rows 0 to 4 leaves four rows, and
    // qMin(4, 3) moves to row 3.
    const int row = CurrentPlan();
    ReopenPlans();
    if (PlanCount() > 0)
        SetCurrentPlan(qMin(row, PlanCount() - 1));
    return true;
}

// Export itself belongs to the "Replicator" plug-in, given the kind's export action.
bool TPlanList::Export()
{
    RequireRight(QStringLiteral("actStudyPlansExport"));
    if (!SaveQuestion())
        return false;
    CallPlugin(QStringLiteral("Replicator"),
               {{QStringLiteral("Action"), m_tables.ExportAction}},
               m_application);
    return true;
}

bool TPlanList::DeliverPlan()
{
    RequireRight(QStringLiteral("actStudyPlansDeliverPlan"));
    // Selection and confirmation are checked before the save question, so a refused delivery asks
    // nothing.
    if (CurrentPlan() < 0)
        throw LxError(LxTr("Не выбран учебный план"));
    if (!PlanConfirmed(CurrentPlan()))
        throw LxError(LxTr("Учебный план не утверждён: разносить можно только утверждённый план"));
    if (!SaveQuestion())
        return false;
    return deliver(CurrentPlanId().toLongLong());
}

// The caller's transaction is adopted by its handle. A handle that cannot be adopted raises
// fb::UsageError, which becomes LxError with the handle in the text.
int TPlanList::FillSelectedIDs(int transactionHandle, const QList<qint64> &ids)
{
    if (!DM || !DM->DB())
        throw LxError(LxTr("Нет соединения с базой данных"));
    std::unique_ptr<fb::Transaction> caller;
    try {
        caller = std::make_unique<fb::Transaction>(
                *DM->DB(), fb::Transaction::AdoptHandle, transactionHandle);
    } catch (const fb::UsageError &) {
        throw LxError(FormatText(LxTr("Транзакция вызывающего модуля не найдена (дескриптор %s): "
                                      "выделенные учебные планы не переданы"),
                                 {QString::number(transactionHandle)}));
    }
    // The insert is prepared once and run for each id; an empty list inserts nothing and returns
    // 0.
    fb::Query insert(*caller, QStringLiteral("insert into SELECTEDIDS(SELID) values(?SELID)"));
    insert.prepare();
    for (qint64 id : ids) {
        insert.setParam("SELID", id);
        insert.execute();
    }
    return int(ids.size());
}
