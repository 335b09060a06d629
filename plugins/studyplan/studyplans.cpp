#include "studyplans.h"

#include "planinfo.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <velmdm/requireright.h>
#include <velmdm/tdm.h>
#include <velmdm/windowtransaction.h>
#include <velmfb/dataset.h>
#include <velmfb/error.h>
#include <velmfb/query.h>
#include <velmfb/savepoint.h>
#include <velmfb/transaction.h>
#include <velmlib/gridutils.h>
#include <velmplugin/callplugin.h>

namespace {

const QString PlansSelect = QStringLiteral(
        "SELECT EPT.EPTITLEID, EPT.EDUYEAR, GEY.EDUYEARSTR, EPT.SEMESTER, EPT.SPECIALITYID, "
        "GSP.SPECIALITY, EPT.STREAM, EPT.ABOUT, EPT.ORDERNUM, EPT.ORDERDATE, EPT.USERID FROM "
        "EPTITLE EPT inner join GUIDE_EDUYEAR GEY on (GEY.EDUYEAR = EPT.EDUYEAR) left join "
        "GUIDE_SPECIALITY GSP on (GSP.SPECIALITYID = EPT.SPECIALITYID)");
const QString PlansOrder = QStringLiteral(" order by EPT.EDUYEAR, EPT.SEMESTER, EPT.ABOUT");
const QString LinesSelect = QStringLiteral(
        "SELECT EPD.EPDISCIPLINEID, EPD.EPTITLEID, EPD.SORTORDER, EPD.DISCIPLINEID, "
        "EPD.DISCIPLINETYPE, EPD.FORMREPORT, EPD.HOURSTHEORETICAL, EPD.HOURSPRACTICAL, "
        "EPD.HOURSLABORATORIAL, EPD.HOURSSELF, EPD.HOURSSEMINAR, EPD.PPOST, EPD.PHOURS, "
        "EPD.PWEEKS, EPD.TERMPAPER FROM EPDISCIPLINE EPD where EPD.EPTITLEID = ?MAS_EPTITLEID "
        "order by EPD.SORTORDER");
const QString EditRight = QStringLiteral("StudyPlanEdit");
const QString SavepointName = QStringLiteral("STUDYPLAN_SAVE");
const QString DeleteSavepointName = QStringLiteral("STUDYPLAN_DELETE");
constexpr int MaxSmallint = 32767;

bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

std::function<bool(TStudyPlans &, qint64)> TStudyPlans::DeliverEntry;
std::function<bool(TStudyPlans &)> TStudyPlans::ImportEntry;

TStudyPlans::TStudyPlans(IVelmApplication *application, QObject *parent)
    : QObject(parent)
    , m_application(application)
{
    m_tran = WindowTransaction();
    m_plans = std::make_unique<fb::DataSet>(*m_tran);
    m_plans->setRefreshSql(PlansSelect + QStringLiteral(" where EPT.EPTITLEID = ?EPTITLEID"));
    m_lines = std::make_unique<fb::DataSet>(*m_tran);
    m_lines->setSelectSql(LinesSelect);
    m_lines->setUpdateTable(QStringLiteral("EPDISCIPLINE"), {QStringLiteral("EPDISCIPLINEID")});
    m_lines->setRefreshAfterPost(false);
    Ask = [](const QString &text) { return MsgConfirmation(text, true); };
    Confirm = [](const QString &text) { return MsgConfirmation(text); };

    const auto read
            = [this](const QString &sql, QList<GuideItem> &items, bool withCode, bool withUse) {
                  fb::Query query(*m_tran, sql);
                  query.execute();
                  while (query.next()) {
                      GuideItem item{query.value(0), query.value(1).toString()};
                      if (withCode)
                          item.code = query.value(2).toString();
                      if (withUse)
                          item.offered = query.value(3).toInt() == 1;
                      items << item;
                  }
              };
    read(QStringLiteral("SELECT EDUYEAR, EDUYEARSTR FROM GUIDE_EDUYEAR where USE = 1 order by 1"),
         m_years,
         false,
         false);
    read(QStringLiteral("select SPECIALITYID, SPECIALITY, CODE from GUIDE_SPECIALITY where USE "
                        "= 1 order by SPECIALITY"),
         m_specialities,
         true,
         false);
    read(QStringLiteral("select DISCIPLINEID, DISCIPLINE, DISCIPLINETYPE, USE from "
                        "GUIDE_DISCIPLINE order by DISCIPLINE"),
         m_disciplines,
         true,
         true);
    read(QStringLiteral("select DISCIPLINETYPE, DISCIPLINETYPENAME from GUIDE_DISCIPLINETYPE "
                        "order by DISCIPLINETYPE"),
         m_types,
         false,
         false);
    read(QStringLiteral("select FORMREPORT, FORMREPORTNAME from GUIDE_FORMREPORT order by "
                        "FORMREPORT"),
         m_forms,
         false,
         false);
    for (const GuideItem &item : std::as_const(m_disciplines))
        m_disciplineNames.insert(item.key.toInt(), item.name);
}

TStudyPlans::~TStudyPlans() = default;

QString TStudyPlans::ModuleName()
{
    return LxTr("Учебный план");
}

const QStringList &TStudyPlans::HourColumns()
{
    static const QStringList columns{QStringLiteral("HOURSTHEORETICAL"),
                                     QStringLiteral("HOURSPRACTICAL"),
                                     QStringLiteral("HOURSLABORATORIAL"),
                                     QStringLiteral("HOURSSEMINAR"),
                                     QStringLiteral("HOURSSELF")};
    return columns;
}

QString TStudyPlans::Title(const QString &speciality, const QVariant &stream, const QString &about)
{
    QStringList parts;
    if (!speciality.isEmpty())
        parts << speciality;
    if (!stream.isNull() && !stream.toString().isEmpty())
        parts << LxTr("поток") + QLatin1Char(' ') + stream.toString();
    if (!about.isEmpty())
        parts << about;
    return parts.join(QStringLiteral("; "));
}

QString TStudyPlans::DisciplineName(const QVariant &id) const
{
    return id.isNull() ? QString() : m_disciplineNames.value(id.toInt());
}

// The list

void TStudyPlans::OpenPlans(const Filter &filter, const QVariant &goTo)
{
    if (m_lines->isOpen() && Editing())
        m_lines->cancel();
    m_lines->close();
    m_plans->close();
    m_filter = filter;
    QStringList conditions;
    if (!filter.eduYear.isNull())
        conditions << QStringLiteral("EPT.EDUYEAR = ?EDUYEAR");
    if (!filter.semester.isNull())
        conditions << QStringLiteral("EPT.SEMESTER = ?SEMESTER");
    if (!filter.specialityId.isNull())
        conditions << QStringLiteral("EPT.SPECIALITYID = ?SPECIALITYID");
    if (!filter.stream.isNull())
        conditions << QStringLiteral("EPT.STREAM = ?STREAM");
    QString sql = PlansSelect;
    if (!conditions.isEmpty())
        sql += QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
    m_plans->setSelectSql(sql + PlansOrder);
    if (!filter.eduYear.isNull())
        m_plans->setParam(QStringLiteral("EDUYEAR"), filter.eduYear);
    if (!filter.semester.isNull())
        m_plans->setParam(QStringLiteral("SEMESTER"), filter.semester);
    if (!filter.specialityId.isNull())
        m_plans->setParam(QStringLiteral("SPECIALITYID"), filter.specialityId);
    if (!filter.stream.isNull())
        m_plans->setParam(QStringLiteral("STREAM"), filter.stream);
    m_plans->open();
    m_plans->fetchAll();
    if (!goTo.isNull())
        m_plans->locate(QStringLiteral("EPTITLEID"), goTo);
    emit PlansChanged();
    openLines();
}

bool TStudyPlans::PlansOpen() const
{
    return m_plans->isOpen();
}

int TStudyPlans::PlanCount() const
{
    return m_plans->isOpen() ? m_plans->rowCount() : 0;
}

int TStudyPlans::CurrentPlan() const
{
    return m_plans->isOpen() ? m_plans->currentRow() : -1;
}

bool TStudyPlans::SetCurrentPlan(int row)
{
    if (row == CurrentPlan())
        return true;
    if (row < 0 || row >= PlanCount())
        return false;
    if (!SaveQuestion())
        return false;
    m_plans->setCurrentRow(row);
    openLines();
    return true;
}

QVariant TStudyPlans::PlanValue(int row, const QString &column) const
{
    if (row < 0 || row >= PlanCount())
        return {};
    return m_plans->value(row, column);
}

QVariant TStudyPlans::CurrentPlanId() const
{
    return PlanValue(CurrentPlan(), QStringLiteral("EPTITLEID"));
}

QString TStudyPlans::PlanTitle(int row) const
{
    return Title(PlanValue(row, QStringLiteral("SPECIALITY")).toString(),
                 PlanValue(row, QStringLiteral("STREAM")),
                 PlanValue(row, QStringLiteral("ABOUT")).toString());
}

bool TStudyPlans::PlanConfirmed(int row) const
{
    return row >= 0 && !PlanValue(row, QStringLiteral("ORDERNUM")).isNull();
}

void TStudyPlans::RefreshCurrentPlan()
{
    if (CurrentPlan() < 0)
        return;
    const QVariant id = CurrentPlanId();
    m_plans->refreshCurrent();
    // A curriculum that another user removed meanwhile leaves the list.
    if (CurrentPlanId() != id)
        openLines();
    else
        emit CurrentPlanChanged();
}

// The lines

void TStudyPlans::openLines()
{
    if (m_lines->isOpen() && Editing())
        m_lines->cancel();
    m_lines->close();
    m_written = false;
    const QVariant id = CurrentPlanId();
    if (!id.isNull()) {
        m_lines->setParam(QStringLiteral("MAS_EPTITLEID"), id);
        m_lines->open();
        m_lines->fetchAll();
        // Moved lines show at their new numbers, appended ones at the end.
        m_lines->setSort({{QStringLiteral("SORTORDER"), true}});
    }
    emit CurrentPlanChanged();
    emit LinesChanged();
}

void TStudyPlans::requireLines() const
{
    if (!m_lines->isOpen())
        throw LxError(LxTr("Не выбран учебный план"));
}

bool TStudyPlans::CanEditLines() const
{
    return m_lines->isOpen() && DM && DM->HasRight(EditRight);
}

bool TStudyPlans::Editing() const
{
    return m_lines->isOpen() && m_lines->state() != fb::DataSet::State::Browse;
}

// A line appended and left as it came, which is dropped instead of written.
bool TStudyPlans::blankAppended() const
{
    return m_lines->state() == fb::DataSet::State::Insert
           && m_lines->fieldValue(QStringLiteral("DISCIPLINEID")).isNull();
}

bool TStudyPlans::ChangesPending() const
{
    return m_written || (Editing() && !blankAppended());
}

int TStudyPlans::LineCount() const
{
    if (!m_lines->isOpen())
        return 0;
    return m_lines->rowCount() + (m_lines->state() == fb::DataSet::State::Insert ? 1 : 0);
}

int TStudyPlans::CurrentLine() const
{
    if (!m_lines->isOpen())
        return -1;
    if (m_lines->state() == fb::DataSet::State::Insert)
        return m_lines->rowCount();
    return m_lines->currentRow();
}

void TStudyPlans::SetCurrentLine(int row)
{
    if (row == CurrentLine())
        return;
    PostLine();
    if (!m_lines->setCurrentRow(row))
        throw LxError(LxTr("Строка учебного плана не найдена"));
}

QVariant TStudyPlans::LineValue(int row, const QString &column) const
{
    if (row < 0 || row >= LineCount())
        return {};
    const bool current = Editing() && row == CurrentLine();
    if (sameText(column, QStringLiteral("ALLHOURS"))) {
        qint64 sum = 0;
        for (const QString &hours : HourColumns())
            sum += (current ? m_lines->fieldValue(hours) : m_lines->value(row, hours)).toLongLong();
        return sum;
    }
    return current ? m_lines->fieldValue(column) : m_lines->value(row, column);
}

bool TStudyPlans::IsPractice(int row) const
{
    return LineValue(row, QStringLiteral("DISCIPLINETYPE")).toString() == PracticeType();
}

bool TStudyPlans::LineColumnEditable(int row, const QString &column) const
{
    if (!CanEditLines())
        return false;
    const QString upper = column.toUpper();
    if (upper == QLatin1String("SORTORDER") || upper == QLatin1String("ALLHOURS"))
        return false;
    if (IsPractice(row)
        && (upper == QLatin1String("HOURSTHEORETICAL")
            || upper == QLatin1String("HOURSLABORATORIAL")
            || upper == QLatin1String("HOURSSEMINAR")))
        return false;
    return true;
}

QVariant TStudyPlans::wholeNumber(const QVariant &value, const QString &caption)
{
    bool ok = false;
    const qlonglong number = value.typeId() == QMetaType::QString
                                     ? value.toString().trimmed().toLongLong(&ok)
                                     : value.toLongLong(&ok);
    if (!ok || number < -MaxSmallint || number > MaxSmallint)
        throw LxError(FormatText(LxTr("%s: нужно целое число, а не \"%s\""),
                                 {caption, value.toString()}));
    return int(number);
}

QVariant TStudyPlans::checkedValue(const QString &column, const QVariant &value) const
{
    const QString upper = column.toUpper();
    const bool text = value.typeId() == QMetaType::QString;
    if (value.isNull() || (text && value.toString().trimmed().isEmpty()))
        return HourColumns().contains(upper) ? QVariant(0) : QVariant();
    const auto findIn = [&](const QList<GuideItem> &items,
                            const QString &what,
                            bool keyOnly,
                            bool offeredOnly) -> QVariant {
        const QString typed = value.toString().trimmed();
        for (const GuideItem &item : items) {
            if (offeredOnly && !item.offered)
                continue;
            if (item.key.toString() == typed || (!keyOnly && sameText(item.name, typed)))
                return item.key;
        }
        throw LxError(FormatText(LxTr("%s \"%s\" нет в справочнике"), {what, typed}));
    };
    if (upper == QLatin1String("DISCIPLINEID")) {
        // A line keeps a discipline that is no longer offered, new choices are offered ones.
        const QVariant own = m_lines->fieldValue(QStringLiteral("DISCIPLINEID"));
        if (!text && !own.isNull() && own.toInt() == value.toInt())
            return own;
        return findIn(m_disciplines, LxTr("Дисциплины"), !text, true);
    }
    if (upper == QLatin1String("DISCIPLINETYPE"))
        return findIn(m_types, LxTr("Типа дисциплины"), false, false);
    if (upper == QLatin1String("FORMREPORT"))
        return findIn(m_forms, LxTr("Формы контроля"), false, false);
    if (HourColumns().contains(upper) || upper == QLatin1String("PHOURS")
        || upper == QLatin1String("PWEEKS"))
        return wholeNumber(value, column);
    if (upper == QLatin1String("PPOST"))
        return value.toString().trimmed().left(100);
    if (upper == QLatin1String("TERMPAPER"))
        return value.toString().trimmed().left(1);
    throw LxError(LxTr("Поле %1 нельзя изменить").arg(column));
}

bool TStudyPlans::SetLineValue(int row, const QString &column, const QVariant &value)
{
    if (!CanEditLines())
        return false;
    requireLines();
    if (row < 0 || row >= LineCount())
        throw LxError(LxTr("Строка учебного плана не найдена"));
    if (!LineColumnEditable(row, column))
        throw LxError(LxTr("Поле %1 нельзя изменить").arg(column));
    SetCurrentLine(row);
    const QVariant stored = checkedValue(column, value);
    const QVariant old = m_lines->fieldValue(column);
    if (old.isNull() == stored.isNull() && (stored.isNull() || old.toString() == stored.toString()))
        return true;
    if (!Editing())
        m_lines->edit();
    m_lines->setFieldValue(column, stored);
    if (sameText(column, QStringLiteral("DISCIPLINEID"))
        && m_lines->fieldValue(QStringLiteral("DISCIPLINETYPE")).isNull()) {
        for (const GuideItem &item : std::as_const(m_disciplines))
            if (item.key == stored && !item.code.isEmpty())
                m_lines->setFieldValue(QStringLiteral("DISCIPLINETYPE"), item.code);
    }
    emit LineChanged(row);
    return true;
}

bool TStudyPlans::AppendLine()
{
    if (!CanEditLines())
        return false;
    requireLines();
    PostLine();
    int last = 0;
    for (int row = 0; row < m_lines->rowCount(); ++row)
        last = qMax(last, m_lines->value(row, QStringLiteral("SORTORDER")).toInt());
    m_lines->append();
    m_lines->setFieldValue(QStringLiteral("EPTITLEID"), CurrentPlanId());
    m_lines->setFieldValue(QStringLiteral("SORTORDER"), last + 1);
    m_lines->setFieldValue(QStringLiteral("FORMREPORT"), QStringLiteral("-"));
    for (const QString &hours : HourColumns())
        m_lines->setFieldValue(hours, 0);
    emit LinesChanged();
    return true;
}

void TStudyPlans::PostLine()
{
    if (!Editing())
        return;
    if (!CanEditLines())
        return;
    if (blankAppended()) {
        CancelLine();
        return;
    }
    const auto value = [this](const char *column) {
        return m_lines->fieldValue(QString::fromLatin1(column));
    };
    if (value("DISCIPLINEID").isNull())
        throw LxError(LxTr("Не выбрана дисциплина."));
    if (value("DISCIPLINETYPE").isNull())
        throw LxError(LxTr("Не указан тип дисциплины."));
    if (value("DISCIPLINETYPE").toString() == PracticeType()
        && (value("PHOURS").isNull() || value("PWEEKS").isNull()))
        throw LxError(LxTr("Для практики необходимо ввести количество часов и недель."));
    for (const QString &hours : HourColumns())
        if (m_lines->fieldValue(hours).toInt() < 0)
            throw LxError(LxTr("Количество часов не может быть отрицательным."));
    if (value("PHOURS").toInt() < 0 || value("PWEEKS").toInt() < 0)
        throw LxError(LxTr("Количество часов и недель практики не может быть отрицательным."));
    if (m_lines->state() == fb::DataSet::State::Insert)
        m_lines->setFieldValue(
                QStringLiteral("EPDISCIPLINEID"),
                fb::Query::scalar(*m_tran, QStringLiteral("select ID from SP_GEN_UID")));
    const int row = CurrentLine();
    m_lines->post();
    m_written = true;
    emit LineChanged(row);
}

void TStudyPlans::CancelLine()
{
    if (!Editing())
        return;
    const bool appended = m_lines->state() == fb::DataSet::State::Insert;
    const int row = CurrentLine();
    m_lines->cancel();
    if (appended)
        emit LinesChanged();
    else
        emit LineChanged(row);
}

bool TStudyPlans::DeleteLines(const QList<int> &rows)
{
    if (!CanEditLines() || rows.isEmpty())
        return false;
    if (!Confirm(LxTr("Вы действительно хотите удалить выделенные дисциплины?")))
        return false;
    // A line appended and never written has nothing to delete.
    if (m_lines->state() == fb::DataSet::State::Insert) {
        CancelLine();
        if (rows.size() == 1 && rows.front() >= m_lines->rowCount())
            return true;
    }
    PostLine();
    QList<fb::DataSet::Bookmark> marks;
    for (int row : rows)
        if (row >= 0 && row < m_lines->rowCount())
            marks << m_lines->bookmark(row);
    if (marks.isEmpty())
        return false;
    const int handle = (m_tran->ensureStarted(), m_tran->handle());
    fb::Savepoint savepoint(*m_tran, DeleteSavepointName);
    try {
        if (marks.size() == 1) {
            m_lines->gotoBookmark(marks.front());
            DM->Journal(
                    LxTr("Удаление дисциплины.") + QLatin1Char(' ')
                            + DisciplineName(m_lines->fieldValue(QStringLiteral("DISCIPLINEID"))),
                    ModuleName(),
                    QStringLiteral("-"),
                    handle);
            m_lines->deleteCurrent();
        } else {
            const qint64 parent = DM->Journal(LxTr("Удаление выделенных дисциплин."),
                                              ModuleName(),
                                              QStringLiteral("-"),
                                              handle);
            for (const fb::DataSet::Bookmark mark : std::as_const(marks)) {
                m_lines->gotoBookmark(mark);
                const QString name
                        = DisciplineName(m_lines->fieldValue(QStringLiteral("DISCIPLINEID")));
                m_lines->deleteCurrent();
                DM->Journal(name, QVariant(), QStringLiteral("-"), handle, parent);
            }
        }
        savepoint.release();
    } catch (...) {
        savepoint.rollback();
        // The rows the data set dropped are back in the database: read them again.
        const bool written = m_written;
        openLines();
        m_written = written;
        throw;
    }
    m_written = true;
    emit LinesChanged();
    return true;
}

void TStudyPlans::MoveLine(int row, bool down)
{
    if (!CanEditLines())
        return;
    SetCurrentLine(row);
    PostLine();
    const QVariant before = m_lines->fieldValue(QStringLiteral("SORTORDER"));
    MoveRecord(*m_lines, QStringLiteral("SORTORDER"), down);
    if (m_lines->fieldValue(QStringLiteral("SORTORDER")) != before)
        m_written = true;
    emit LinesChanged();
}

qint64 TStudyPlans::Sum(const QString &column) const
{
    qint64 sum = 0;
    for (int row = 0; row < LineCount(); ++row)
        sum += LineValue(row, column).toLongLong();
    return sum;
}

void TStudyPlans::Save()
{
    if (!ChangesPending())
        return;
    RequireRight(EditRight);
    PostLine();
    m_tran->commitRetaining();
    m_written = false;
    emit LinesChanged();
}

void TStudyPlans::CancelChanges()
{
    const int row = CurrentLine();
    if (Editing())
        m_lines->cancel();
    if (m_tran->isActive())
        m_tran->rollbackRetaining();
    openLines();
    if (row > 0 && row < m_lines->rowCount())
        m_lines->setCurrentRow(row);
}

bool TStudyPlans::SaveQuestion()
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

// The curriculum commands

void TStudyPlans::CopyPlans(const QList<qint64> &ids)
{
    RequireRight(QStringLiteral("actStudyPlansCopyPlan"));
    QStringList keys;
    for (qint64 id : ids)
        keys << QString::number(id);
    m_copied = keys.join(QLatin1Char(','));
}

void TStudyPlans::PastePlans()
{
    RequireRight(QStringLiteral("actStudyPlansPastePlan"));
    if (m_copied.isEmpty())
        throw LxError(LxTr("Нет скопированных учебных планов"));
    if (ChangesPending())
        throw LxError(LxTr("Сначала сохраните или отмените изменения в учебном плане"));
    fb::Query paste(*m_tran,
                    QStringLiteral("execute procedure SP_EPTITLES_PASTE(:EPTITLESID, :EDUYEAR, "
                                   ":SEMESTER, :SPECIALITYID, :STREAM)"));
    paste.setParam("EPTITLESID", m_copied);
    paste.setParam("EDUYEAR", m_filter.eduYear);
    paste.setParam("SEMESTER", m_filter.semester);
    paste.setParam("SPECIALITYID", m_filter.specialityId);
    paste.setParam("STREAM", m_filter.stream);
    paste.execute();
    m_tran->commitRetaining();
    m_copied.clear();
    ReopenPlans(CurrentPlanId());
}

bool TStudyPlans::DeletePlan()
{
    RequireRight(QStringLiteral("actStudyPlansDeletePlan"));
    const QVariant id = CurrentPlanId();
    if (id.isNull())
        throw LxError(LxTr("Не выбран учебный план"));
    if (!SaveQuestion())
        return false;
    if (!Confirm(LxTr("Вы действительно хотите удалить текущий учебный план?")))
        return false;
    if (!TPlanInfo::DeletePlan(id.toLongLong()))
        return false;
    const int row = CurrentPlan();
    ReopenPlans();
    if (PlanCount() > 0)
        SetCurrentPlan(qMin(row, PlanCount() - 1));
    return true;
}

bool TStudyPlans::Export()
{
    RequireRight(QStringLiteral("actStudyPlansExport"));
    if (!SaveQuestion())
        return false;
    CallPlugin(QStringLiteral("Replicator"),
               {{QStringLiteral("Action"), QStringLiteral("rpExportPlans")}},
               m_application);
    return true;
}

bool TStudyPlans::DeliverPlan()
{
    RequireRight(QStringLiteral("actStudyPlansDeliverPlan"));
    if (!DeliverEntry)
        throw LxError(LxTr("Разнесение учебных планов недоступно"));
    if (CurrentPlan() < 0)
        throw LxError(LxTr("Не выбран учебный план"));
    if (!PlanConfirmed(CurrentPlan()))
        throw LxError(LxTr("Учебный план не утверждён: разносить можно только утверждённый план"));
    if (!SaveQuestion())
        return false;
    return DeliverEntry(*this, CurrentPlanId().toLongLong());
}

bool TStudyPlans::Import()
{
    RequireRight(QStringLiteral("actStudyPlansImport"));
    if (!ImportEntry)
        throw LxError(LxTr("Импорт учебных планов недоступен"));
    if (!SaveQuestion())
        return false;
    if (!ImportEntry(*this))
        return false;
    ReopenPlans(CurrentPlanId());
    return true;
}

int TStudyPlans::FillSelectedIDs(int transactionHandle, const QList<qint64> &ids)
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
    fb::Query insert(*caller, QStringLiteral("insert into SELECTEDIDS(SELID) values(?SELID)"));
    insert.prepare();
    for (qint64 id : ids) {
        insert.setParam("SELID", id);
        insert.execute();
    }
    return int(ids.size());
}
