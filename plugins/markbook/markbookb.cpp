/*
 * Drives the credit page of the record card. It lists the student's semesters and, for the chosen
 * semester, the result rows of a stored procedure, made up of disciplines, modules and attempts.
 * Load opens the semesters, which in turn opens the results. The remembered plan and variant let a
 * reload return to the same semester and row. Commands test the current row's level and the user's
 * rights before they act. Deleting a discipline writes into the page's own transaction, while
 * other commands work through plug-ins or callbacks and then read the results again. Save and
 * Cancel commit or roll back that transaction for the card.
 */
#include "markbookb.h"

#include "markbook.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmdm/requireright.h>
#include <velmdm/tdm.h>
#include <velmdm/windowtransaction.h>
#include <velmfb/dataset.h>
#include <velmfb/query.h>
#include <velmfb/savepoint.h>
#include <velmfb/transaction.h>
#include <velmplugin/callplugin.h>
#include <velmplugin/printreport.h>
#include <velmtypelib/ivelmdata.h>

#include <QDate>

namespace {

// STUDYPLANID packs the year and the semester into one number: EDUYEAR 15 with SEMESTER 2 gives 15
// * 100 + 2 = 1502. DeleteDiscipline unpacks BEGINSTUDYPLANID the same way.
const QString SemestersSelect = QStringLiteral(
        "select distinct S2M.STUDENTID, S2M.EDUYEAR, S2M.SEMESTER, GEY.EDUYEARSTR, "
        "cast(S2M.SEMESTER + S2M.EDUYEAR * 100 as BIGINT) as STUDYPLANID from V_STUDENT_MODULES "
        "S2M inner join B_VARIANT_MODULE VM on (VM.VARIANTID = S2M.VARIANTID) inner join "
        "GUIDE_EDUYEAR GEY on (GEY.EDUYEAR = S2M.EDUYEAR) where S2M.STUDENTID = ?STUDENTID "
        "order by S2M.SEMESTER, S2M.EDUYEAR");
const QString ResultsSelect
        = QStringLiteral("select * from SP_GET_STUDENTMARKS(?STUDENTID, ?EDUYEAR, ?SEMESTER)");

QString dateText(const QVariant &date)
{
    return date.toDate().toString(QStringLiteral("dd.MM.yyyy"));
}

// Null gives empty text. Whole values lose their fraction and others keep two decimals: 4.0 gives
// "4" and 4.5 gives "4.50".
QString numberText(const QVariant &value)
{
    if (value.isNull())
        return {};
    const double number = value.toDouble();
    return number == qint64(number) ? QString::number(qint64(number))
                                    : QString::number(number, 'f', 2);
}

} // namespace

TMarkBook_B::TMarkBook_B(TMarkBook &card, QObject *parent)
    : QObject(parent)
    , m_card(card)
    , m_tran(WindowTransaction())
    , m_semesters(std::make_unique<fb::DataSet>(*m_tran))
    , m_results(std::make_unique<fb::DataSet>(*m_tran))
{
    m_semesters->setSelectSql(SemestersSelect);
    m_results->setSelectSql(ResultsSelect);
}

// Uncommitted work of the page is rolled back when the page is destroyed.
TMarkBook_B::~TMarkBook_B()
{
    if (m_tran->isActive())
        m_tran->rollback();
}

void TMarkBook_B::Load()
{
    openSemesters();
    Loaded = true;
    emit CommandsChanged();
}

void TMarkBook_B::openSemesters()
{
    // The shown semester's plan is remembered before the close, so the list that is read again can
    // return to that semester.
    if (m_semesters->isOpen()) {
        if (m_semester >= 0)
            m_rememberedPlan = StudyPlanId();
        m_semesters->close();
    }
    m_semesters->setParam(QStringLiteral("STUDENTID"), m_card.StudentId());
    m_tran->ensureStarted();
    m_semesters->open();
    m_semesters->fetchAll();
    // -1 means that no semester is chosen. openResults then leaves the results closed.
    m_semester = -1;
    // The last row, in SEMESTER then EDUYEAR order, is the default. A row matching the remembered
    // plan replaces it, and a remembered plan of 0 skips the search.
    if (!m_semesters->isEmpty()) {
        m_semester = m_semesters->rowCount() - 1;
        for (int row = 0; m_rememberedPlan && row < m_semesters->rowCount(); ++row)
            if (m_semesters->value(row, QStringLiteral("STUDYPLANID")).toInt() == m_rememberedPlan)
                m_semester = row;
    }
    emit SemestersChanged();
    openResults();
}

QStringList TMarkBook_B::SemesterTitles() const
{
    QStringList titles;
    // A closed data set gives an empty list.
    for (int row = 0; m_semesters->isOpen() && row < m_semesters->rowCount(); ++row)
        titles << FormatText(LxTr("%s семестр %s уч. года"),
                             {m_semesters->value(row, QStringLiteral("SEMESTER")).toString(),
                              m_semesters->value(row, QStringLiteral("EDUYEARSTR")).toString()});
    return titles;
}

int TMarkBook_B::SemesterCount() const
{
    return m_semesters->isOpen() ? m_semesters->rowCount() : 0;
}

int TMarkBook_B::StudyPlanId() const
{
    // Each of these accessors gives 0 when no semester is chosen.
    return m_semester < 0 ? 0
                          : m_semesters->value(m_semester, QStringLiteral("STUDYPLANID")).toInt();
}

int TMarkBook_B::EduYear() const
{
    return m_semester < 0 ? 0 : m_semesters->value(m_semester, QStringLiteral("EDUYEAR")).toInt();
}

int TMarkBook_B::Semester() const
{
    return m_semester < 0 ? 0 : m_semesters->value(m_semester, QStringLiteral("SEMESTER")).toInt();
}

void TMarkBook_B::SetCurrentSemester(int index)
{
    // -1 clears the choice. An index out of range, or the index already chosen, changes nothing.
    if (index < -1 || index >= SemesterCount() || index == m_semester)
        return;
    m_semester = index;
    m_rememberedPlan = StudyPlanId();
    m_rememberedVariant = QVariant();
    openResults();
}

void TMarkBook_B::ReloadResults()
{
    openResults();
}

void TMarkBook_B::openResults()
{
    // The current row's variant is remembered before the rows are dropped.
    if (m_row >= 0)
        m_rememberedVariant = current(QStringLiteral("VARIANTID"));
    if (m_results->isOpen())
        m_results->close();
    // m_rowOf maps each row's ID to its index. FindRow and ParentRow use it to find a row's
    // parent.
    m_rowOf.clear();
    m_row = -1;
    if (m_semester >= 0) {
        m_results->setParam(QStringLiteral("STUDENTID"), m_card.StudentId());
        m_results->setParam(QStringLiteral("EDUYEAR"), EduYear());
        m_results->setParam(QStringLiteral("SEMESTER"), Semester());
        m_tran->ensureStarted();
        m_results->open();
        m_results->fetchAll();
        for (int row = 0; row < m_results->rowCount(); ++row)
            m_rowOf.insert(m_results->value(row, QStringLiteral("ID")).toLongLong(), row);
        // Attempt rows are skipped, and the first matching module or discipline row is taken.
        if (!m_rememberedVariant.isNull()) {
            // A module row names the module; the discipline keeps its own VARIANTID.
            for (int row = 0; row < m_results->rowCount() && m_row < 0; ++row)
                if (RowLevel(row) != Level::Attempt
                    && m_results->value(row, QStringLiteral("VARIANTID")) == m_rememberedVariant)
                    m_row = row;
        }
        // Without a match the first row becomes current. An empty result leaves -1.
        if (m_row < 0 && m_results->rowCount() > 0)
            m_row = 0;
    }
    // The signals are also emitted when no semester is chosen, so the views clear.
    emit ResultsChanged();
    emit RowChanged(m_row);
    emit CommandsChanged();
}

void TMarkBook_B::SetCurrentRow(int row)
{
    // -1 clears the current row. Any row outside the open results changes nothing.
    if (row < -1 || row >= (m_results->isOpen() ? m_results->rowCount() : 0))
        return;
    m_row = row;
    if (row >= 0)
        m_rememberedVariant = current(QStringLiteral("VARIANTID"));
    emit RowChanged(row);
    emit CommandsChanged();
}

int TMarkBook_B::FindRow(const QVariant &id) const
{
    // An ID that is not in the map gives -1.
    return m_rowOf.value(id.toLongLong(), -1);
}

int TMarkBook_B::ParentRow(int row) const
{
    const QVariant parent = Value(row, QStringLiteral("PARENTID"));
    // A null or zero PARENTID marks a top-level row.
    if (parent.isNull() || parent.toLongLong() == 0)
        return -1;
    return FindRow(parent);
}

TMarkBook_B::Level TMarkBook_B::RowLevel(int row) const
{
    if (row < 0 || !m_results->isOpen() || row >= m_results->rowCount())
        return Level::None;
    const QString type = Value(row, QStringLiteral("ITEMTYPE")).toString();
    // "M" is a module and "R" an attempt. Any other value, null included, is a discipline.
    if (type == u"M")
        return Level::Module;
    if (type == u"R")
        return Level::Attempt;
    return Level::Discipline;
}

QVariant TMarkBook_B::Value(int row, const QString &field) const
{
    // A row out of range, or closed results, gives a null value.
    if (row < 0 || !m_results->isOpen() || row >= m_results->rowCount())
        return {};
    return m_results->value(row, field);
}

QVariant TMarkBook_B::current(const QString &field) const
{
    return Value(m_row, field);
}

QString TMarkBook_B::TitleText(int row) const
{
    const QString title = Value(row, QStringLiteral("DMTITLE")).toString();
    if (RowLevel(row) == Level::Module)
        return Value(row, QStringLiteral("MODULENUM")).toString() + QStringLiteral(". ") + title;
    return title;
}

QString TMarkBook_B::IndText(int row) const
{
    const Level level = RowLevel(row);
    if (level == Level::Module || level == Level::Attempt)
        return numberText(Value(row, QStringLiteral("CREDITS_IND")));
    // A discipline without a protocol shows nothing.
    if (level != Level::Discipline || Value(row, QStringLiteral("PROTOCOLID")).isNull())
        return {};
    const QString ects = Value(row, QStringLiteral("ECTS")).toString();
    const QString average = numberText(Value(row, QStringLiteral("CREDITS_AVG")));
    const QString number = Value(row, QStringLiteral("PROTOCOLNUM")).toString();
    // An empty protocol number gives the not-approved text. Otherwise the number and the
    // CREATEDATE follow the ECTS value and the average.
    if (number.isEmpty())
        return FormatText(LxTr("%s (%s) протокол не утвержден"), {ects, average});
    return FormatText(LxTr("%s (%s) протокол № %s от %s"),
                      {ects, average, number, dateText(Value(row, QStringLiteral("CREATEDATE")))});
}

void TMarkBook_B::readResultNames()
{
    // The names are read once. Later calls reuse the map for as long as the page lives.
    if (m_namesRead)
        return;
    m_tran->ensureStarted();
    fb::Query names(*m_tran,
                    QStringLiteral("SELECT MARKID, MARKNAME, MARKNUM, MARKSTR FROM "
                                   "GUIDE_MARKTYPE_B order by 1"));
    names.execute();
    // The map is keyed by MARKID (column 0) and holds MARKNAME (column 1).
    while (names.next())
        m_resultNames.insert(names.value(0).toInt(), names.value(1).toString());
    m_namesRead = true;
}

QString TMarkBook_B::ResultName(int markId) const
{
    const_cast<TMarkBook_B *>(this)->readResultNames();
    return m_resultNames.value(markId);
}

QString TMarkBook_B::ResultText(int row) const
{
    // A TESTRESULTID of 0 or null means no named result, so the numeric CREDITS_TEST is shown
    // instead.
    const int result = Value(row, QStringLiteral("TESTRESULTID")).toInt();
    if (result != 0)
        return ResultName(result);
    return numberText(Value(row, QStringLiteral("CREDITS_TEST")));
}

bool TMarkBook_B::CanAddTestList() const
{
    // DM is tested before HasRight is called on it.
    return RowLevel(m_row) == Level::Module && DM
           && DM->HasRight(QStringLiteral("actMarkBookAddTestList"));
}

bool TMarkBook_B::CanShowTestList() const
{
    return RowLevel(m_row) != Level::None && !current(QStringLiteral("TESTLISTID")).isNull() && DM
           && DM->HasRight(QStringLiteral("actMarkBookShowTestList"));
}

bool TMarkBook_B::CanPrintDiscipline() const
{
    return RowLevel(m_row) != Level::None && !current(QStringLiteral("DISCIPLINEID")).isNull();
}

bool TMarkBook_B::CanProtocolCreate() const
{
    // Only a discipline without an ECTS value can get a protocol, and only while a student is
    // current.
    return RowLevel(m_row) == Level::Discipline && current(QStringLiteral("ECTS")).isNull()
           && m_card.SelectionMode() > 0 && DM
           && DM->HasRight(QStringLiteral("actMarkBookProtocolCreate"));
}

bool TMarkBook_B::CanProtocolShow() const
{
    return RowLevel(m_row) == Level::Discipline && !current(QStringLiteral("PROTOCOLID")).isNull();
}

bool TMarkBook_B::CanDeleteDiscipline() const
{
    // Deleting needs everything that creating a protocol needs, plus the card's edit right.
    return CanProtocolCreate() && m_card.CanEdit();
}

void TMarkBook_B::requireEdit() const
{
    RequireRight(QStringLiteral("MarkBookEdit"));
}

void TMarkBook_B::requireDiscipline() const
{
    if (RowLevel(m_row) != Level::Discipline)
        throw LxError(LxTr("Выберите дисциплину."));
}

void TMarkBook_B::journal(const QString &text, qint64 *id)
{
    // The journal row is written through this page's transaction handle, so it is committed or
    // rolled back together with the page's changes.
    const qint64 journalId
            = DM->Journal(text, TMarkBook::ModuleName(), QStringLiteral("-"), m_tran->handle(), 0);
    if (id)
        *id = journalId;
}

void TMarkBook_B::written()
{
    // The card is told as well, so its commands are evaluated again.
    m_written = true;
    m_card.SetWritten();
}

bool TMarkBook_B::DeleteDiscipline()
{
    // The rights and the row are checked by raising errors. Without a student the method returns
    // false.
    requireEdit();
    RequireRight(QStringLiteral("actMarkBookProtocolCreate"));
    requireDiscipline();
    if (!current(QStringLiteral("ECTS")).isNull())
        throw LxError(LxTr("Дисциплина с оценкой ECTS не может быть удалена."));
    if (m_card.SelectionMode() == 0)
        return false;
    const QString title = current(QStringLiteral("DMTITLE")).toString();
    const QVariant variantId = current(QStringLiteral("VARIANTID"));
    // One student is handled when at most one is selected. Otherwise the question and the delete
    // cover all selected students.
    const bool one = m_card.SelCount() <= 1;
    if (!m_card.Confirm(one ? LxTr("Вы действительно хотите удалить текущую дисциплину?")
                            : LxTr("Вы действительно хотите удалить текущую дисциплину у ВСЕХ "
                                   "выделенных студентов?")))
        return false;
    m_tran->ensureStarted();
    // The savepoint spans the journal row and the delete.
    fb::Savepoint savepoint(*m_tran, QStringLiteral("CREDITDISCIPLINE"));
    if (one) {
        journal(FormatText(LxTr("Удаление дисциплины. %s; %s"), {title, m_card.Fio()}));
        // The assignment is kept under the semester the discipline starts in, which the
        // semester shown need not be.
        const int begin = current(QStringLiteral("BEGINSTUDYPLANID")).toInt();
        fb::Query remove(*m_tran,
                         QStringLiteral("delete from STUDENT2VARIANT where STUDENTID = "
                                        "?STUDENTID and EDUYEAR = ?EDUYEAR and SEMESTER = "
                                        "?SEMESTER and VARIANTID = ?VARIANTID"));
        // The begin plan is unpacked: 1502 gives EDUYEAR 15 and SEMESTER 2.
        remove.setParam("STUDENTID", m_card.StudentId());
        remove.setParam("EDUYEAR", begin / 100);
        remove.setParam("SEMESTER", begin % 100);
        remove.setParam("VARIANTID", variantId);
        remove.execute();
        // When no row matched, the method raises an error and does not go on to release the
        // savepoint.
        if (remove.rowsAffected() == 0)
            throw LxError(LxTr("Дисциплина не найдена у студента."));
    } else {
        // The journal id is passed to the procedure with the comma-joined list of selected
        // students. Here the semester shown is used, not the begin plan.
        qint64 journalId = 0;
        journal(FormatText(LxTr("Удаление дисциплины у выделенных студентов. %s"), {title}),
                &journalId);
        fb::Query::run(
                *m_tran,
                QStringLiteral("EXECUTE PROCEDURE SP_STUDENT2VARIANT_MD(?STUDENTSID, "
                               "?EDUYEAR, ?SEMESTER, ?VARIANTID, ?JOURNALID)"),
                {{QStringLiteral("STUDENTSID"),
                  m_card.Data().GetSelectedList(QStringLiteral("STUDENTID"), QStringLiteral(","))},
                 {QStringLiteral("EDUYEAR"), EduYear()},
                 {QStringLiteral("SEMESTER"), Semester()},
                 {QStringLiteral("VARIANTID"), variantId},
                 {QStringLiteral("JOURNALID"), journalId}});
    }
    // The changes stay in the page's transaction, pending until Save.
    savepoint.release();
    written();
    // Both are cleared, so openResults remembers no variant of the deleted row and selects the
    // first row.
    m_rememberedVariant = QVariant();
    m_row = -1;
    openResults();
    return true;
}

void TMarkBook_B::AddTestList()
{
    RequireRight(QStringLiteral("actMarkBookAddTestList"));
    if (RowLevel(m_row) != Level::Module)
        throw LxError(LxTr("Выберите модуль."));
    // The callback may be unset. The results are read again only when it reports true.
    if (ExecTestListCreate
        && ExecTestListCreate(
                m_card.StudentId(), StudyPlanId(), current(QStringLiteral("VARIANTID"))))
        openResults();
}

void TMarkBook_B::ShowTestList()
{
    RequireRight(QStringLiteral("actMarkBookShowTestList"));
    const QVariant testListId = current(QStringLiteral("TESTLISTID"));
    if (testListId.isNull())
        return;
    // The results are read again only when the callback reports true.
    if (ExecTestList && ExecTestList(testListId, m_card.StudentId()))
        openResults();
}

void TMarkBook_B::Activate(int row)
{
    // The row is made current first, so the Can checks below test this row.
    SetCurrentRow(row);
    const Level level = RowLevel(row);
    // A module without a sheet offers to add one and a module with a sheet shows it. An attempt
    // shows its sheet, and a discipline shows its protocol.
    if (level == Level::Module) {
        if (current(QStringLiteral("TESTLISTID")).isNull()) {
            if (CanAddTestList())
                AddTestList();
        } else if (CanShowTestList()) {
            ShowTestList();
        }
    } else if (level == Level::Attempt) {
        if (CanShowTestList())
            ShowTestList();
    } else if (CanProtocolShow()) {
        ProtocolShow();
    }
}

void TMarkBook_B::PrintDiscipline()
{
    if (!CanPrintDiscipline())
        return;
    // The report receives the discipline with the shown year and semester.
    PrintReport(
            // NOTR: the report's file name
            QStringLiteral("Ведомость успеваемости по дисциплине.xrp"),
            {{QStringLiteral("DISCIPLINEID"), current(QStringLiteral("DISCIPLINEID"))},
             {QStringLiteral("EDUYEAR"), EduYear()},
             {QStringLiteral("SEMESTER"), Semester()}},
            m_card.Application());
}

void TMarkBook_B::ProtocolCreate()
{
    RequireRight(QStringLiteral("actMarkBookProtocolCreate"));
    requireDiscipline();
    if (!current(QStringLiteral("ECTS")).isNull())
        throw LxError(LxTr("По дисциплине уже есть протокол ранжирования."));
    TPluginInputs inputs{
            {QStringLiteral("Action"), QStringLiteral("ProtocolCreate")},
            {QStringLiteral("DISCIPLINEID"), current(QStringLiteral("DISCIPLINEID"))},
            {QStringLiteral("DISCIPLINE"), current(QStringLiteral("DMTITLE"))},
            {QStringLiteral("EDUYEAR"), EduYear()},
            {QStringLiteral("SEMESTER"), Semester()},
            {QStringLiteral("BEGINSTUDYPLANID"), current(QStringLiteral("BEGINSTUDYPLANID"))}};
    // A discipline whose ENDSTUDYPLANID differs from the shown plan is passed to the plug-in as
    // not finished.
    if (current(QStringLiteral("ENDSTUDYPLANID")).toInt() != StudyPlanId())
        inputs.append({QStringLiteral("DisciplineNotFinished"), true});
    // The results are read again whether the plug-in succeeds or raises.
    try {
        CallPlugin(QStringLiteral("Protocols"), inputs, m_card.Application());
    } catch (...) {
        openResults();
        throw;
    }
    openResults();
}

void TMarkBook_B::ProtocolShow()
{
    // This silently does nothing on a row without a protocol.
    if (!CanProtocolShow())
        return;
    CallPlugin(QStringLiteral("Protocols"),
               {{QStringLiteral("Action"), QStringLiteral("ProtocolsView")},
                {QStringLiteral("PROTOCOLID"), current(QStringLiteral("PROTOCOLID"))}},
               m_card.Application());
}

void TMarkBook_B::Save()
{
    // commitRetaining keeps the transaction open, so the open data sets can still be read.
    if (m_tran->isActive())
        m_tran->commitRetaining();
    m_written = false;
    emit CommandsChanged();
}

void TMarkBook_B::Cancel()
{
    // The plan is remembered so the next Load returns to this semester. The page is left closed
    // and empty until then.
    if (m_semester >= 0)
        m_rememberedPlan = StudyPlanId();
    if (m_results->isOpen())
        m_results->close();
    if (m_semesters->isOpen())
        m_semesters->close();
    m_semester = -1;
    m_row = -1;
    m_rowOf.clear();
    // Everything written since the last Save, the deletes and journal rows included, is rolled
    // back.
    if (m_tran->isActive())
        m_tran->rollback();
    m_written = false;
    emit ResultsChanged();
    emit CommandsChanged();
}
