/*
 * Backs the traditional page of the record card: the student's semester plans, the lines of marks
 * of the chosen plan, and the practice and diploma details of the current line. All of these are
 * datasets over one window transaction set to roll back at its end, so nothing lasts without
 * Save's commit. Choosing a plan reopens the lines, and choosing a line posts pending edits and
 * reopens the detail datasets for that line, so every move first posts or cancels what is being
 * edited. Edits pass through SetLineValue and PostLine with their checks. Group commands run
 * stored procedures over the selected students under a savepoint, after writing a journal row.
 */
#include "markbooktrad.h"

#include "markbook.h"
#include "plan.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <velmdm/requireright.h>
#include <velmdm/tdm.h>
#include <velmdm/windowtransaction.h>
#include <velmfb/dataset.h>
#include <velmfb/query.h>
#include <velmfb/savepoint.h>
#include <velmfb/transaction.h>
#include <velmlib/gridutils.h>
#include <velmplugin/printreport.h>
#include <velmtypelib/ivelmdata.h>

#include <QDate>

namespace {

// A line on a sheet takes its date and number from the sheet; otherwise they come from the line.
// MarksSelect and MarksRefresh share these columns, so a reread row has the same shape as a
// selected one.
const QString MarksColumns = QStringLiteral(
        "SELECT SM.STUDENTID, SM.PLANID, SM.NUMORDER, SM.DISCIPLINEID, SM.DISCIPLINETYPE, "
        "SM.FORMREPORT, SM.ISRETAKE, SM.ALLHOURS, SM.AUDITHOURS, SM.MARKID, case when "
        "SM.TESTLISTID is null then SM.EXAMINATIONDATE else STT.TESTDATE end as EXAMINATIONDATE, "
        "case when SM.TESTLISTID is null then SM.LISTNUM else STT.TESTLISTNUM end as LISTNUM, "
        "SM.TESTLISTID FROM STUDENTMARK SM left join STUDENTTESTLIST STT on (STT.TESTLISTID = "
        "SM.TESTLISTID) ");
const QString MarksSelect = MarksColumns
                            + QStringLiteral("WHERE SM.STUDENTID = ?MAS_STUDENTID AND SM.PLANID = "
                                             "?MAS_PLANID ORDER BY SM.NUMORDER");
const QString MarksRefresh = MarksColumns
                             + QStringLiteral("WHERE SM.STUDENTID = ?OLD_STUDENTID AND SM.PLANID = "
                                              "?OLD_PLANID AND SM.NUMORDER = ?OLD_NUMORDER");
const QString MarksInsert = QStringLiteral(
        "EXECUTE PROCEDURE STUDENTMARK_I(?STUDENTID, ?PLANID, ?NUMORDER, ?DISCIPLINEID, "
        "?DISCIPLINETYPE, ?FORMREPORT, ?ISRETAKE, ?ALLHOURS, ?AUDITHOURS, ?MARKID, "
        "?EXAMINATIONDATE, ?LISTNUM)");
// Both OLD_NUMORDER and NUMORDER are passed, so an update can renumber a line, as Move and Renum
// do.
const QString MarksUpdate = QStringLiteral(
        "EXECUTE PROCEDURE STUDENTMARK_U(?STUDENTID, ?PLANID, ?OLD_NUMORDER, ?NUMORDER, "
        "?DISCIPLINEID, ?DISCIPLINETYPE, ?FORMREPORT, ?ALLHOURS, ?AUDITHOURS, ?MARKID, "
        "?EXAMINATIONDATE, ?LISTNUM, ?ISRETAKE)");
const QString MarksDelete
        = QStringLiteral("EXECUTE PROCEDURE STUDENTMARK_D(?OLD_STUDENTID, ?OLD_PLANID, ?NUMORDER)");
// Plans come in PLANID order: openPlans falls back to the last row, and suggestPlan reads the last
// row as the student's latest plan.
const QString PlansSelect = QStringLiteral(
        "SELECT SP.STUDENTID, SP.PLANID, SP.EDUYEAR, GEY.EDUYEARSTR, SP.SEMESTER, SP.MARKSYSTEM "
        "FROM STUDENTPLAN SP inner join GUIDE_EDUYEAR GEY on (GEY.EDUYEAR = SP.EDUYEAR) WHERE "
        "STUDENTID = ?STUDENTID order by SP.PLANID");
const QString PlansDelete = QStringLiteral(
        "DELETE FROM STUDENTPLAN WHERE STUDENTID = ?OLD_STUDENTID and PLANID = ?OLD_PLANID");
const QString PracticeSelect = QStringLiteral(
        "SELECT STUDENTID, PLANID, NUMORDER, PRACTHOURS, PRACTWEEKS, PRACTPOST FROM "
        "STUDENTPRACTICEINFO WHERE STUDENTID = ?STUDENTID AND PLANID = ?PLANID AND NUMORDER = "
        "?NUMORDER");
const QString DiplomaSelect = QStringLiteral(
        "SELECT STUDENTID, PLANID, NUMORDER, DIPLOMATHEME FROM STUDENTDIPLOMAWORKINFO WHERE "
        "STUDENTID = ?STUDENTID AND PLANID = ?PLANID AND NUMORDER = ?NUMORDER");

// Keys shared by a line and its practice and diploma rows: updatePanels passes them as parameters,
// and setDetail copies them into a new detail row.
const QStringList LineKeys{
        QStringLiteral("STUDENTID"), QStringLiteral("PLANID"), QStringLiteral("NUMORDER")};

// True while a dataset holds unposted changes, to a changed row or to a new one.
bool editing(const fb::DataSet &ds)
{
    return ds.state() == fb::DataSet::State::Edit || ds.state() == fb::DataSet::State::Insert;
}

bool isHours(const QString &field)
{
    return field.compare(QLatin1String("ALLHOURS"), Qt::CaseInsensitive) == 0
           || field.compare(QLatin1String("AUDITHOURS"), Qt::CaseInsensitive) == 0;
}

// These forms make updatePanels show the diploma panel for a line.
bool isDiplomaForm(const QString &form)
{
    // NOTR: the diploma forms of control as GUIDE_FORMREPORT keys them
    return form == QStringLiteral("дд")
           // NOTR: as above
           || form == QStringLiteral("дп")
           // NOTR: as above
           || form == QStringLiteral("дм");
}

} // namespace

// Every dataset shares the window transaction, so one commit or rollback ends the plans, lines and
// details together.
TMarkBookTrad::TMarkBookTrad(TMarkBook &card, QObject *parent)
    : QObject(parent)
    , m_card(card)
    , m_tran(WindowTransaction())
    , m_plans(std::make_unique<fb::DataSet>(*m_tran))
    , m_marks(std::make_unique<fb::DataSet>(*m_tran))
    , m_practice(std::make_unique<fb::DataSet>(*m_tran))
    , m_diploma(std::make_unique<fb::DataSet>(*m_tran))
{
    m_tran->setEndAction(fb::EndAction::Rollback);
    m_plans->setSelectSql(PlansSelect);
    m_plans->setDeleteSql(PlansDelete);
    m_marks->setSelectSql(MarksSelect);
    m_marks->setRefreshSql(MarksRefresh);
    m_marks->setInsertSql(MarksInsert);
    m_marks->setUpdateSql(MarksUpdate);
    m_marks->setDeleteSql(MarksDelete);
    // Moved and renumbered lines show at their new places.
    m_marks->setSort({{QStringLiteral("NUMORDER"), true}});
    m_practice->setSelectSql(PracticeSelect);
    // Details post straight into their tables by the line's keys and are not reread after posting.
    m_practice->setUpdateTable(QStringLiteral("STUDENTPRACTICEINFO"), LineKeys);
    m_practice->setRefreshAfterPost(false);
    m_diploma->setSelectSql(DiplomaSelect);
    m_diploma->setUpdateTable(QStringLiteral("STUDENTDIPLOMAWORKINFO"), LineKeys);
    m_diploma->setRefreshAfterPost(false);
    // Any commit or rollback of the transaction, from Save, Cancel or elsewhere, clears the page's
    // written flag.
    connect(m_tran.get(), &fb::Transaction::committed, this, [this] { m_written = false; });
    connect(m_tran.get(), &fb::Transaction::rolledBack, this, [this] { m_written = false; });
}

TMarkBookTrad::~TMarkBookTrad() = default;

// Marks both the page and the card as written; Written() reports the page's flag until the
// transaction next ends.
void TMarkBookTrad::written()
{
    m_written = true;
    m_card.SetWritten();
}

// Needs both the edit right and the card's own permission; either one failing throws before
// anything changes.
void TMarkBookTrad::requireEdit() const
{
    RequireRight(QStringLiteral("MarkBookEdit"));
    if (!m_card.CanEdit())
        throw LxError(LxTr("Недостаточно прав для изменения учебной карточки"));
}

// The guides are read once for the page's life; later Loads reuse them.
void TMarkBookTrad::openLists()
{
    if (m_listsOpen)
        return;
    m_tran->ensureStarted();
    // m_disciplines keeps only disciplines in use (USE = 1), for choosing. m_allDisciplines keeps
    // every one, so a line naming a discipline no longer in use still shows its name.
    // m_disciplineTypeOf gives the kind that SetLineValue fills in.
    m_disciplines.clear();
    m_allDisciplines.clear();
    m_disciplineTypeOf.clear();
    fb::Query disciplines(*m_tran,
                          QStringLiteral("SELECT DISCIPLINEID, DISCIPLINE, USE, DISCIPLINETYPE "
                                         "FROM GUIDE_DISCIPLINE ORDER BY DISCIPLINE"));
    disciplines.execute();
    while (disciplines.next()) {
        const int id = disciplines.value(0).toInt();
        m_allDisciplines.insert(id, disciplines.value(1).toString());
        m_disciplineTypeOf.insert(id, disciplines.value(3).toString());
        if (disciplines.value(2).toInt() == 1)
            m_disciplines.append({id, disciplines.value(1).toString()});
    }
    m_types.clear();
    fb::Query types(*m_tran,
                    QStringLiteral("SELECT DISCIPLINETYPE, DISCIPLINETYPENAME FROM "
                                   "GUIDE_DISCIPLINETYPE ORDER BY DISCIPLINETYPENAME"));
    types.execute();
    while (types.next())
        m_types.append({types.value(0).toString(), types.value(1).toString()});
    m_forms.clear();
    fb::Query forms(*m_tran,
                    QStringLiteral("SELECT FORMREPORT, FORMREPORTNAME FROM GUIDE_FORMREPORT "
                                   "ORDER BY FORMREPORTNAME"));
    forms.execute();
    while (forms.next())
        m_forms.append({forms.value(0).toString(), forms.value(1).toString()});
    m_markTypes.clear();
    fb::Query marks(*m_tran,
                    QStringLiteral("SELECT MARKID, MARKNAME, APPLYTO, FONTCOLOR, TAG1, MS5, MS12 "
                                   "FROM GUIDE_MARKTYPE order by MARKID"));
    marks.execute();
    // The scale flags MS5 and MS12 become ms5 and ms12, which MarkOffered tests.
    while (marks.next())
        m_markTypes.append({marks.value(0).toInt(),
                            marks.value(1).toString(),
                            marks.value(2).toString(),
                            marks.value(3),
                            marks.value(5).toInt(),
                            marks.value(6).toInt()});
    m_listsOpen = true;
}

// The guides are read before the plans, because opening the plans opens the lines, which are shown
// and checked through the guides.
void TMarkBookTrad::Load()
{
    openLists();
    openPlans();
    Loaded = true;
}

void TMarkBookTrad::openPlans()
{
    // A reopen keeps the plan the user was on. Callers that want another plan close the plans
    // first and set m_rememberedPlan themselves, as planDialog and DeletePlan do.
    if (m_plans->isOpen()) {
        m_rememberedPlan = CurrentPlanId();
        m_plans->close();
    }
    // Pending detail edits are posted and a pending line is dropped before the lines are reopened
    // for the card's current student.
    postDetails();
    if (editing(*m_marks))
        m_marks->cancel();
    m_plans->setParam(QStringLiteral("STUDENTID"), m_card.StudentId());
    m_tran->ensureStarted();
    m_plans->open();
    m_plans->fetchAll();
    if (!m_plans->isEmpty()) {
        // A remembered PLANID is found again; with none remembered (0) or none found, the last
        // plan is chosen.
        if (!m_rememberedPlan || !m_plans->locate(QStringLiteral("PLANID"), m_rememberedPlan))
            m_plans->last();
    }
    openMarks();
    emit PlansChanged();
}

// One title per plan row in dataset order; the list is empty while the plans are closed.
QStringList TMarkBookTrad::PlanTitles() const
{
    QStringList titles;
    for (int row = 0; m_plans->isOpen() && row < m_plans->rowCount(); ++row)
        titles << FormatText(LxTr("%s семестр %s уч. года"),
                             {m_plans->value(row, QStringLiteral("SEMESTER")).toString(),
                              m_plans->value(row, QStringLiteral("EDUYEARSTR")).toString()});
    return titles;
}

bool TMarkBookTrad::HasPlans() const
{
    return m_plans->isOpen() && !m_plans->isEmpty();
}

int TMarkBookTrad::CurrentPlanId() const
{
    return HasPlans() ? m_plans->fieldValue(QStringLiteral("PLANID")).toInt() : 0;
}

void TMarkBookTrad::SetCurrentPlan(int planId)
{
    if (!HasPlans() || planId == CurrentPlanId())
        return;
    // The pending line is posted before the plan changes, so an incomplete line throws here and
    // the plan stays.
    if (editing(*m_marks))
        PostLine();
    if (!m_plans->locate(QStringLiteral("PLANID"), planId))
        return;
    m_rememberedDiscipline.clear();
    openMarks();
    emit PlansChanged();
}

int TMarkBookTrad::MarkSystem() const
{
    // 0 without a plan; MarkOffered then offers no mark.
    return HasPlans() ? m_plans->fieldValue(QStringLiteral("MARKSYSTEM")).toInt() : 0;
}

QString TMarkBookTrad::MarkSystemText() const
{
    if (!HasPlans())
        return {};
    return MarkSystem() == 5 ? LxTr("Система оценивания: 5 - бальная")
                             : LxTr("Система оценивания: 12 - бальная");
}

void TMarkBookTrad::openMarks()
{
    // The discipline and form are remembered only from a posted, positioned row, so a reopen can
    // return to the same line even after renumbering.
    if (m_marks->isOpen() && !m_marks->isEmpty() && m_marks->state() == fb::DataSet::State::Browse
        && m_marks->currentRow() >= 0) {
        m_rememberedDiscipline = m_marks->fieldValue(QStringLiteral("DISCIPLINEID"));
        m_rememberedForm = m_marks->fieldValue(QStringLiteral("FORMREPORT"));
    }
    postDetails();
    if (editing(*m_marks))
        m_marks->cancel();
    m_marks->close();
    // Without a plan both parameters are null, and the SQL equality matches no row, so the lines
    // open empty.
    m_marks->setParam(QStringLiteral("MAS_STUDENTID"),
                      HasPlans() ? m_plans->fieldValue(QStringLiteral("STUDENTID")) : QVariant());
    m_marks->setParam(QStringLiteral("MAS_PLANID"), HasPlans() ? CurrentPlanId() : QVariant());
    m_tran->ensureStarted();
    m_marks->open();
    m_marks->fetchAll();
    // Discipline and form are located together, so of two lines with the same discipline the one
    // with the remembered form is chosen.
    if (!m_rememberedDiscipline.isNull())
        m_marks->locate({QStringLiteral("DISCIPLINEID"), QStringLiteral("FORMREPORT")},
                        {m_rememberedDiscipline, m_rememberedForm});
    updatePanels();
    emit MarksChanged();
}

QString TMarkBookTrad::DisciplineName(const QVariant &id) const
{
    // Looks the name up among all disciplines, so disciplines no longer in use still have names; a
    // null id gives an empty name.
    return id.isNull() ? QString() : m_allDisciplines.value(id.toInt());
}

QString TMarkBookTrad::MarkName(const QVariant &id) const
{
    // Linear search of the mark guide; a null or unknown id gives an empty result.
    for (const MarkType &type : m_markTypes)
        if (!id.isNull() && type.id == id.toInt())
            return type.name;
    return {};
}

QVariant TMarkBookTrad::MarkColor(const QVariant &id) const
{
    for (const MarkType &type : m_markTypes)
        if (!id.isNull() && type.id == id.toInt())
            return type.color;
    return {};
}

bool TMarkBookTrad::MarkOffered(
        int markSystem, const QString &formReport, int ms5, int ms12, const QString &applyTo)
{
    // The mark system picks the flag: 5 uses ms5, 12 uses ms12, and any other system gives 0.
    // Example: system 12 with ms12 = 1 offers the mark when the line has a form and applyTo
    // contains that form as a substring; with ms12 = 0 it is not offered.
    const int scale = markSystem == 5 ? ms5 : markSystem == 12 ? ms12 : 0;
    return scale == 1 && !formReport.isEmpty() && applyTo.contains(formReport);
}

QList<TMarkBookTrad::Item> TMarkBookTrad::OfferedMarks() const
{
    QList<Item> offered;
    // Empty without a plan or a current line. Otherwise the marks allowed for the current line's
    // form under the plan's system, in guide order.
    if (!HasPlans() || CurrentLine() < 0)
        return offered;
    const QString form = LineValue(CurrentLine(), QStringLiteral("FORMREPORT")).toString();
    for (const MarkType &type : m_markTypes)
        if (MarkOffered(MarkSystem(), form, type.ms5, type.ms12, type.applyTo))
            offered.append({type.id, type.name});
    return offered;
}

int TMarkBookTrad::LineCount() const
{
    return m_marks->isOpen() ? m_marks->rowCount() : 0;
}

int TMarkBookTrad::CurrentLine() const
{
    if (!m_marks->isOpen())
        return -1;
    // While a line is being appended its index is rowCount, one past the posted rows, so callers
    // tell the new line by row == LineCount().
    if (m_marks->state() == fb::DataSet::State::Insert)
        return m_marks->rowCount();
    return m_marks->currentRow();
}

void TMarkBookTrad::SetCurrentLine(int row)
{
    // Only posted rows can be chosen, so the line being appended cannot be reselected.
    if (row == CurrentLine() || row < 0 || row >= LineCount())
        return;
    // Leaving a line posts it first, so an incomplete line throws here and the current line stays.
    if (editing(*m_marks))
        PostLine();
    postDetails();
    m_marks->setCurrentRow(row);
    updatePanels();
    emit LineChanged(row);
    emit CommandsChanged();
}

QVariant TMarkBookTrad::LineValue(int row, const QString &field) const
{
    if (!m_marks->isOpen())
        return {};
    // The line being edited answers from its edit buffer, so unposted values show. Other rows read
    // posted data, and rows out of range give null.
    if (row == CurrentLine() && editing(*m_marks))
        return m_marks->fieldValue(field);
    if (row < 0 || row >= m_marks->rowCount())
        return {};
    return m_marks->value(row, field);
}

bool TMarkBookTrad::CanModifyMarks() const
{
    // Lines can change only with the card's permission, a plan, and a selection mode other than 0.
    return m_card.CanEdit() && HasPlans() && m_card.SelectionMode() != 0;
}

bool TMarkBookTrad::CanEditValue(int row, const QString &field) const
{
    // row may equal LineCount, the line being appended. Keys and the sheet link are never
    // editable. In mode 2 only the two hours fields of posted lines can change. A line on a sheet
    // keeps the sheet's number and date.
    if (!CanModifyMarks() || row < 0 || row > LineCount())
        return false;
    const QString name = field.toUpper();
    if (name == QLatin1String("NUMORDER") || name == QLatin1String("STUDENTID")
        || name == QLatin1String("PLANID") || name == QLatin1String("TESTLISTID"))
        return false;
    if (m_card.SelectionMode() == 2)
        return isHours(name) && row < LineCount();
    if ((name == QLatin1String("LISTNUM") || name == QLatin1String("EXAMINATIONDATE"))
        && !LineValue(row, QStringLiteral("TESTLISTID")).isNull())
        return false;
    return true;
}

void TMarkBookTrad::SetLineValue(int row, const QString &field, const QVariant &value)
{
    // Validates, moves to the row, then writes into the edit buffer; nothing is posted here.
    if (!CanEditValue(row, field))
        throw LxError(LxTr("Значение нельзя изменить"));
    if (row != CurrentLine()) {
        // The line being appended can be edited only while it is current; moving to it from
        // another line is refused.
        if (row == LineCount())
            throw LxError(LxTr("Значение нельзя изменить"));
        SetCurrentLine(row);
    }
    QVariant stored = value;
    // Blank or whitespace text is stored as null.
    if (stored.typeId() == QMetaType::QString && stored.toString().trimmed().isEmpty())
        stored = QVariant();
    const QString name = field.toUpper();
    if (isHours(name) || name == QLatin1String("MARKID") || name == QLatin1String("DISCIPLINEID")) {
        if (!stored.isNull()) {
            bool ok = false;
            const int number = stored.toInt(&ok);
            // Example: "40" becomes 40, while "-1", "40000" and "4.5" throw.
            if (!ok || number < 0 || number > 32767)
                throw LxError(LxTr("Введите целое число от 0 до 32767"));
            stored = number;
        }
    }
    // A mark must be one that OfferedMarks gives for this line's form and the plan's system; null
    // clears the mark.
    if (name == QLatin1String("MARKID") && !stored.isNull()) {
        bool offered = false;
        for (const Item &item : OfferedMarks())
            offered = offered || item.id.toInt() == stored.toInt();
        if (!offered)
            throw LxError(LxTr("Эта оценка не предусмотрена для строки"));
    }
    // The card is told of a change only on the first one, while it is not yet modified.
    const bool wasModified = m_card.Modified();
    if (m_marks->state() == fb::DataSet::State::Browse)
        m_marks->edit();
    m_marks->setFieldValue(name, stored);
    // A discipline brings its usual kind along when the line has none yet.
    if (name == QLatin1String("DISCIPLINEID") && !stored.isNull()
        && m_marks->fieldValue(QStringLiteral("DISCIPLINETYPE")).toString().isEmpty()
        && !m_disciplineTypeOf.value(stored.toInt()).isEmpty())
        m_marks->setFieldValue(QStringLiteral("DISCIPLINETYPE"),
                               m_disciplineTypeOf.value(stored.toInt()));
    // Kind and form decide which detail panels show, so the panels are re-evaluated at once.
    if (name == QLatin1String("DISCIPLINETYPE") || name == QLatin1String("FORMREPORT"))
        updatePanels();
    emit LineChanged(CurrentLine());
    if (!wasModified)
        m_card.SetWritten();
}

bool TMarkBookTrad::AppendLine()
{
    // Allowed only in selection mode 1. A blank appended line left as it is gets dropped by
    // PostLine.
    if (m_card.SelectionMode() != 1 || !CanModifyMarks())
        return false;
    if (editing(*m_marks))
        PostLine();
    postDetails();
    // The number is taken before the append, from the last posted line.
    const int number = NextNumOrder();
    m_marks->append();
    m_marks->setFieldValue(QStringLiteral("STUDENTID"),
                           m_plans->fieldValue(QStringLiteral("STUDENTID")));
    m_marks->setFieldValue(QStringLiteral("PLANID"), CurrentPlanId());
    m_marks->setFieldValue(QStringLiteral("NUMORDER"), number);
    m_marks->setFieldValue(QStringLiteral("ISRETAKE"), 0);
    m_marks->setFieldValue(QStringLiteral("ALLHOURS"), 0);
    m_marks->setFieldValue(QStringLiteral("AUDITHOURS"), 0);
    m_marks->setFieldValue(QStringLiteral("MARKID"), 0);
    updatePanels();
    emit MarksChanged();
    m_card.SetWritten();
    return true;
}

int TMarkBookTrad::NextNumOrder() const
{
    // Lines are sorted by NUMORDER, so the last row holds the highest number: lines numbered 1, 2
    // and 5 give 6, and no lines give 1. fetchAll makes sure the last row is loaded.
    if (!m_marks->isOpen() || m_marks->isEmpty())
        return 1;
    m_marks->fetchAll();
    return m_marks->value(m_marks->rowCount() - 1, QStringLiteral("NUMORDER")).toInt() + 1;
}

bool TMarkBookTrad::Editing() const
{
    // True while the line or either detail holds unposted edits.
    return editing(*m_marks) || editing(*m_practice) || editing(*m_diploma);
}

QString TMarkBookTrad::selectedList() const
{
    // The selected students' IDs joined by commas, the list the group procedures take.
    return m_card.Data().GetSelectedList(QStringLiteral("STUDENTID"), QStringLiteral(","));
}

void TMarkBookTrad::PostLine()
{
    // Posts the current line. A blank new line is dropped. A line lacking a discipline, kind or
    // form throws. A null mark becomes 0.
    if (!editing(*m_marks))
        return;
    requireEdit();
    const bool inserting = m_marks->state() == fb::DataSet::State::Insert;
    const auto empty = [this](const char *field) {
        return m_marks->fieldValue(QLatin1String(field)).toString().isEmpty();
    };
    // A line appended and left blank is none: leaving it drops it.
    if (inserting && empty("DISCIPLINEID") && empty("FORMREPORT") && empty("LISTNUM")
        && m_marks->fieldValue(QStringLiteral("ALLHOURS")).toInt() == 0
        && m_marks->fieldValue(QStringLiteral("AUDITHOURS")).toInt() == 0
        && m_marks->fieldValue(QStringLiteral("MARKID")).toInt() == 0) {
        CancelLine();
        return;
    }
    if (empty("DISCIPLINEID"))
        throw LxError(LxTr("Не указана дисциплина"));
    if (empty("DISCIPLINETYPE"))
        throw LxError(LxTr("Не указан тип дисциплины"));
    if (empty("FORMREPORT"))
        throw LxError(LxTr("Не указана форма контроля"));
    if (m_marks->fieldValue(QStringLiteral("MARKID")).isNull())
        m_marks->setFieldValue(QStringLiteral("MARKID"), 0);
    // The savepoint is released only after the group update and the post both succeed.
    fb::Savepoint savepoint(*m_tran, QStringLiteral("MARKBOOK_LINE"));
    // In selection mode 2, an edited posted line can carry its hours to every selected student. If
    // the question is declined, only this student's line is posted. The journal row is written
    // first so its ID goes to the procedure.
    if (m_card.SelectionMode() == 2 && !inserting
        && m_card.Confirm(LxTr("Вы действительно хотите обновить часы по текущей дисциплине у "
                               "ВСЕХ выделенных студентов?"))) {
        qint64 journalId = 0;
        journal(FormatText(LxTr("Обновление часов у выделенных студентов. %s"),
                           {DisciplineName(m_marks->fieldValue(QStringLiteral("DISCIPLINEID")))}),
                QStringLiteral("*"),
                &journalId);
        fb::Query::run(
                *m_tran,
                QStringLiteral("EXECUTE PROCEDURE STUDENTMARK_MU_HOURS(?STUDENTSID, "
                               "?PLANID, ?DISCIPLINEID, ?DISCIPLINETYPE, ?FORMREPORT, "
                               "?JOURNALID, ?ALLHOURS, ?AUDITHOURS)"),
                {{QStringLiteral("STUDENTSID"), selectedList()},
                 {QStringLiteral("PLANID"), m_marks->fieldValue(QStringLiteral("PLANID"))},
                 {QStringLiteral("DISCIPLINEID"),
                  m_marks->fieldValue(QStringLiteral("DISCIPLINEID"))},
                 {QStringLiteral("DISCIPLINETYPE"),
                  m_marks->fieldValue(QStringLiteral("DISCIPLINETYPE"))},
                 {QStringLiteral("FORMREPORT"), m_marks->fieldValue(QStringLiteral("FORMREPORT"))},
                 {QStringLiteral("JOURNALID"), journalId},
                 {QStringLiteral("ALLHOURS"), m_marks->fieldValue(QStringLiteral("ALLHOURS"))},
                 {QStringLiteral("AUDITHOURS"),
                  m_marks->fieldValue(QStringLiteral("AUDITHOURS"))}});
    }
    m_marks->post();
    savepoint.release();
    written();
    updatePanels();
    emit MarksChanged();
}

void TMarkBookTrad::CancelLine()
{
    // Drops the pending edits; a line being appended disappears, and the card is still told of a
    // change.
    if (!editing(*m_marks))
        return;
    m_marks->cancel();
    updatePanels();
    emit MarksChanged();
    m_card.SetWritten();
}

bool TMarkBookTrad::LineOnSheet() const
{
    // A line is on a sheet when its TESTLISTID is set.
    const int row = CurrentLine();
    return row >= 0 && !LineValue(row, QStringLiteral("TESTLISTID")).isNull();
}

void TMarkBookTrad::postDetails()
{
    // Details belong to the current line, so their edits are posted before anything changes or
    // reopens the line.
    for (fb::DataSet *detail : {m_practice.get(), m_diploma.get()})
        if (detail->isOpen() && editing(*detail)) {
            detail->post();
            written();
        }
}

void TMarkBookTrad::updatePanels()
{
    // Closes both details and reopens each only when the current line calls for it: practice for
    // DISCIPLINETYPE "П", diploma for the diploma forms. A line being appended (row == LineCount)
    // shows neither.
    const int row = CurrentLine();
    const bool hasLine = row >= 0 && row < LineCount();
    const bool practice
            = hasLine
              && LineValue(row, QStringLiteral("DISCIPLINETYPE")).toString() == QStringLiteral("П");
    const bool diploma
            = hasLine && isDiplomaForm(LineValue(row, QStringLiteral("FORMREPORT")).toString());
    const auto follow = [&](fb::DataSet &detail, bool shown) {
        // Pending detail edits are posted before the detail is closed.
        if (detail.isOpen() && editing(detail)) {
            detail.post();
            written();
        }
        detail.close();
        if (!shown)
            return;
        // The detail is opened for the current line's student, plan and number.
        for (const QString &key : LineKeys)
            detail.setParam(key, LineValue(row, key));
        m_tran->ensureStarted();
        detail.open();
    };
    follow(*m_practice, practice);
    follow(*m_diploma, diploma);
    m_practiceShown = practice;
    m_diplomaShown = diploma;
}

QVariant TMarkBookTrad::PracticeValue(const QString &field) const
{
    // Null when the detail is closed, or when it has no row and none is being added.
    if (!m_practice->isOpen() || (m_practice->isEmpty() && !editing(*m_practice)))
        return {};
    return m_practice->fieldValue(field);
}

QVariant TMarkBookTrad::DiplomaValue(const QString &field) const
{
    if (!m_diploma->isOpen() || (m_diploma->isEmpty() && !editing(*m_diploma)))
        return {};
    return m_diploma->fieldValue(field);
}

namespace {

// A detail row of the current line: a new one takes the line's keys.
void setDetail(fb::DataSet &detail, const QString &field, const QVariant &value)
{
    // A detail closed for this line, because of its kind or form, cannot be written.
    if (!detail.isOpen())
        throw LxError(LxTr("Значение нельзя изменить"));
    if (detail.state() == fb::DataSet::State::Browse) {
        // The first value on an empty detail appends its row, with keys copied from the parameters
        // that updatePanels set from the line.
        if (detail.isEmpty()) {
            detail.append();
            for (const QString &key : LineKeys)
                detail.setFieldValue(key, detail.param(key));
        } else {
            detail.edit();
        }
    }
    QVariant stored = value;
    if (stored.typeId() == QMetaType::QString && stored.toString().trimmed().isEmpty())
        stored = QVariant();
    detail.setFieldValue(field, stored);
}

} // namespace

void TMarkBookTrad::SetPracticeValue(const QString &field, const QVariant &value)
{
    requireEdit();
    // Details can change only in selection mode 1.
    if (m_card.SelectionMode() != 1)
        throw LxError(LxTr("Значение нельзя изменить"));
    // A pending line is posted first, so the detail is written for a posted line.
    if (editing(*m_marks))
        PostLine();
    QVariant stored = value;
    // Every practice field except PRACTPOST must be a whole number from 0 to 32767; blank input
    // passes on, and setDetail stores it as null.
    if (field.compare(QLatin1String("PRACTPOST"), Qt::CaseInsensitive) != 0 && !value.isNull()
        && !value.toString().trimmed().isEmpty()) {
        bool ok = false;
        const int number = value.toInt(&ok);
        if (!ok || number < 0 || number > 32767)
            throw LxError(LxTr("Введите целое число от 0 до 32767"));
        stored = number;
    }
    setDetail(*m_practice, field.toUpper(), stored);
    // Only the card is marked here; the page's own flag is set when postDetails or updatePanels
    // posts the detail.
    m_card.SetWritten();
}

void TMarkBookTrad::SetDiplomaValue(const QString &field, const QVariant &value)
{
    requireEdit();
    if (m_card.SelectionMode() != 1)
        throw LxError(LxTr("Значение нельзя изменить"));
    if (editing(*m_marks))
        PostLine();
    setDetail(*m_diploma, field.toUpper(), value);
    m_card.SetWritten();
}

void TMarkBookTrad::journal(const QString &text, const QString &action, qint64 *id)
{
    // Writes a journal row under the card's module name with the given action sign, passing the
    // page's transaction handle; id receives the new row's ID when asked for.
    const qint64 journalId
            = DM->Journal(text, TMarkBook::ModuleName(), action, m_tran->handle(), 0);
    if (id)
        *id = journalId;
}

// Title of the current plan, with the student's name first when withFio is set; used for journal
// texts.
QString TMarkBookTrad::currentPlanTitle(bool withFio) const
{
    const QString semester = m_plans->fieldValue(QStringLiteral("SEMESTER")).toString();
    const QString year = m_plans->fieldValue(QStringLiteral("EDUYEARSTR")).toString();
    if (withFio)
        return FormatText(LxTr("%s - %s семестр; %s уч. год"), {m_card.Fio(), semester, year});
    return FormatText(LxTr("%s семестр; %s уч. год"), {semester, year});
}

bool TMarkBookTrad::CanAddPlan() const
{
    return m_card.SelectionMode() == 1 && m_card.CanEdit();
}

bool TMarkBookTrad::CanEditPlan() const
{
    return HasPlans() && m_card.SelectionMode() == 1 && m_card.CanEdit();
}

bool TMarkBookTrad::CanDeletePlan() const
{
    return HasPlans() && m_card.CanEdit();
}

bool TMarkBookTrad::CanAddRetake() const
{
    // Needs a line whose form is not "-", selection mode 1 and edit permission.
    return LineCount() > 0 && CurrentLine() < LineCount()
           && LineValue(CurrentLine(), QStringLiteral("FORMREPORT")).toString()
                      != QLatin1String("-")
           && m_card.SelectionMode() == 1 && m_card.CanEdit();
}

bool TMarkBookTrad::CanAddTestList() const
{
    // Checks the sheet right itself and does not need the card's edit permission.
    return LineCount() > 0 && CurrentLine() >= 0 && CurrentLine() < LineCount()
           && LineValue(CurrentLine(), QStringLiteral("FORMREPORT")).toString()
                      != QLatin1String("-")
           && DM && DM->HasRight(QStringLiteral("actMarkBookAddTestList"));
}

bool TMarkBookTrad::CanDeleteDiscipline() const
{
    return LineCount() > 0 && CurrentLine() < LineCount() && m_card.CanEdit();
}

bool TMarkBookTrad::CanMove(bool down) const
{
    const int row = CurrentLine();
    if (row < 0 || row >= LineCount() || m_card.SelectionMode() != 1 || !CanModifyMarks())
        return false;
    // Down needs a line below, up a line above: with 3 lines, row 2 cannot move down and row 0
    // cannot move up.
    return down ? row < LineCount() - 1 : row > 0;
}

bool TMarkBookTrad::CanRenum() const
{
    return m_card.SelectionMode() == 1 && CanModifyMarks();
}

bool TMarkBookTrad::CanPrint() const
{
    // Printing is refused while the card holds unsaved changes.
    return HasPlans() && !m_card.Modified();
}

void TMarkBookTrad::suggestPlan(TPlan &plan) const
{
    if (HasPlans()) {
        const int lastSemester
                = m_plans->value(m_plans->rowCount() - 1, QStringLiteral("SEMESTER")).toInt();
        const int lastYear
                = m_plans->value(m_plans->rowCount() - 1, QStringLiteral("EDUYEAR")).toInt();
        // Takes the semester after the last plan, capped at 12.
        plan.SetValue(QStringLiteral("SEMESTER"), qMin(lastSemester + 1, 12));
        // The year advances after an even semester: last semester 4 of year Y gives semester 5 of
        // Y + 1, and last semester 3 gives semester 4 of Y.
        plan.SetValue(QStringLiteral("EDUYEAR"), lastYear + (lastSemester % 2 == 0 ? 1 : 0));
        plan.SetValue(QStringLiteral("MARKSYSTEM"),
                      m_plans->value(m_plans->rowCount() - 1, QStringLiteral("MARKSYSTEM")));
    } else {
        const QDate today = QDate::currentDate();
        plan.SetValue(QStringLiteral("SEMESTER"), 1);
        // With no plans: semester 1 of the current year from the ninth month on, otherwise of the
        // previous year.
        plan.SetValue(QStringLiteral("EDUYEAR"),
                      today.month() >= 9 ? today.year() : today.year() - 1);
    }
}

void TMarkBookTrad::AddPlan()
{
    RequireRight(QStringLiteral("actMarkBookAddPlan"));
    requireEdit();
    if (!CanAddPlan())
        return;
    // Pending work is posted first, because the plan works in the same transaction.
    if (editing(*m_marks))
        PostLine();
    postDetails();
    TPlan plan(*m_tran);
    plan.Add(m_card.StudentId());
    // The dialog offers the semester after the student's last plan, or the first semester of
    // the academic year under way.
    try {
        suggestPlan(plan);
    } catch (const LxError &error) {
        Log(error.message(), elInfo); // a year beyond the guide: the user chooses
    }
    planDialog(plan, LxTr("Создание индивидуального уч. плана: %s"), QStringLiteral("+"));
}

void TMarkBookTrad::EditPlan()
{
    RequireRight(QStringLiteral("actMarkBookEditPlan"));
    requireEdit();
    if (!CanEditPlan())
        return;
    if (editing(*m_marks))
        PostLine();
    postDetails();
    TPlan plan(*m_tran);
    plan.Edit(CurrentPlanId(), m_card.StudentId());
    planDialog(
            plan, LxTr("Изменение параметров индивидуального уч. плана: %s"), QStringLiteral("*"));
}

// The plan dialog over a plan being added or changed; once it is accepted the list is read
// again at that plan and the journal row written (journalText takes the plan's title).
void TMarkBookTrad::planDialog(TPlan &plan, const QString &journalText, const QString &action)
{
    // Without a dialog, or when it is rejected, the plan's changes go back through Reject and no
    // journal row is written.
    if (!ExecPlanDialog || !ExecPlanDialog(plan)) {
        plan.Reject();
        return;
    }
    written();
    // The key is EDUYEAR * 100 + SEMESTER: year Y, semester 2 gives Y * 100 + 2. Closing the plans
    // first keeps openPlans from overwriting it, so openPlans locates the plan whose PLANID equals
    // the key.
    m_rememberedPlan = plan.Value(QStringLiteral("EDUYEAR")).toInt() * 100
                       + plan.Value(QStringLiteral("SEMESTER")).toInt();
    m_plans->close();
    openPlans();
    // The journal is written after the reopen, so the title names the plan just saved.
    journal(FormatText(journalText, {currentPlanTitle(true)}), action);
}

void TMarkBookTrad::DeletePlan()
{
    RequireRight(QStringLiteral("actMarkBookDeletePlan"));
    requireEdit();
    if (!CanDeletePlan())
        return;
    // A pending line is dropped, not posted, because its plan is going.
    if (editing(*m_marks))
        m_marks->cancel();
    postDetails();
    fb::Savepoint savepoint(*m_tran, QStringLiteral("MARKBOOK_PLAN"));
    // One selected student deletes through the plans dataset. Several go through STUDENTPLAN_MD
    // with the selected list and the journal row's ID. A declined question returns before the
    // release.
    if (m_card.Data().GetSelCount() == 1) {
        if (!m_card.Confirm(LxTr("Вы действительно хотите удалить текущий план?")))
            return;
        journal(FormatText(LxTr("Удаление уч. плана: %s"), {currentPlanTitle(true)}),
                QStringLiteral("-"));
        m_plans->deleteCurrent();
    } else {
        if (!m_card.Confirm(LxTr("Вы действительно хотите удалить текущий план у ВСЕХ "
                                 "выделенных студентов?")))
            return;
        qint64 journalId = 0;
        journal(FormatText(LxTr("Удаление уч. плана: %s"), {currentPlanTitle(false)}),
                QStringLiteral("-"),
                &journalId);
        fb::Query::run(*m_tran,
                       QStringLiteral("EXECUTE PROCEDURE STUDENTPLAN_MD(?STUDENTSID, ?PLANID, "
                                      "?JOURNALID)"),
                       {{QStringLiteral("STUDENTSID"), selectedList()},
                        {QStringLiteral("PLANID"), CurrentPlanId()},
                        {QStringLiteral("JOURNALID"), journalId}});
    }
    savepoint.release();
    written();
    // 0 makes openPlans fall back to the last plan.
    m_rememberedPlan = 0;
    m_plans->close();
    openPlans();
}

void TMarkBookTrad::AddRetake()
{
    RequireRight(QStringLiteral("actMarkBookAddRetake"));
    requireEdit();
    // The line is posted before the check, so an appended line gets its keys before the procedure
    // reads them.
    if (editing(*m_marks))
        PostLine();
    if (!CanAddRetake())
        return;
    const int row = CurrentLine();
    // STUDENTMARK_RETAKE_I gets the current line's keys; the lines are reopened to show what it
    // wrote.
    fb::Query::run(*m_tran,
                   QStringLiteral("EXECUTE PROCEDURE STUDENTMARK_RETAKE_I(?STUDENTID, ?PLANID, "
                                  "?NUMORDER)"),
                   {{QStringLiteral("STUDENTID"), LineValue(row, QStringLiteral("STUDENTID"))},
                    {QStringLiteral("PLANID"), LineValue(row, QStringLiteral("PLANID"))},
                    {QStringLiteral("NUMORDER"), LineValue(row, QStringLiteral("NUMORDER"))}});
    written();
    openMarks();
}

void TMarkBookTrad::DeleteDiscipline()
{
    RequireRight(QStringLiteral("actMarkBookDeleteDiscipline"));
    requireEdit();
    // A pending line is dropped rather than posted.
    if (editing(*m_marks))
        CancelLine();
    if (!CanDeleteDiscipline())
        return;
    postDetails();
    const int row = CurrentLine();
    const QString discipline = DisciplineName(LineValue(row, QStringLiteral("DISCIPLINEID")));
    fb::Savepoint savepoint(*m_tran, QStringLiteral("MARKBOOK_LINE"));
    // Any selection mode but 2 deletes this student's line through the lines dataset.
    if (m_card.SelectionMode() != 2) {
        if (!m_card.Confirm(LxTr("Вы действительно хотите удалить текущую дисциплину?")))
            return;
        journal(FormatText(LxTr("Удаление дисциплины. %s; %s"), {discipline, m_card.Fio()}),
                QStringLiteral("-"));
        m_marks->deleteCurrent();
        savepoint.release();
        written();
        m_rememberedDiscipline.clear();
        openMarks();
        if (m_marks->rowCount() > 0)
            m_marks->setCurrentRow(qBound(0, row - 1, m_marks->rowCount() - 1));
        updatePanels();
        emit MarksChanged();
        return;
    }
    if (!m_card.Confirm(LxTr("Вы действительно хотите удалить текущую дисциплину у ВСЕХ "
                             "выделенных студентов?")))
        return;
    qint64 journalId = 0;
    journal(FormatText(LxTr("Удаление дисциплины у выделенных студентов. %s"), {discipline}),
            QStringLiteral("-"),
            &journalId);
    // STUDENTMARK_MD removes the line's discipline, kind and form from every selected student, in
    // the current line's plan.
    fb::Query::run(
            *m_tran,
            QStringLiteral("EXECUTE PROCEDURE STUDENTMARK_MD(?STUDENTSID, ?PLANID, "
                           "?DISCIPLINEID, ?DISCIPLINETYPE, ?FORMREPORT, ?JOURNALID)"),
            {{QStringLiteral("STUDENTSID"), selectedList()},
             {QStringLiteral("PLANID"), LineValue(row, QStringLiteral("PLANID"))},
             {QStringLiteral("DISCIPLINEID"), LineValue(row, QStringLiteral("DISCIPLINEID"))},
             {QStringLiteral("DISCIPLINETYPE"), LineValue(row, QStringLiteral("DISCIPLINETYPE"))},
             {QStringLiteral("FORMREPORT"), LineValue(row, QStringLiteral("FORMREPORT"))},
             {QStringLiteral("JOURNALID"), journalId}});
    savepoint.release();
    written();
    m_rememberedDiscipline.clear();
    openMarks();
}

void TMarkBookTrad::Move(bool down)
{
    requireEdit();
    if (editing(*m_marks))
        PostLine();
    if (!CanMove(down))
        return;
    postDetails();
    // MoveRecord gets the NUMORDER field and the direction; the NUMORDER sort then shows the line
    // at its new place.
    MoveRecord(*m_marks, QStringLiteral("NUMORDER"), down);
    written();
    updatePanels();
    emit MarksChanged();
}

void TMarkBookTrad::Renum()
{
    requireEdit();
    if (editing(*m_marks))
        PostLine();
    if (!CanRenum())
        return;
    postDetails();
    const int current = m_marks->currentRow();
    fb::Savepoint savepoint(*m_tran, QStringLiteral("MARKBOOK_RENUM"));
    // Each new number is at most the old one, so no two lines ever share a number.
    for (int row = 0; row < m_marks->rowCount(); ++row) {
        m_marks->setCurrentRow(row);
        if (m_marks->fieldValue(QStringLiteral("NUMORDER")).toInt() == row + 1)
            continue;
        m_marks->edit();
        m_marks->setFieldValue(QStringLiteral("NUMORDER"), row + 1);
        m_marks->post();
    }
    savepoint.release();
    written();
    // The current row index is restored after the loop has moved through every row.
    if (current >= 0)
        m_marks->setCurrentRow(current);
    updatePanels();
    emit MarksChanged();
}

void TMarkBookTrad::Print()
{
    RequireRight(QStringLiteral("actMarkBookPrint"));
    if (!CanPrint())
        return;
    // The plan's key is the same for every student of the semester: the student goes along.
    PrintReport(
            // NOTR: the report's file name
            QStringLiteral("Семестровая выписка.xrp"),
            {{QStringLiteral("STUDENTID"), m_plans->fieldValue(QStringLiteral("STUDENTID"))},
             {QStringLiteral("PLANID"), CurrentPlanId()}},
            m_card.Application());
}

void TMarkBookTrad::PrintList()
{
    RequireRight(QStringLiteral("actMarkBookPrintList"));
    // Needs printing allowed and a posted current line; its discipline and number pick the line
    // for the report.
    if (!CanPrint() || CurrentLine() < 0 || CurrentLine() >= LineCount())
        return;
    const int row = CurrentLine();
    PrintReport(
            // NOTR: the report's file name
            QStringLiteral("Зачетно-экзаменационный лист.xrp"),
            {{QStringLiteral("STUDENTID"), m_plans->fieldValue(QStringLiteral("STUDENTID"))},
             {QStringLiteral("PLANID"), CurrentPlanId()},
             {QStringLiteral("DISCIPLINEID"), LineValue(row, QStringLiteral("DISCIPLINEID"))},
             {QStringLiteral("NUMORDER"), LineValue(row, QStringLiteral("NUMORDER"))}},
            m_card.Application());
}

QList<int> TMarkBookTrad::TestListNumOrders() const
{
    // Takes the rows SelectedLines reports, or the current line when none are reported. Rows out
    // of range are dropped, and each remaining row gives its NUMORDER.
    QList<int> rows = SelectedLines ? SelectedLines() : QList<int>();
    if (rows.isEmpty() && CurrentLine() >= 0 && CurrentLine() < LineCount())
        rows << CurrentLine();
    QList<int> numOrders;
    for (int row : rows)
        if (row >= 0 && row < LineCount())
            numOrders << LineValue(row, QStringLiteral("NUMORDER")).toInt();
    return numOrders;
}

void TMarkBookTrad::AddTestList()
{
    RequireRight(QStringLiteral("actMarkBookAddTestList"));
    if (!CanAddTestList())
        return;
    // Refused while the card holds unsaved changes.
    if (m_card.Modified()) {
        m_card.Inform(LxTr("Перед созданием ведомостей необходимо подтвердить или отменить "
                           "изменения."));
        return;
    }
    // The lines reopen only when the wizard reports that it created sheets, so they show their
    // TESTLISTID, numbers and dates.
    if (ExecTestListCreate
        && ExecTestListCreate(m_card.StudentId(), CurrentPlanId(), TestListNumOrders()))
        openMarks();
}

void TMarkBookTrad::OpenTestList()
{
    if (!LineOnSheet())
        return;
    if (m_card.Modified()) {
        m_card.Inform(LxTr("Перед открытием ведомости необходимо подтвердить или отменить "
                           "изменения."));
        return;
    }
    // The lines reopen only when the sheet window reports a change.
    if (ExecTestList
        && ExecTestList(LineValue(CurrentLine(), QStringLiteral("TESTLISTID")), m_card.StudentId()))
        openMarks();
}

void TMarkBookTrad::Save()
{
    // Posts the line and the details and remembers the plan before committing.
    if (editing(*m_marks))
        PostLine();
    postDetails();
    if (HasPlans())
        m_rememberedPlan = CurrentPlanId();
    if (m_tran->isActive())
        m_tran->commitRetaining();
    m_written = false;
}

void TMarkBookTrad::Cancel()
{
    // Drops the line and detail edits before the rollback; the plan is remembered so a later
    // reload can return to it.
    if (editing(*m_marks))
        m_marks->cancel();
    for (fb::DataSet *detail : {m_practice.get(), m_diploma.get()})
        if (detail->isOpen())
            detail->cancel();
    if (HasPlans())
        m_rememberedPlan = CurrentPlanId();
    if (m_tran->isActive())
        m_tran->rollback();
    m_written = false;
}
