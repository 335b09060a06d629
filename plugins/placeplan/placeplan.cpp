/*
 * Holds one year's placement plan: a PLACEPLAN data set on the window's transaction, read by year
 * and sorted by number, along with all appointment names and the subset offered for choice. Edits
 * go to the data set's current row, which is posted when another row is chosen, a row is appended
 * or moved, or the plan is saved. Posted rows stay in the transaction until Save writes a journal
 * row and commits retaining, or Cancel rolls back. m_written records uncommitted posts and
 * deletions, and ChangesPending adds an unposted edit unless it is a blank append. Changed and
 * RowChanged tell views to refresh.
 */
#include "placeplan.h"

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
#include <velmplugin/callplugin.h>

namespace {

const QString PlanSelect = QStringLiteral(
        "SELECT PR.PLACEPLANID, PR.PLANYEAR, PR.PLACEPLANNUM, PR.APPOINTMENTID, PR.MEDICALCRAFT, "
        "PR.PEDIATRICS, PR.PROFILACTICCRAFT, PR.STOMATOLOGY, PR.PHARMACY FROM PLACEPLAN PR "
        "where PR.PLANYEAR = ?PLANYEAR order by PR.PLACEPLANNUM");
const QString SavepointName = QStringLiteral("PLACEPLAN_SAVE");
const QString EditRight = QStringLiteral("PlacePlanEdit");
// A year's keys run from Y*10000+1 to Y*10000+9999 for year Y, one slot for each possible row
// number.
constexpr int KeysPerYear = 10000;
constexpr int MaxNumber = 9999;
constexpr int MaxCount = 32767;

} // namespace

TPlacePlan::TPlacePlan(IVelmApplication *application, QObject *parent)
    : QObject(parent)
    , m_application(application)
{
    // The data set runs on the window's transaction, so rows it posts are seen by nextNumber and
    // freeKey before the commit.
    m_tran = WindowTransaction();
    m_plan = std::make_unique<fb::DataSet>(*m_tran);
    m_plan->setSelectSql(PlanSelect);
    m_plan->setUpdateTable(QStringLiteral("PLACEPLAN"), {QStringLiteral("PLACEPLANID")});
    // Rows are not read again after a post; open re-reads them after Save or Cancel.
    m_plan->setRefreshAfterPost(false);
    // Ask, Confirm and ShowError are members that can be replaced; these defaults use message
    // boxes.
    Ask = [](const QString &text) { return MsgConfirmation(text, true); };
    Confirm = [](const QString &text) { return MsgConfirmation(text); };
    ShowError = [](const QString &message) { MsgErrorAnywhere(message); };

    fb::Query appointments(*m_tran,
                           QStringLiteral("select APPOINTMENTID, APPOINTMENT, USE from "
                                          "GUIDE_APPOINTMENT order by APPOINTMENT"));
    appointments.execute();
    // Every appointment's name is kept for display, but only those with USE = 1 are offered and
    // accepted by checkedValue.
    while (appointments.next()) {
        const Appointment item{appointments.value(0).toInt(), appointments.value(1).toString()};
        m_names.insert(item.id, item.name);
        if (appointments.value(2).toInt() == 1)
            m_offered << item;
    }
}

TPlacePlan::~TPlacePlan() = default;

QString TPlacePlan::ModuleName()
{
    return LxTr("Планы распределения");
}

const QStringList &TPlacePlan::CountColumns()
{
    static const QStringList columns{QStringLiteral("MEDICALCRAFT"),
                                     QStringLiteral("PEDIATRICS"),
                                     QStringLiteral("PROFILACTICCRAFT"),
                                     QStringLiteral("STOMATOLOGY"),
                                     QStringLiteral("PHARMACY")};
    return columns;
}

QStringList TPlacePlan::CountCaptions()
{
    return {LxTr("Лечебное дело"),
            LxTr("Педиатрия"),
            LxTr("Медико-профилактическое дело"),
            LxTr("Стоматология"),
            LxTr("Фармация")};
}

QList<int> TPlacePlan::Years() const
{
    QList<int> years;
    fb::Query query(
            *m_tran,
            QStringLiteral("select EDUYEAR from GUIDE_EDUYEAR where USE = 1 order by EDUYEAR"));
    query.execute();
    while (query.next())
        years << query.value(0).toInt();
    return years;
}

QString TPlacePlan::AppointmentName(const QVariant &id) const
{
    // An id missing from the guide gives an empty name.
    return id.isNull() ? QString() : m_names.value(id.toInt());
}

bool TPlacePlan::SetYear(const QVariant &year)
{
    // The year is converted to int so that a string or other numeric value compares equal to the
    // stored one.
    const QVariant wanted = year.isNull() ? QVariant() : QVariant(year.toInt());
    // Nothing happens when the year is unchanged and the data set already matches it: open for a
    // year, closed for none.
    if (wanted == m_year && m_plan->isOpen() == !wanted.isNull())
        return true;
    // Another year's changes would be saved under this year's journal row, or silently
    // dropped: the question comes first.
    if (!SaveQuestion())
        return false;
    m_year = wanted;
    open();
    return true;
}

void TPlacePlan::open(int row)
{
    // An edit in progress is dropped before the data set closes.
    if (m_plan->isOpen() && m_plan->state() != fb::DataSet::State::Browse)
        m_plan->cancel();
    m_plan->close();
    if (!m_year.isNull()) {
        m_plan->setParam(QStringLiteral("PLANYEAR"), m_year);
        m_plan->open();
        m_plan->fetchAll();
        // Moved rows show at their new numbers, appended ones at the end.
        m_plan->setSort({{QStringLiteral("PLACEPLANNUM"), true}});
        // A stored row past the new end is clamped: row 7 with 5 rows becomes row 4.
        if (row > 0)
            m_plan->setCurrentRow(qMin(row, m_plan->rowCount() - 1));
    }
    emit Changed();
}

bool TPlacePlan::CanModify() const
{
    // All three conditions are checked on every call, so the result follows the year and the right
    // at any moment.
    return m_plan->isOpen() && !m_year.isNull() && DM && DM->HasRight(EditRight);
}

bool TPlacePlan::Editing() const
{
    return m_plan->isOpen() && m_plan->state() != fb::DataSet::State::Browse;
}

bool TPlacePlan::ChangesPending() const
{
    // A blank appended row on its own is not a change, because Post drops it instead of writing
    // it.
    return m_written || (Editing() && !blankAppended());
}

// A row appended and left as it came, which the grid drops instead of writing.
bool TPlacePlan::blankAppended() const
{
    // Only an unposted insert counts; a blank row that has already been posted is an ordinary row.
    if (m_plan->state() != fb::DataSet::State::Insert)
        return false;
    if (!m_plan->fieldValue(QStringLiteral("APPOINTMENTID")).isNull())
        return false;
    for (const QString &column : CountColumns())
        if (!m_plan->fieldValue(column).isNull())
            return false;
    return true;
}

void TPlacePlan::requireModify() const
{
    // The right is checked before the year.
    RequireRight(EditRight);
    if (m_year.isNull() || !m_plan->isOpen())
        throw LxError(LxTr("Не выбран год выпуска"));
}

int TPlacePlan::RowCount() const
{
    if (!m_plan->isOpen())
        return 0;
    // A row being appended is not among the data set's rows until it is posted.
    return m_plan->rowCount() + (m_plan->state() == fb::DataSet::State::Insert ? 1 : 0);
}

int TPlacePlan::CurrentRow() const
{
    if (!m_plan->isOpen())
        return -1;
    // The appended row comes after the stored rows: with 3 stored rows it is row 3.
    if (m_plan->state() == fb::DataSet::State::Insert)
        return m_plan->rowCount();
    return m_plan->currentRow();
}

QVariant TPlacePlan::Value(int row, const QString &column) const
{
    if (row < 0 || row >= RowCount())
        return {};
    // The current row's edited values sit in the field buffer, not among the stored rows, so they
    // are read from there.
    if (Editing() && row == CurrentRow())
        return m_plan->fieldValue(column);
    return m_plan->value(row, column);
}

void TPlacePlan::SetCurrentRow(int row)
{
    // Staying on the same row posts nothing, so editing continues.
    if (row == CurrentRow())
        return;
    // The row being left is posted first; if the post throws, the data set stays on the edited
    // row.
    Post();
    if (!m_plan->setCurrentRow(row))
        throw LxError(LxTr("Строка плана не найдена"));
}

QVariant TPlacePlan::checkedValue(const QString &column, const QVariant &value) const
{
    const bool text = value.typeId() == QMetaType::QString;
    // Null values and blank text both clear the field.
    if (value.isNull() || (text && value.toString().trimmed().isEmpty()))
        return {};
    // An appointment arrives either as an id or as a typed name, and must match an offered
    // appointment; names are compared trimmed and case-insensitively. A string is always taken as
    // a name, even when it holds digits.
    if (column.compare(QLatin1String("APPOINTMENTID"), Qt::CaseInsensitive) == 0) {
        bool isKey = !text;
        const int key = isKey ? value.toInt(&isKey) : 0;
        for (const Appointment &item : m_offered)
            if (isKey ? item.id == key
                      : item.name.compare(value.toString().trimmed(), Qt::CaseInsensitive) == 0)
                return item.id;
        throw LxError(
                FormatText(LxTr("Места распределения \"%s\" нет в списке"), {value.toString()}));
    }
    if (CountColumns().contains(column.toUpper())) {
        bool ok = false;
        // Example: " 12 " gives 12, while "-1", "40000" or "x" are refused.
        const qlonglong count
                = text ? value.toString().trimmed().toLongLong(&ok) : value.toLongLong(&ok);
        if (!ok || count < 0 || count > MaxCount)
            throw LxError(FormatText(LxTr("Число мест должно быть целым числом от 0 до %s: \"%s\""),
                                     {QString::number(MaxCount), value.toString()}));
        return int(count);
    }
    // Any other column, the number and the year among them, cannot be set here.
    throw LxError(LxTr("Поле %1 нельзя изменить").arg(column));
}

void TPlacePlan::SetValue(int row, const QString &column, const QVariant &value)
{
    requireModify();
    const QVariant stored = checkedValue(column, value);
    if (row < 0 || row >= RowCount())
        throw LxError(LxTr("Строка плана не найдена"));
    SetCurrentRow(row);
    const QVariant old = m_plan->fieldValue(column);
    // An unchanged value returns without entering edit state or emitting a signal, so committing
    // the same text leaves nothing pending.
    if (old.isNull() == stored.isNull() && (stored.isNull() || old.toInt() == stored.toInt()))
        return;
    if (!Editing())
        m_plan->edit();
    m_plan->setFieldValue(column, stored);
    // Only this row changed, so views repaint just this row.
    emit RowChanged(row);
}

int TPlacePlan::nextNumber()
{
    fb::Query query(
            *m_tran,
            QStringLiteral("select max(PLACEPLANNUM) from PLACEPLAN where PLANYEAR = ?PLANYEAR"));
    query.setParam("PLANYEAR", m_year);
    query.execute();
    // For a year with no rows max() is null and reads as 0, so the first number is 1.
    const int last = query.next() ? query.value(0).toInt() : 0;
    // Numbers run from 1 to MaxNumber; after 9999 no more rows can be added.
    if (last >= MaxNumber)
        throw LxError(
                FormatText(LxTr("В плане на %s год нет свободных номеров"), {m_year.toString()}));
    return last + 1;
}

void TPlacePlan::Append()
{
    requireModify();
    Post();
    // The number is taken before the insert starts, and rows posted earlier in this transaction
    // are counted.
    const int number = nextNumber();
    m_plan->append();
    m_plan->setFieldValue(QStringLiteral("PLANYEAR"), m_year);
    m_plan->setFieldValue(QStringLiteral("PLACEPLANNUM"), number);
    emit Changed();
}

// The key a row keeps for good. Moves and deletions leave keys whose numbers are gone or
// taken by other rows, so the key that the number makes may already belong to a kept row.
QVariant TPlacePlan::freeKey(int number)
{
    // Example: number 5 in year Y tries the key Y*10000+5 first, then the key after the year's
    // highest, then the lowest gap.
    const qint64 first = m_year.toLongLong() * KeysPerYear + 1;
    const qint64 last = first + MaxNumber - 1;
    const auto taken = [this](qint64 key) {
        fb::Query query(*m_tran, QStringLiteral("select 1 from PLACEPLAN where PLACEPLANID = ?ID"));
        query.setParam("ID", key);
        query.execute();
        return query.next();
    };
    const qint64 own = first - 1 + number;
    if (!taken(own))
        return own;
    fb::Query highest(*m_tran,
                      QStringLiteral("select max(PLACEPLANID) from PLACEPLAN where PLACEPLANID "
                                     "between ?FIRST and ?LAST"));
    highest.setParam("FIRST", first);
    highest.setParam("LAST", last);
    highest.execute();
    // The key after the highest in the year's range, or first when the range is empty.
    const qint64 next = (highest.next() ? highest.value(0).toLongLong() : first - 1) + 1;
    if (next <= last)
        return next;
    // The year's last key is used: the lowest gap.
    if (!taken(first))
        return first;
    // The lowest key in the range whose next key is free gives the gap. Searching only up to
    // last-1 keeps the result inside the range.
    fb::Query gap(
            *m_tran,
            QStringLiteral("select min(P.PLACEPLANID) + 1 from PLACEPLAN P where P.PLACEPLANID "
                           "between ?FIRST and ?LAST and not exists (select 1 from PLACEPLAN "
                           "Q where Q.PLACEPLANID = P.PLACEPLANID + 1)"));
    gap.setParam("FIRST", first);
    gap.setParam("LAST", last - 1);
    gap.execute();
    if (gap.next() && !gap.value(0).isNull())
        return gap.value(0).toLongLong();
    throw LxError(FormatText(LxTr("В плане на %s год нет свободных номеров"), {m_year.toString()}));
}

void TPlacePlan::Post()
{
    if (!Editing())
        return;
    RequireRight(EditRight);
    // A blank appended row is cancelled instead of written.
    if (blankAppended()) {
        CancelEdit();
        return;
    }
    const bool inserting = m_plan->state() == fb::DataSet::State::Insert;
    // A key is chosen only on insert and kept afterwards, even when the row's number later
    // changes.
    if (inserting)
        m_plan->setFieldValue(QStringLiteral("PLACEPLANID"),
                              freeKey(m_plan->fieldValue(QStringLiteral("PLACEPLANNUM")).toInt()));
    // The row is taken before the post, because for an insert CurrentRow is derived from the
    // insert state.
    const int row = CurrentRow();
    m_plan->post();
    m_written = true;
    // The row keeps its place: an appended one has the year's highest number.
    emit RowChanged(row);
}

void TPlacePlan::CancelEdit()
{
    if (!Editing())
        return;
    const bool appended = m_plan->state() == fb::DataSet::State::Insert;
    const int row = CurrentRow();
    m_plan->cancel();
    if (appended)
        emit Changed();
    else
        emit RowChanged(row);
}

void TPlacePlan::Delete(int row)
{
    requireModify();
    // Deleting the unposted appended row only cancels it, and nothing is written.
    if (Editing() && row == CurrentRow() && m_plan->state() == fb::DataSet::State::Insert) {
        CancelEdit();
        return;
    }
    SetCurrentRow(row);
    m_plan->deleteCurrent();
    // The deletion stays in the transaction until Save or Cancel.
    m_written = true;
    emit Changed();
}

void TPlacePlan::Move(int row, bool down)
{
    requireModify();
    SetCurrentRow(row);
    // SetCurrentRow posts only when the row changes, so this post covers an edit on the same row.
    Post();
    const QVariant before = m_plan->fieldValue(QStringLiteral("PLACEPLANNUM"));
    MoveRecord(*m_plan, QStringLiteral("PLACEPLANNUM"), down);
    // Only a change of number counts as written; when the number stays, the move wrote nothing.
    if (m_plan->fieldValue(QStringLiteral("PLACEPLANNUM")) != before)
        m_written = true;
    emit Changed();
}

qint64 TPlacePlan::Sum(const QString &column) const
{
    qint64 sum = 0;
    // Empty counts read as 0.
    for (int row = 0; row < RowCount(); ++row)
        sum += Value(row, column).toLongLong();
    return sum;
}

void TPlacePlan::Save()
{
    if (!ChangesPending())
        return;
    RequireRight(EditRight);
    Post();
    // The savepoint is marked committed only after the journal row and the commit both succeed.
    fb::Savepoint savepoint(*m_tran, SavepointName);
    DM->Journal(FormatText(LxTr("План распределения на %s год"), {m_year.toString()}),
                ModuleName(),
                QStringLiteral("*"),
                m_tran->handle(),
                0);
    // commitRetaining keeps the transaction open for the window's later reads and edits.
    m_tran->commitRetaining();
    savepoint.committed();
    m_written = false;
    // The rows are read again with the keys just written, and the cursor stays on its row.
    open(CurrentRow());
}

void TPlacePlan::Cancel()
{
    const int row = CurrentRow();
    if (Editing())
        m_plan->cancel();
    // The rollback undoes every post and deletion since the last save.
    if (m_tran->isActive())
        m_tran->rollback();
    m_written = false;
    open(row);
}

bool TPlacePlan::SaveQuestion()
{
    if (!ChangesPending())
        return true;
    const MsgButton button = Ask(LxTr("Сохранить изменения в плане распределения?"));
    // Cancel keeps the changes and refuses; No discards them; any other answer saves them, and a
    // failed save is shown and counts as a refusal.
    if (button == MsgButton::Cancel)
        return false;
    if (button == MsgButton::No) {
        Cancel();
        return true;
    }
    try {
        Save();
        return true;
    } catch (const std::exception &error) {
        const QString message = ErrorMessage(error);
        Log(message, elInfo);
        ShowError(message);
        return false;
    }
}

bool TPlacePlan::Export()
{
    // The right is named like the window's export action.
    RequireRight(QStringLiteral("actPlacePlanExport"));
    if (m_year.isNull())
        throw LxError(LxTr("Не выбран год выпуска"));
    if (ChangesPending()) {
        if (!Confirm(LxTr("Перед экспортом план нужно сохранить. Сохранить изменения в плане "
                          "распределения?")))
            return false;
        // A refused confirmation returns false before anything is saved or exported.
        Save();
    }
    // The export itself is done by the Replicator plugin, which is given the year.
    CallPlugin(QStringLiteral("Replicator"),
               {{QStringLiteral("Action"), QStringLiteral("rpExportPlacePlan")},
                {QStringLiteral("PlanYear"), m_year}},
               m_application);
    return true;
}
