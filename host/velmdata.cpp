/*
 * Serves the student register to plug-ins as IVelmData and tells connected IVelmDataEvents sinks
 * when the current student changes. Attach routes the register's dataset signals and its selection
 * callback into NotifyBeforeScroll and NotifyAfterScroll, which both end in raise, which calls the
 * sinks. Detach removes all of this, and it runs on every Attach and on destruction. The query
 * members reach the register through studentRegister(), which raises LxError while nothing is
 * attached. The SQL helpers pass a history flag, derived from the register's mode, to the field
 * repository.
 */
#include "velmdata.h"

#include "plugincall.h"
#include "studentregister.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <velmdm/tdm.h>
#include <velmfb/database.h>
#include <velmfb/dataset.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmlib/fieldutils.h>
#include <velmlib/lxfields.h>
#include <velmtypelib/ivelmdataevents.h>

namespace {

const char kRegisterSet[] = "StudentList";
const char kKeyField[] = "STUDENTID";

} // namespace

TVelmData::TVelmData(QObject *parent)
    : QObject(parent)
    , m_events(IID_IVelmDataEvents)
{}

TVelmData::~TVelmData()
{
    // Without this the register would keep a selection callback that points at this deleted
    // object.
    Detach();
}

void TVelmData::Attach(TStudentRegister *studentRegister)
{
    // The previous register is released first, so the object is never wired to two registers; a
    // null argument just leaves it detached.
    Detach();
    if (!studentRegister)
        return;
    m_register = studentRegister;
    studentRegister->SetDataObjectAttached(true);
    // Raises OnBeforeScroll, then OnAfterScroll only when the current STUDENTID has changed, so
    // the after-event can be suppressed here.
    studentRegister->OnSelectionChanged = [this] {
        NotifyBeforeScroll();
        NotifyAfterScroll();
    };
    if (fb::DataSet *students = studentRegister->Students()) {
        // The register's refresh reopens it without announcing the close and the open; it
        // reports the student it kept once it is done.
        const auto unlessRefreshing = [this, studentRegister](void (TVelmData::*notify)()) {
            return [this, studentRegister, notify] {
                if (!studentRegister->IsRefreshing())
                    (this->*notify)();
            };
        };
        // Only these connections are stored, so Detach cuts exactly them and leaves the dataset's
        // other connections alone.
        m_connections = {
                connect(students, &fb::DataSet::beforeScroll, this, &TVelmData::NotifyBeforeScroll),
                connect(students,
                        &fb::DataSet::beforeClose,
                        this,
                        unlessRefreshing(&TVelmData::NotifyBeforeScroll)),
                connect(students, &fb::DataSet::afterScroll, this, &TVelmData::NotifyAfterScroll),
                connect(students,
                        &fb::DataSet::afterOpen,
                        this,
                        unlessRefreshing(&TVelmData::NotifyAfterScroll)),
                connect(studentRegister,
                        &TStudentRegister::Refreshed,
                        this,
                        &TVelmData::NotifyAfterScroll),
        };
    }
}

void TVelmData::Detach()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    if (m_register) {
        m_register->OnSelectionChanged = nullptr;
        m_register->SetDataObjectAttached(false);
    }
    m_register = nullptr;
}

TStudentRegister &TVelmData::studentRegister() const
{
    if (!m_register)
        throw LxError(LxTr("Список студентов не открыт."));
    return *m_register;
}

void TVelmData::raise(int dispid)
{
    // A copy of the sink list is taken because handlers may connect or disconnect sinks while the
    // loop runs.
    const QList<IVelmDispatch *> sinks = m_events.Sinks();
    for (IVelmDispatch *sink : sinks) {
        // A handler may disconnect another sink; that one is not called any more.
        if (!m_events.Sinks().contains(sink))
            continue;
        try {
            SafeCall([&] { sink->Invoke(dispid, InvokeKind::Method, {}, nullptr); },
                     PluginFailure(QStringLiteral("IVelmDataEvents")));
        } catch (const LxError &error) {
            // The register goes on moving; a sink's failure is the sink's own business.
            Log(QStringLiteral("IVelmDataEvents: ") + error.message(), elAppException);
        }
    }
}

void TVelmData::NotifyBeforeScroll()
{
    raise(int(IVelmDataEventsDispid::OnBeforeScroll));
}

void TVelmData::NotifyAfterScroll()
{
    if (!m_register)
        return;
    // The id stays 0 when the dataset is closed, is empty or has no current row; in those cases it
    // skips the comparison, so every call on an empty register raises the event.
    qint64 id = 0;
    fb::DataSet *students = m_register->Students();
    if (students && students->isOpen() && !students->isEmpty() && students->currentRow() >= 0) {
        try {
            id = students->fieldValue(QLatin1String(kKeyField)).toLongLong();
        } catch (const LxError &error) {
            // Called from the register's own notifications: nothing may unwind through them.
            Log(error.message(), elAppException);
            return;
        }
        // Same student: nothing is raised and m_studentId is kept. For example, if the last report
        // was 42 and the reopened list lands on 42 again, the sinks hear nothing.
        if (id == m_studentId)
            return;
    }
    m_studentId = id;
    raise(int(IVelmDataEventsDispid::OnAfterScroll));
}

void TVelmData::Refresh(bool fullRefresh)
{
    Log(QStringLiteral("Begin TVelmData.Refresh"), elInfo);
    // Without a register only the begin and end lines are logged; unlike the other members, no
    // error is raised.
    if (m_register) {
        if (fullRefresh)
            m_register->RefreshFull();
        else
            m_register->RefreshCurrentRow();
    }
    Log(QStringLiteral("End TVelmData.Refresh"), elInfo);
}

QVariant TVelmData::GetData(const QString &fieldName)
{
    return studentRegister().Students()->fieldValue(fieldName);
}

bool TVelmData::Locate(const QVariant &id)
{
    return studentRegister().Locate(id);
}

int TVelmData::GetSelCount()
{
    return studentRegister().SelectedCount();
}

QList<int> TVelmData::selectedRows() const
{
    // Read by row number: visiting the rows would move the register and raise the events
    // inside the call.
    return studentRegister().SelectedRows();
}

QString TVelmData::GetSelectedList(const QString &fieldName, const QString &delimiter)
{
    const fb::DataSet &students = *studentRegister().Students();
    // The field check happens only on an open dataset. For example, if rows 3 and 7 are selected
    // and hold "A" and "B", a delimiter of ", " gives "A, B"; with no selection the result is an
    // empty string.
    if (students.isOpen() && students.fieldIndex(fieldName) < 0)
        throw LxError(LxTr("Поле %1 не найдено").arg(fieldName));
    QString list;
    for (int row : selectedRows()) {
        if (!list.isEmpty())
            list += delimiter;
        list += students.value(row, fieldName).toString();
    }
    return list;
}

QString TVelmData::UserName()
{
    // Before the data module exists, DM is null and an empty name is returned.
    return DM ? DM->UserName() : QString();
}

// The password is never handed out through the object model.
QString TVelmData::Password()
{
    return {};
}

QString TVelmData::DBName()
{
    return DM && DM->DB() ? DM->DB()->params().databaseName : QString();
}

bool TVelmData::IsEmpty()
{
    return studentRegister().IsEmpty();
}

bool TVelmData::history(int historyMode) const
{
    // Mode 0 follows the register: history when a register is attached and does not show the last
    // data. Mode 1 forces history, and any other value, for example 2, means current data.
    if (historyMode == 0)
        return m_register && !m_register->LastData();
    return historyMode == 1;
}

QString TVelmData::GetSQL(const QString &fields, int historyMode, int maxRecords)
{
    return FieldsRep().GenerateSQL(
            fields, QLatin1String(kRegisterSet), false, maxRecords, history(historyMode));
}

QString TVelmData::GetAliasForField(const QString &fieldName, int historyMode)
{
    return FieldsRep().GetAliasForField(fieldName, history(historyMode));
}

int TVelmData::FillSelectedList(int transactionHandle)
{
    // One insert runs per selected row, and the count equals the number of rows; with no selection
    // nothing executes and 0 is returned. An exception from execute leaves the rows already
    // inserted in the caller's transaction.
    const fb::DataSet &students = *studentRegister().Students();
    const QList<int> rows = selectedRows();
    // Works inside the caller's transaction and leaves its end to the caller.
    fb::Transaction tran(*DM->DB(), fb::Transaction::AdoptHandle, transactionHandle);
    fb::Query insert(tran, QStringLiteral("insert into SELECTEDIDS(SELID) values(?STUDENTID)"));
    insert.prepare();
    int count = 0;
    for (int row : rows) {
        insert.setParam(QLatin1String(kKeyField), students.value(row, QLatin1String(kKeyField)));
        insert.execute();
        ++count;
    }
    return count;
}

IConnectionPoint *TVelmData::FindConnectionPoint(const QUuid &iid)
{
    // Only the events interface has a connection point; any other iid gets null.
    return iid == IID_IVelmDataEvents ? &m_events : nullptr;
}
