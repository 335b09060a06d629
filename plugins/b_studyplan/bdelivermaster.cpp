/*
 * Drives the delivery master's pages and database work through one window transaction. Prepare
 * loads the years and either opens the parameters page or jumps straight to the variant tree of a
 * given confirmed curriculum. Next and Back move between enabled pages: leave takes the input of
 * the page being left, and enter loads the page that follows, whether that is the plan list, the
 * pre-checked variant tree or the students. The tree data set feeds a checkable tree model keyed
 * by VARIANTID. Its checked keys drive both the student filter and the STUDENT2VARIANT insert in
 * Deliver.
 */
#include "bdelivermaster.h"

#include "studyplanparams.h"
#include "variantentries.h"

#include <studyplans.h>

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmdm/requireright.h>
#include <velmdm/windowtransaction.h>
#include <velmfb/dataset.h>
#include <velmfb/datasettreemodel.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

namespace {

// Both Prepare and Deliver require this right, so a master that was prepared still checks it again
// when delivering.
const QString DeliverRight = QStringLiteral("actB_DeliverPlan");
// NOTR: the elective discipline type as GUIDE_DISCIPLINETYPE keys it
const QString Elective = QStringLiteral("Е");

// Turns an SQL null into an empty string, so missing plan fields show up as blanks in titles and
// the description.
QString text(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

} // namespace

// m_tree is built on *m_tran, which works because m_tran is declared, and therefore initialised,
// before m_tree.
TBDeliverMaster::TBDeliverMaster(IVelmApplication *application, TVariantEntries *entries)
    : m_application(application)
    , m_entries(entries)
    , m_tran(WindowTransaction())
    , m_tree(std::make_unique<fb::DataSet>(*m_tran))
    , m_model(std::make_unique<fb::DataSetTreeModel>())
{
    m_tree->setSelectSql(QStringLiteral("select VARIANTID, PARENTVARIANTID, ITEMNUM, DMTITLE, "
                                        "DISCIPLINEID, DISCIPLINETYPE, CREDITS, HOURS_ALL, "
                                        "CHILDCOUNT, ITEMTYPE from "
                                        "SP_GET_VARIANTS_TREE(?VARIANTIDS)"));
    // The model builds its hierarchy from VARIANTID as the key, PARENTVARIANTID as the parent, and
    // CHILDCOUNT.
    m_model->setDataSet(m_tree.get(), "VARIANTID", "PARENTVARIANTID", "CHILDCOUNT");
    m_model->setCheckable(true);
}

// The model is released before the data set it was given as a raw pointer.
TBDeliverMaster::~TBDeliverMaster()
{
    m_model.reset();
    m_tree.reset();
}

void TBDeliverMaster::Prepare(qint64 studyPlanId)
{
    RequireRight(DeliverRight);
    m_tran->ensureStarted();
    // Cleared first so that calling Prepare again does not duplicate the year list.
    m_years.clear();
    fb::Query years(*m_tran,
                    QStringLiteral("SELECT EDUYEAR, EDUYEARSTR FROM GUIDE_EDUYEAR where USE = 1 "
                                   "order by EDUYEAR"));
    years.execute();
    while (years.next())
        m_years << Year{years.value(0).toInt(), years.value(1).toString()};
    m_studyPlanId = studyPlanId;
    // A studyPlanId of 0 means the master was started from the plug-in: both leading pages are
    // enabled and the wizard begins on the parameters page.
    if (studyPlanId == 0) {
        m_enabled[ParamsPage] = m_enabled[PlansPage] = true;
        m_byPlan = true;
        m_page = ParamsPage;
        return;
    }
    fb::Query header(*m_tran,
                     QStringLiteral("select EDUYEAR, SEMESTER, ORDERDATE from B_STUDYPLAN_TITLE "
                                    "where STUDYPLANID = ?STUDYPLANID"));
    header.setParam("STUDYPLANID", studyPlanId);
    header.execute();
    // A missing row means the plan is gone. A null ORDERDATE means the plan is unconfirmed, and
    // both cases stop the master before any page is shown.
    if (!header.next())
        throw LxError(LxTr("Учебный план не найден: возможно, его удалил другой пользователь"));
    if (header.value(2).isNull())
        throw LxError(LxTr("Учебный план не утверждён: разносить можно только утверждённый план"));
    m_eduYear = header.value(0).toInt();
    m_semester = header.value(1).toInt();
    header.close();
    // With both leading pages disabled, CanBack returns false on the tree page, so the user cannot
    // leave the given plan.
    m_enabled[ParamsPage] = m_enabled[PlansPage] = false;
    m_byPlan = true;
    m_page = TreePage;
    // No Next call leads here, so the tree page has to be entered directly to load the plan's
    // variants.
    enter(TreePage);
}

// First finds the next enabled page, then checks the current page's own condition. On StudentsPage
// the search reaches PageCount, so the result is false and only Finish remains.
bool TBDeliverMaster::CanNext() const
{
    int next = m_page + 1;
    while (next < PageCount && !m_enabled[next])
        ++next;
    if (next >= PageCount)
        return false;
    switch (m_page) {
    case ParamsPage:
        // For example, year 2023 with semester 13 fails, and so does year 0 with semester 1.
        return m_eduYear > 0 && m_semester >= 1 && m_semester <= 12;
    case PlansPage:
        return !m_plans.isEmpty();
    case TreePage:
        return m_tree->isOpen() && !m_tree->isEmpty();
    default:
        return true;
    }
}

bool TBDeliverMaster::CanBack() const
{
    for (int page = m_page - 1; page >= 0; --page)
        if (m_enabled[page])
            return true;
    return false;
}

bool TBDeliverMaster::Next()
{
    if (!CanNext())
        return false;
    const Page from = m_page;
    // The elective question is asked only when the loaded tree holds at least one elective
    // discipline. When Confirm is not set, the master moves on without asking.
    if (from == TreePage && m_electives > 0) {
        bool anyElective = false;
        // The result is true when any checked key's row has the elective DISCIPLINETYPE.
        for (const QVariant &key : m_model->checkedKeys()) {
            const QModelIndex index = m_model->indexOfKey(key);
            anyElective
                    = anyElective || m_model->value(index, "DISCIPLINETYPE").toString() == Elective;
        }
        if (!anyElective && Confirm
            && !Confirm(LxTr("Внимание! Не выбрана ни одна элективная дисциплина.\r\nВы хотите "
                             "продолжить?")))
            return false;
    }
    // leave runs before the skip loop because leaving the parameters page sets
    // m_enabled[PlansPage] from m_byPlan. With m_byPlan false, the loop then skips the plans page
    // and lands on the tree page.
    leave(from);
    int next = from + 1;
    while (next < PageCount && !m_enabled[next])
        ++next;
    m_page = Page(next);
    enter(m_page);
    return true;
}

// Back calls neither leave nor enter, so the earlier page keeps its data. Moving forward again
// goes through leave and enter and reloads what follows.
void TBDeliverMaster::Back()
{
    for (int page = m_page - 1; page >= 0; --page)
        if (m_enabled[page]) {
            m_page = Page(page);
            return;
        }
}

void TBDeliverMaster::leave(Page page)
{
    switch (page) {
    case ParamsPage:
        // This also resets the plan choice, the tree and m_studyPlanId. Without the plans page,
        // the tree is therefore entered with no preset variants.
        m_enabled[PlansPage] = m_byPlan;
        m_plans.clear();
        m_currentPlan = -1;
        m_tree->close();
        m_studyPlanId = 0;
        break;
    case PlansPage:
        // An out-of-range selection, such as -1 when the list is empty, gives 0, and the tree then
        // starts empty.
        m_studyPlanId = m_currentPlan >= 0 && m_currentPlan < m_plans.size()
                                ? m_plans[m_currentPlan].id
                                : 0;
        break;
    default:
        break;
    }
}

void TBDeliverMaster::enter(Page page)
{
    switch (page) {
    // Lists only confirmed plans, meaning ORDERDATE is not null, for the chosen year and semester.
    // The first plan is selected by default.
    case PlansPage: {
        m_plans.clear();
        fb::Query plans(*m_tran,
                        QStringLiteral("select EPT.STUDYPLANID, GS.SPECIALITY, EPT.STREAM, "
                                       "EPT.ABOUT from B_STUDYPLAN_TITLE EPT left join "
                                       "GUIDE_SPECIALITY GS on (GS.SPECIALITYID = "
                                       "EPT.SPECIALITYID) where EPT.EDUYEAR = ?EDUYEAR and "
                                       "EPT.SEMESTER = ?SEMESTER and not EPT.ORDERDATE is null "
                                       "order by EPT.ABOUT"));
        plans.setParam("EDUYEAR", m_eduYear);
        plans.setParam("SEMESTER", m_semester);
        plans.execute();
        while (plans.next())
            m_plans << Plan{
                    plans.value(0).toLongLong(),
                    TStudyPlans::Title(text(plans.value(1)), plans.value(2), text(plans.value(3)))};
        m_currentPlan = m_plans.isEmpty() ? -1 : 0;
        break;
    }
    case TreePage: {
        QStringList ids;
        // When m_studyPlanId is 0 (the by-discipline path), ids stays empty and the user adds
        // variants with AddDiscipline.
        if (m_studyPlanId != 0) {
            fb::Query items(*m_tran,
                            QStringLiteral("select EPI.VARIANTID from B_STUDYPLAN_ITEMS EPI "
                                           "inner join B_VARIANT_ITEMS VI on (VI.VARIANTID = "
                                           "EPI.VARIANTID) inner join GUIDE_DISCIPLINE GD on "
                                           "(GD.DISCIPLINEID = VI.DISCIPLINEID) where "
                                           "EPI.STUDYPLANID = ?STUDYPLANID"));
            items.setParam("STUDYPLANID", m_studyPlanId);
            items.execute();
            while (items.next())
                ids << QString::number(items.value(0).toLongLong());
        }
        // For example, the items 12 and 15 give "12,15".
        m_variantList = ids.join(QLatin1Char(','));
        loadTree(true);
        break;
    }
    case StudentsPage:
        loadStudents();
        break;
    default:
        break;
    }
}

// With precheck set, the electives are counted again and the default checks are rebuilt. Without
// it, the existing checks are kept and the model is only rebuilt, which is what AddDiscipline
// relies on.
void TBDeliverMaster::loadTree(bool precheck)
{
    m_tree->close();
    // An empty list is replaced with "0", so the VARIANTIDS parameter is never an empty string.
    m_tree->setParam("VARIANTIDS", m_variantList.isEmpty() ? QStringLiteral("0") : m_variantList);
    m_tree->open();
    m_tree->fetchAll();
    if (!precheck) {
        m_model->rebuild();
        return;
    }
    // Only discipline rows (ITEMTYPE "D") are counted, so module rows with an elective type do not
    // raise the count.
    m_electives = 0;
    for (int row = 0; row < m_tree->rowCount(); ++row)
        if (m_tree->value(row, "ITEMTYPE").toString() == QLatin1String("D")
            && m_tree->value(row, "DISCIPLINETYPE").toString() == Elective)
            ++m_electives;
    m_model->clearChecks();
    for (int row = 0; row < m_tree->rowCount(); ++row) {
        if (m_tree->value(row, "ITEMTYPE").toString() != QLatin1String("D"))
            continue;
        const bool elective = m_tree->value(row, "DISCIPLINETYPE").toString() == Elective;
        // Compulsory disciplines are always checked. Electives are checked only when there is
        // exactly one: with three electives none is checked, and Next later asks if the user
        // chooses none.
        if (!elective || m_electives == 1)
            m_model->setChecked(m_tree->value(row, "VARIANTID"), true);
    }
}

bool TBDeliverMaster::AddDiscipline()
{
    // The selector is seeded only with the year. Without m_entries, or when nothing is chosen, the
    // method returns false and nothing changes.
    TStudyplanParams params;
    params.EduYear = qint16(m_eduYear);
    if (!m_entries || !m_entries->SelectVariant(params))
        return false;
    // A second variant of a discipline already in the tree is refused before the list changes.
    for (int row = 0; row < m_tree->rowCount(); ++row)
        if (m_tree->value(row, "ITEMTYPE").toString() == QLatin1String("D")
            && m_tree->value(row, "DISCIPLINEID").toInt() == params.DisciplineID)
            throw LxError(LxTr("Такая дисциплина уже есть в списке."));
    // For example, an empty list becomes "42", and "12" becomes "12,42".
    m_variantList += (m_variantList.isEmpty() ? QString() : QStringLiteral(","))
                     + QString::number(params.VariantID);
    // The check is set before the reload. loadTree(false) does not clear checks, so the new
    // variant shows up checked.
    m_model->setChecked(params.VariantID, true);
    loadTree(false);
    return true;
}

// Returns an empty string when nothing is checked, which Deliver treats as nothing to deliver.
QString TBDeliverMaster::CheckedVariants() const
{
    QStringList ids;
    for (const QVariant &key : m_model->checkedKeys())
        ids << QString::number(key.toLongLong());
    return ids.join(QLatin1Char(','));
}

// Falls back to "0" so that the "in (%1)" list in the student filter never ends up as an empty "in
// ()".
QString TBDeliverMaster::checkedDisciplines() const
{
    QStringList ids;
    for (const QVariant &key : m_model->checkedKeys())
        ids << QString::number(m_model->value(m_model->indexOfKey(key), "DISCIPLINEID").toInt());
    return ids.isEmpty() ? QStringLiteral("0") : ids.join(QLatin1Char(','));
}

void TBDeliverMaster::loadStudents()
{
    // These default to the master's own year and semester. When a plan is known, its header
    // overrides them along with stream, about and speciality.
    QVariant year = m_eduYear, semester = m_semester, stream, about, speciality;
    if (m_studyPlanId != 0) {
        fb::Query header(*m_tran,
                         QStringLiteral("select EPT.EDUYEAR, EPT.SEMESTER, EPT.STREAM, "
                                        "EPT.ABOUT, GS.SPECIALITY from B_STUDYPLAN_TITLE EPT "
                                        "left join GUIDE_SPECIALITY GS on (GS.SPECIALITYID = "
                                        "EPT.SPECIALITYID) where EPT.STUDYPLANID = "
                                        "?STUDYPLANID"));
        header.setParam("STUDYPLANID", m_studyPlanId);
        header.execute();
        if (header.next()) {
            year = header.value(0);
            semester = header.value(1);
            stream = header.value(2);
            about = header.value(3);
            speciality = header.value(4);
        }
    }
    m_description = FormatText(
            LxTr("Уч. год: %s; Семестр: %s; Специальность: %s; Поток: %s Доп. инфо: %s"),
            {text(year), text(semester), text(speciality), text(stream), text(about)});
    // The subquery gives 1 for a student who already has a STUDENT2VARIANT row for any checked
    // discipline in this year and semester. The year and semester reach it as parameters, and the
    // discipline ids are spliced in.
    m_students.Load(
            m_application,
            *m_tran,
            QStringLiteral("(select first 1 cast(1 as smallint) from STUDENT2VARIANT S2V "
                           "where S2V.STUDENTID = S.STUDENTID and S2V.EDUYEAR = ?EDUYEAR "
                           "and S2V.SEMESTER = ?SEMESTER and S2V.DISCIPLINEID in (%1))")
                    .arg(checkedDisciplines()),
            {{QStringLiteral("EDUYEAR"), m_eduYear}, {QStringLiteral("SEMESTER"), m_semester}});
}

void TBDeliverMaster::Deliver()
{
    RequireRight(DeliverRight);
    // Checked in this order: right, page, at least one variant, at least one student. Each failure
    // throws before the transaction is touched.
    if (m_page != StudentsPage)
        throw LxError(LxTr("Разнесение выполняется со страницы студентов"));
    const QString variants = CheckedVariants();
    if (variants.isEmpty())
        throw LxError(LxTr("Не отмечена ни одна дисциплина: разносить нечего"));
    if (m_students.CheckedCount() == 0)
        throw LxError(LxTr("Не отмечен ни один студент"));
    m_tran->ensureStarted();
    // The list holds our own numbers only; the statement is prepared once for all students.
    fb::Query deliver(*m_tran,
                      QStringLiteral("insert into STUDENT2VARIANT(STUDENTID, DISCIPLINEID, "
                                     "EDUYEAR, SEMESTER, VARIANTID) select ?STUDENTID, "
                                     "VI.DISCIPLINEID, ?EDUYEAR, ?SEMESTER, VI.VARIANTID from "
                                     "B_VARIANT_ITEMS VI where VI.VARIANTID in (%1)")
                              .arg(variants));
    deliver.setParam("EDUYEAR", m_eduYear);
    deliver.setParam("SEMESTER", m_semester);
    // The callback runs the same prepared statement once for each checked student, changing only
    // STUDENTID.
    m_students.Deliver(*m_tran,
                       FormatText(LxTr("Разнесение учебного плана. %s"), {m_description}),
                       TStudyPlans::ModuleName(),
                       [&deliver](const TDeliveryStudents::Student &student) {
                           deliver.setParam("STUDENTID", student.id);
                           deliver.execute();
                       });
}

void TBDeliverMaster::Cancel()
{
    // Rolls back only when the transaction is active, so Cancel does nothing once nothing has
    // started.
    if (m_tran->isActive())
        m_tran->rollback();
}
