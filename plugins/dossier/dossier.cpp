/*
 * Keeps the data of the student card. One data set on the window's transaction holds the current
 * student, while a map of typed values stands in for the record when several students are
 * selected. Show reads the register's selection and picks the mode (single or multiple, or new
 * after NewStudent), opening the data set for the right key. SetValue writes into the record or
 * the map and marks the card typed. Save runs inside a save point, dispatches by mode, journals
 * the change, commits retaining, then refreshes the register and shows the card again;
 * SaveQuestion wraps Save with the user's answer and error reporting, and the register's scroll
 * hooks call it and Show.
 */
#include "dossier.h"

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
#include <velmlib/fieldutils.h>
#include <velmtypelib/ivelmapplication.h>
#include <velmtypelib/ivelmdata.h>

namespace {

// The key is a named parameter set by openFor; a null key matches no row, which gives the empty
// record used by the multiple and new modes.
const QString StudentSelect = QStringLiteral("select * from STUDENTS where STUDENTID = ?STUDENTID");
const QString SavepointName = QStringLiteral("DOSSIER_SAVE");
// Firebird takes at most 1,500 values in an IN list; a selection is updated in slices.
constexpr int IdsPerStatement = 1000;

// The values of a register list: the delimiter splits them, an empty list has none.
QStringList splitList(const QString &list, const QString &delimiter)
{
    // Splitting an empty text would give one empty element, which SelectedIds would reject as a
    // non-number.
    return list.isEmpty() ? QStringList() : list.split(delimiter);
}

} // namespace

TDossier::TDossier(IVelmApplication *application, QObject *parent)
    : QObject(parent)
    , m_application(application)
{
    // The data set is bound to the window's transaction, and the transaction is kept in m_tran for
    // as long as the card lives.
    m_tran = WindowTransaction();
    m_student = std::make_unique<fb::DataSet>(*m_tran);
    m_student->setSelectSql(StudentSelect);
    m_student->setUpdateTable(QStringLiteral("STUDENTS"), {QStringLiteral("STUDENTID")});
    m_student->setRefreshAfterPost(false);
    // The message callbacks default to the standard message boxes; they are public members and may
    // be replaced.
    Confirm = [](const QString &text) { return MsgConfirmation(text); };
    ConfirmWithCancel = [](const QString &text, bool withCancel) {
        return MsgConfirmation(text, withCancel);
    };
    ShowError = [](const QString &message) { MsgErrorAnywhere(message); };
}

TDossier::~TDossier() = default;

QString TDossier::ModuleName()
{
    return LxTr("Личная карточка");
}

IVelmData &TDossier::Data() const
{
    // Without an application or its data the card cannot reach the register, so every caller gets
    // an LxError instead of a null.
    IVelmData *data = m_application ? m_application->Data() : nullptr;
    if (!data)
        throw LxError(LxTr("Список студентов недоступен"));
    return *data;
}

QString TDossier::Caption() const
{
    switch (m_mode) {
    case TDossierMode::New:
        return LxTr("Новый студент");
    case TDossierMode::Multiple:
        return LxTr("Редактирование нескольких");
    case TDossierMode::Single:
        break;
    }
    return LxTr("Личная карточка");
}

bool TDossier::CanModify() const
{
    // Nothing can change before the data set is open. A new record can change only while still
    // being inserted, multiple mode needs only the modify right, and a single card also needs a
    // current record.
    if (!m_student->isOpen())
        return false;
    switch (m_mode) {
    case TDossierMode::New:
        return m_permitInsert && m_student->state() == fb::DataSet::State::Insert;
    case TDossierMode::Multiple:
        return m_permitModify;
    case TDossierMode::Single:
        break;
    }
    return m_permitModify && !m_student->isEmpty();
}

bool TDossier::CanInsert() const
{
    return m_student->isOpen() && DM && DM->HasRight(QStringLiteral("actDossierInsert"));
}

bool TDossier::CanPost() const
{
    // Posting needs pending changes and the right for the mode: insert for a new student, post
    // otherwise.
    if (!ChangesPending() || !DM)
        return false;
    return DM->HasRight(m_mode == TDossierMode::New ? QStringLiteral("actDossierInsert")
                                                    : QStringLiteral("actDossierPost"));
}

bool TDossier::CanEditPhoto() const
{
    // The photo belongs to one record, so it is not edited for a selection.
    return m_mode != TDossierMode::Multiple && CanModify();
}

bool TDossier::ChangesPending() const
{
    // Pending means a typed value or a history change reported through SetHistoryChanged.
    return m_historyChanged || m_typed;
}

void TDossier::SetHistoryChanged(bool changed)
{
    if (m_historyChanged == changed)
        return;
    m_historyChanged = changed;
    emit Changed();
}

bool TDossier::HasColumn(const QString &column) const
{
    return !column.isEmpty() && m_student->isOpen() && m_student->fieldIndex(column) >= 0;
}

QVariant TDossier::Value(const QString &column) const
{
    if (!HasColumn(column))
        return {};
    // In multiple mode values come from the typed map keyed by the upper-case column name; a
    // column never typed reads as null.
    if (m_mode == TDossierMode::Multiple)
        return m_blank.value(column.toUpper());
    // An empty data set in browse state has no current row to read.
    if (m_student->state() == fb::DataSet::State::Browse && m_student->isEmpty())
        return {};
    return m_student->fieldValue(column);
}

void TDossier::SetValue(const QString &column, const QVariant &value)
{
    if (!HasColumn(column))
        throw LxError(LxTr("Поле %1 не найдено").arg(column));
    if (!CanModify())
        throw LxError(LxTr("Запись нельзя изменить"));
    // An empty text is stored as null, as every editor of the system does.
    QVariant stored = value;
    if (stored.typeId() == QMetaType::QString && stored.toString().isEmpty())
        stored = QVariant();
    if (m_mode == TDossierMode::Multiple) {
        const QString key = column.toUpper();
        // A repeat of the current value does nothing: the map holds only non-null values, so the
        // value must match and be present exactly when it is non-null. Setting null removes the
        // key, and the multiple save then leaves that column alone.
        if (m_blank.value(key) == stored && m_blank.contains(key) == !stored.isNull())
            return;
        if (stored.isNull())
            m_blank.remove(key);
        else
            m_blank.insert(key, stored);
    } else {
        // Equal value and equal nullness mean no change, so the record is not put into edit.
        if (m_student->fieldValue(column) == stored
            && m_student->fieldValue(column).isNull() == stored.isNull())
            return;
        // The first real change moves the record from browse into edit; a record being inserted
        // stays in insert.
        if (m_student->state() == fb::DataSet::State::Browse)
            m_student->edit();
        m_student->setFieldValue(column, stored);
    }
    // ValueChanged is emitted for every change, Changed only when the typed flag turns on.
    const bool wasTyped = m_typed;
    m_typed = true;
    emit ValueChanged(column);
    if (!wasTyped)
        emit Changed();
}

QVariant TDossier::StudentId() const
{
    // A selection has no single key. A new student has a key only once saveNew has set it while
    // the record is still in insert; before that the field is null, and that is what the history
    // button checks.
    if (m_mode == TDossierMode::Multiple || !m_student->isOpen())
        return {};
    if (m_mode == TDossierMode::New)
        return m_student->state() == fb::DataSet::State::Insert
                       ? m_student->fieldValue(QStringLiteral("STUDENTID"))
                       : QVariant();
    return m_student->isEmpty() ? QVariant() : m_student->fieldValue(QStringLiteral("STUDENTID"));
}

QList<qint64> TDossier::SelectedIds() const
{
    QList<qint64> ids;
    // The register returns the selection's ids as one comma-separated text.
    for (const QString &text :
         splitList(Data().GetSelectedList(QStringLiteral("STUDENTID"), QStringLiteral(",")),
                   QStringLiteral(","))) {
        bool ok = false;
        const qint64 id = text.trimmed().toLongLong(&ok);
        // The ids go into statement texts: anything but a number is refused.
        if (!ok)
            throw LxError(LxTr("Неверный код студента: %1").arg(text));
        ids << id;
    }
    return ids;
}

QStringList TDossier::SelectedNames() const
{
    return splitList(Data().GetSelectedList(QStringLiteral("FIO"), QStringLiteral("#")),
                     QStringLiteral("#"));
}

void TDossier::setMode(TDossierMode mode)
{
    m_mode = mode;
}

void TDossier::openFor(const QVariant &studentId)
{
    // A record in edit or insert is cancelled before reopening, so any typed value not saved is
    // lost here.
    if (m_student->isOpen() && m_student->state() != fb::DataSet::State::Browse)
        m_student->cancel();
    m_student->close();
    m_student->setParam(QStringLiteral("STUDENTID"), studentId);
    m_student->open();
    // The captions and formats depend on the columns only, which stay what they are.
    if (!m_decorated && FieldsRepLoaded()) {
        ApplyDataSetRepository(*m_student, FieldsRep());
        m_decorated = true;
    }
    // Reopening forgets typed values in both modes.
    m_typed = false;
    m_blank.clear();
}

void TDossier::Show()
{
    // Show clears the history flag, so a history change not saved before a Show is no longer
    // pending.
    m_historyChanged = false;
    IVelmData &data = Data();
    // An empty register gives a single card with no record and no rights, so it cannot change.
    if (data.IsEmpty()) {
        m_permitModify = false;
        m_permitInsert = false;
        setMode(TDossierMode::Single);
        openFor(QVariant());
        emit Changed();
        return;
    }
    m_permitInsert = true;
    // Insert is permitted here without checking a right; CanInsert, NewStudent and Save check
    // actDossierInsert themselves.
    m_permitModify = DM && DM->HasRight(QStringLiteral("DossierEdit"));
    const int count = data.GetSelCount();
    // With more than one student selected the card switches to multiple mode and opens empty once;
    // while it stays in multiple mode the typed map is kept as the selection changes.
    if (count > 1) {
        if (m_mode != TDossierMode::Multiple) {
            setMode(TDossierMode::Multiple);
            openFor(QVariant());
        }
    } else {
        setMode(TDossierMode::Single);
        openFor(data.GetData(QStringLiteral("STUDENTID")));
    }
    m_statusText = FormatText(LxTr("Выделено: %d"), {QString::number(count)});
    emit Changed();
}

void TDossier::NewStudent()
{
    RequireRight(QStringLiteral("actDossierInsert"));
    m_historyChanged = false;
    m_permitInsert = true;
    openFor(QVariant());
    // The record is appended before the mode changes to New, and CanModify in New needs exactly
    // this insert state.
    m_student->append();
    setMode(TDossierMode::New);
    emit Changed();
}

bool TDossier::Save()
{
    // Nothing pending counts as a successful save.
    if (!ChangesPending())
        return true;
    RequireRight(m_mode == TDossierMode::New ? QStringLiteral("actDossierInsert")
                                             : QStringLiteral("actDossierPost"));
    // Everything written for this save comes after this save point; only savepoint.committed()
    // below marks it as kept.
    fb::Savepoint savepoint(*m_tran, SavepointName);
    QVariant savedId;
    bool saved = false;
    switch (m_mode) {
    case TDossierMode::Single:
        saved = saveSingle(savedId);
        break;
    case TDossierMode::New:
        saved = saveNew(savedId);
        break;
    case TDossierMode::Multiple:
        saved = saveMultiple();
        break;
    }
    if (!saved)
        return false; // the save point undoes what was written before the question
    // A commit retaining keeps the transaction and the open data set usable for the next edit;
    // afterSave then refreshes the register.
    m_tran->commitRetaining();
    savepoint.committed();
    m_typed = false;
    m_historyChanged = false;
    afterSave(savedId);
    return true;
}

bool TDossier::ownerCheck(const QString &question)
{
    // Without an OWNER column there is nothing to hand over. Otherwise a selection asks whenever
    // an owner was typed, an edited record asks when the owner differs from the current row's
    // value, and a new record never asks.
    if (!HasColumn(QStringLiteral("OWNER")))
        return true;
    bool changed = false;
    const QVariant owner = Value(QStringLiteral("OWNER"));
    if (m_mode == TDossierMode::Multiple) {
        changed = !owner.isNull();
    } else if (m_student->state() == fb::DataSet::State::Edit) {
        const QVariant old = m_student->value(m_student->currentRow(), QStringLiteral("OWNER"));
        changed = old.isNull() != owner.isNull() || old.toString() != owner.toString();
    }
    if (!changed)
        return true;
    return Confirm(FormatText(question, {owner.toString()}));
}

bool TDossier::saveSingle(QVariant &savedId)
{
    if (!ownerCheck(LxTr("Вы действительно хотите передать студента пользователю %s?")))
        return false;
    // The key is taken before posting, for the journal and for afterSave.
    savedId = Value(QStringLiteral("STUDENTID"));
    m_student->post();
    journal(savedId, LxTr("Редактирование студента"), QStringLiteral("*"));
    return true;
}

bool TDossier::saveNew(QVariant &savedId)
{
    // A new student's key comes from SP_GEN_UID and is written into the record just before it is
    // posted; when no row comes back the save fails instead of posting without a key.
    fb::Query key(*m_tran, QStringLiteral("select ID from SP_GEN_UID"));
    key.execute();
    if (!key.next())
        throw LxError(LxTr("База данных не выдала код нового студента"));
    savedId = key.value(0);
    m_student->setFieldValue(QStringLiteral("STUDENTID"), savedId);
    m_student->post();
    journal(savedId, LxTr("Новый студент"), QStringLiteral("+"));
    return true;
}

// The row names the student as the database now holds him: the full name may have been made
// from its parts on the way in.
void TDossier::journal(const QVariant &studentId, const QString &what, const QString &action)
{
    fb::Query name(*m_tran, QStringLiteral("select FIO from STUDENTS where STUDENTID = ?ID"));
    name.setParam(QStringLiteral("ID"), studentId);
    name.execute();
    // When the row cannot be read back, the full name as it stands in the card is used.
    const QString fio
            = name.next() ? name.value(0).toString() : Value(QStringLiteral("FIO")).toString();
    DM->Journal(fio + QStringLiteral(": ") + what, ModuleName(), action, m_tran->handle(), 0);
}

bool TDossier::saveMultiple()
{
    if (!ownerCheck(LxTr("Вы действительно хотите передать выделенных студентов пользователю %s?")))
        return false;
    // The journal gets a parent entry for the whole edit and one child per selected name under it,
    // all before the update itself runs.
    const qint64 parent = DM->Journal(LxTr("Редактирование выделенных студентов"),
                                      ModuleName(),
                                      QStringLiteral("*"),
                                      m_tran->handle(),
                                      0);
    for (const QString &name : SelectedNames())
        DM->Journal(name, QVariant(), QStringLiteral("*"), m_tran->handle(), parent);
    return applyToAll();
}

bool TDossier::applyToAll()
{
    // Refusing here returns false, and Save then returns without committing.
    if (!Confirm(LxTr("Вы действительно хотите применить изменения ко всем выделенным студентам?")))
        return false;
    // Only what was typed is set: a multiple edit never clears a value.
    QStringList columns;
    // Columns are taken in the data set's own spelling but matched against the map's upper-case
    // keys.
    for (int i = 0; i < m_student->fieldCount(); ++i) {
        const QString name = m_student->fieldName(i);
        if (m_blank.contains(name.toUpper()))
            columns << name;
    }
    // A history change with nothing typed is still a valid save; with neither, the user gets an
    // error.
    if (columns.isEmpty()) {
        if (!m_historyChanged)
            throw LxError(LxTr("Не зафиксировано никаких изменений"));
        return true;
    }
    QStringList items;
    for (const QString &column : columns)
        items << column + QStringLiteral(" = ?") + column;
    const QList<qint64> ids = SelectedIds();
    const QString head = QStringLiteral("UPDATE STUDENTS SET ") + items.join(QStringLiteral(", "))
                         + QStringLiteral(" WHERE STUDENTID in ( ");
    // Each statement updates at most IdsPerStatement students: 2,500 ids give three statements of
    // 1,000, 1,000 and 500, each bound to the same parameters.
    for (qsizetype from = 0; from < ids.size(); from += IdsPerStatement) {
        QStringList slice;
        for (qsizetype i = from; i < qMin(ids.size(), from + IdsPerStatement); ++i)
            slice << QString::number(ids.at(i));
        fb::Query update(*m_tran, head + slice.join(QStringLiteral(",")) + QStringLiteral(" )"));
        for (const QString &column : columns)
            update.setParam(column, m_blank.value(column.toUpper()));
        update.execute();
    }
    return true;
}

void TDossier::afterSave(const QVariant &savedId)
{
    // Refresh gets full as true unless a single card saved the register's current student; a new
    // student or a selection always gets a full refresh.
    const bool full
            = m_mode != TDossierMode::Single
              || Data().GetData(QStringLiteral("STUDENTID")).toLongLong() != savedId.toLongLong();
    const bool locate = m_mode == TDossierMode::New;
    // The scroll hooks are switched off while the register refreshes and moves, so they neither
    // ask about saving nor reload the card halfway; the flag is cleared on both the normal and the
    // exception path.
    m_suppressScroll = true;
    try {
        Data().Refresh(full);
        if (locate)
            Data().Locate(savedId);
    } catch (...) {
        m_suppressScroll = false;
        throw;
    }
    m_suppressScroll = false;
    // After a multiple save the card shows a fresh record for the selection: what was applied
    // is in the register now.
    if (m_mode == TDossierMode::Multiple)
        setMode(TDossierMode::Single);
    // Show rereads the record for the register's current row.
    Show();
    emit BringToFront();
}

void TDossier::Cancel()
{
    if (m_student->isOpen() && m_student->state() != fb::DataSet::State::Browse)
        m_student->cancel();
    // The rollback drops everything written in the window's transaction since the last commit
    // retaining.
    if (m_tran->isActive())
        m_tran->rollback();
    m_typed = false;
    if (m_mode == TDossierMode::Multiple)
        setMode(TDossierMode::Single);
    Show();
    emit BringToFront();
}

bool TDossier::SaveQuestion(const SaveQuestionOptions &options, SaveAnswer *answer)
{
    // result starts as NothingPending, and done copies it into answer on each return, so answer
    // matches the path taken.
    SaveAnswer result = SaveAnswer::NothingPending;
    const auto done = [&](bool value) {
        if (answer)
            *answer = result;
        return value;
    };
    if (!ChangesPending())
        return done(true);
    try {
        if (options.ask) {
            const MsgButton button = ConfirmWithCancel(
                    m_mode == TDossierMode::Multiple
                            ? LxTr("Сохранить изменения в личной карточке для выделенных "
                                   "студентов?")
                            : LxTr("Сохранить изменения в личной карточке?"),
                    options.withCancel);
            if (button == MsgButton::Cancel) {
                result = SaveAnswer::Cancelled;
                emit BringToFront();
                return done(false);
            }
            if (button == MsgButton::No) {
                result = SaveAnswer::Discarded;
                Cancel();
                return done(true);
            }
        }
        const bool saved = Save();
        // A false Save means a question was refused, and that is reported as Cancelled, not
        // Failed.
        result = saved ? SaveAnswer::Saved : SaveAnswer::Cancelled;
        if (!saved && options.rollbackOnFailure)
            Cancel();
        return done(saved);
    } catch (const std::exception &error) {
        result = SaveAnswer::Failed;
        emit BringToFront();
        const QString message = ErrorMessage(error);
        Log(message, elInfo);
        ShowError(message);
        if (options.rollbackOnFailure) {
            try {
                Cancel();
            } catch (const std::exception &second) {
                Log(ErrorMessage(second), elError);
            }
        }
        return done(false);
    }
}

void TDossier::OnBeforeScroll()
{
    if (m_suppressScroll)
        return;
    // Asks about pending changes before the register moves; the return value is ignored, so
    // nothing here holds the scroll back.
    SaveQuestion({true, true, false});
}

void TDossier::OnAfterScroll()
{
    if (m_suppressScroll)
        return;
    // After the scroll the card follows the register's new current row.
    Show();
}
