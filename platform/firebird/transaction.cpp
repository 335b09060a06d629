/*
 * Wraps an engine transaction in a shared State that the owning Transaction holds strongly, while
 * a process-wide registry and any adopters hold it weakly under an integer handle. start() builds
 * the parameter block from the options, starts the transaction on the connection and registers the
 * state. finish() commits or rolls back; a non-retaining end removes the handle from the registry
 * and drops the state, so every adopter sees the transaction end at once. The end action is
 * applied by the destructor, the idle timer and endOnClose(). Save points run as SQL statements,
 * with the name checked first.
 */
#include "transaction.h"
#include "status.h"

#include "database.h"
#include "error.h"
#include "query.h"

#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>

#include <firebird/Interface.h>
#include <ibase.h>

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QTimer>

using namespace Firebird;

namespace fb {

// Shared between the owner (shared_ptr) and the registry and adopters (weak_ptr); a null tra means
// the transaction has ended even while the State is still alive.
struct Transaction::State
{
    ITransaction *tra = nullptr;
    Database *db = nullptr;
    int handle = 0;
};

namespace {

// Live transactions by handle, so a bare integer can be turned back into a transaction.
struct Registry
{
    QMutex mutex;
    // Weak pointers keep the registry from holding a transaction alive: once the owner resets
    // m_state, find() returns null even before remove() runs.
    QHash<int, std::weak_ptr<Transaction::State>> states;
    int last = 0;

    // Picks the next unused number after last, wrapping from INT_MAX back to 1, so 0 is never
    // handed out. Example: last = INT_MAX with 1 taken gives 2.
    int add(const std::shared_ptr<Transaction::State> &state)
    {
        QMutexLocker lock(&mutex);
        do
            last = last == INT_MAX ? 1 : last + 1;
        while (states.contains(last));
        states.insert(last, state);
        return last;
    }
    void remove(int handle)
    {
        QMutexLocker lock(&mutex);
        states.remove(handle);
    }
    std::shared_ptr<Transaction::State> find(int handle)
    {
        QMutexLocker lock(&mutex);
        // An unknown handle yields an empty weak_ptr, which lock() turns into null.
        return states.value(handle).lock();
    }
};

Registry &registry()
{
    static Registry r;
    return r;
}

// With default options the block is version3, write, read_committed and rec_version, then nowait.
QByteArray buildTpb(const TransactionOptions &options)
{
    QByteArray tpb;
    tpb += char(isc_tpb_version3);
    tpb += char(options.readOnly ? isc_tpb_read : isc_tpb_write);
    switch (options.isolation) {
    case Isolation::ReadCommitted:
        tpb += char(isc_tpb_read_committed);
        // rec_version lets a read-committed transaction read the last committed version of a row
        // instead of waiting on or failing at another transaction's uncommitted change.
        tpb += char(isc_tpb_rec_version);
        break;
    case Isolation::Snapshot:
        tpb += char(isc_tpb_concurrency);
        break;
    case Isolation::SnapshotTableStability:
        tpb += char(isc_tpb_consistency);
        break;
    }
    tpb += char(options.wait ? isc_tpb_wait : isc_tpb_nowait);
    return tpb;
}

QString staleHandleMessage(int handle)
{
    return LxTr("Транзакция с дескриптором %1 не активна").arg(handle);
}

} // namespace

Transaction::Transaction(Database &db, QObject *parent)
    : Transaction(db, TransactionOptions(), parent)
{}

Transaction::Transaction(Database &db, const TransactionOptions &options, QObject *parent)
    : QObject(parent)
    , m_db(&db)
    , m_options(options)
{
    m_db->registerTransaction(this);
}

// Fails for an unknown handle, an ended transaction, or one on a different Database. Throwing
// before registerTransaction leaves the Database unaware of the failed object.
Transaction::Transaction(Database &db, AdoptTag, int handle, QObject *parent)
    : QObject(parent)
    , m_db(&db)
    , m_adopted(true)
{
    const std::shared_ptr<State> state = registry().find(handle);
    if (!state || !state->tra || state->db != &db)
        throw UsageError(staleHandleMessage(handle));
    m_adoptedState = state;
    m_db->registerTransaction(this);
}

// Only an owner ends its transaction here; an adopter just unregisters, so the owner's work stays
// open.
Transaction::~Transaction()
{
    if (!m_adopted && isActive())
        endByAction();
    m_db->unregisterTransaction(this);
}

// A value of 0 or less deletes the timer. Otherwise one single-shot timer is created once and
// restarted by start() and touch(). The slot checks isActive() because the transaction may already
// have ended without the timer being stopped, as on a lost connection.
void Transaction::setIdleTimeout(int milliseconds)
{
    if (milliseconds <= 0) {
        delete m_idleTimer;
        m_idleTimer = nullptr;
        return;
    }
    if (!m_idleTimer) {
        m_idleTimer = new QTimer(this);
        m_idleTimer->setSingleShot(true);
        connect(m_idleTimer, &QTimer::timeout, this, [this] {
            if (!isActive())
                return;
            endByAction();
            emit timedOut();
        });
    }
    m_idleTimer->setInterval(milliseconds);
    if (isActive())
        m_idleTimer->start();
}

void Transaction::touch()
{
    if (m_idleTimer && isActive())
        m_idleTimer->start();
}

// An adopter answers through its weak pointer, so it turns inactive as soon as the owner ends the
// transaction.
bool Transaction::isActive() const
{
    if (m_adopted) {
        const std::shared_ptr<State> state = m_adoptedState.lock();
        return state && state->tra;
    }
    return m_state && m_state->tra;
}

int Transaction::handle() const
{
    if (m_adopted) {
        const std::shared_ptr<State> state = m_adoptedState.lock();
        return state && state->tra ? state->handle : 0;
    }
    return isActive() ? m_state->handle : 0;
}

ITransaction *Transaction::raw() const
{
    if (m_adopted) {
        const std::shared_ptr<State> state = m_adoptedState.lock();
        if (!state || !state->tra)
            throw UsageError(LxTr("Транзакция, принятая по дескриптору, уже завершена"));
        return state->tra;
    }
    if (!isActive())
        throw UsageError(LxTr("Транзакция не активна"));
    return m_state->tra;
}

// Guards every operation that would start or end the transaction; adopters may only run
// statements.
void Transaction::requireOwner(const char *operation) const
{
    if (m_adopted)
        throw UsageError(LxTr("Транзакцию, принятую по дескриптору, завершает её владелец (%1)")
                                 .arg(QLatin1String(operation)));
}

// The state is created and registered only after the engine started the transaction, so a failed
// start leaves no handle behind.
void Transaction::start()
{
    requireOwner("start");
    if (isActive())
        throw UsageError(LxTr("Транзакция уже активна"));
    IAttachment *att = m_db->checkedAttachment();
    const QByteArray tpb = buildTpb(m_options);
    Status status;
    ITransaction *tra = att->startTransaction(
            &status, unsigned(tpb.size()), reinterpret_cast<const unsigned char *>(tpb.data()));
    if (status.failed())
        m_db->raise(status.raw);
    m_state = std::make_shared<State>();
    m_state->tra = tra;
    m_state->db = m_db;
    m_state->handle = registry().add(m_state);
    // Starts the idle countdown from the moment the transaction begins.
    touch();
    emit started();
}

// For an adopter, raw() serves as the liveness check: it throws if the owner has ended the
// transaction.
void Transaction::ensureStarted()
{
    if (m_adopted) {
        raw();
        return;
    }
    if (!isActive())
        start();
}

namespace {

// The pattern allows a letter followed by up to 62 letters, digits, "_" or "$", 1 to 63 characters
// in all. Because the result is pasted into SQL text, anything else is refused.
QString SavepointName(const QString &name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    if (!identifier.match(name).hasMatch())
        throw UsageError(LxTr("Недопустимое имя точки сохранения: \"%1\"").arg(name));
    // Quoted in upper case: the same point as the plain name, and a reserved word is a name too.
    return QLatin1Char('"') + name.toUpper() + QLatin1Char('"');
}

} // namespace

// The name is checked before ensureStarted(), so a bad name does not start the transaction.
void Transaction::setSavepoint(const QString &name)
{
    const QString checked = SavepointName(name);
    ensureStarted();
    Query::run(*this, QStringLiteral("savepoint ") + checked);
}

void Transaction::releaseSavepoint(const QString &name)
{
    const QString checked = SavepointName(name);
    if (!isActive())
        throw UsageError(LxTr("Транзакция не активна"));
    Query::run(*this, QStringLiteral("release savepoint ") + checked);
}

// The signal carries the name as the caller gave it and is emitted only after the statement has
// run, so data sets reopen on the rolled-back state.
void Transaction::rollbackToSavepoint(const QString &name)
{
    const QString checked = SavepointName(name);
    if (!isActive())
        throw UsageError(LxTr("Транзакция не активна"));
    Query::run(*this, QStringLiteral("rollback to savepoint ") + checked);
    emit rolledBackToSavepoint(name);
}

void Transaction::commit()
{
    finish(true, false);
}

void Transaction::commitRetaining()
{
    finish(true, true);
}

void Transaction::rollback()
{
    finish(false, false);
}

void Transaction::rollbackRetaining()
{
    finish(false, true);
}

// requireOwner() gets only "commit" or "rollback", so the retaining variants report under the same
// words.
void Transaction::finish(bool commit, bool retaining)
{
    requireOwner(commit ? "commit" : "rollback");
    if (!isActive())
        throw UsageError(LxTr("Транзакция не активна"));
    ITransaction *tra = m_state->tra;
    Status status;
    if (commit)
        retaining ? tra->commitRetaining(&status) : tra->commit(&status);
    else
        retaining ? tra->rollbackRetaining(&status) : tra->rollback(&status);
    if (status.failed()) {
        // A failed commit leaves the transaction as it was: still active, so the caller
        // can roll it back. A lost connection ends it for good.
        Error error = Error::fromStatus(status.raw);
        if (error.isConnectionLost()) {
            tra->release();
            m_state->tra = nullptr;
            registry().remove(m_state->handle);
            m_state.reset();
        }
        m_db->raise(status.raw);
    }
    // A successful non-retaining end releases the engine interface itself, so only the pointer is
    // cleared. Removing the handle makes later adoption fail and expires every adopter.
    if (!retaining) {
        m_state->tra = nullptr; // released by the successful commit or rollback
        registry().remove(m_state->handle);
        m_state.reset();
        if (m_idleTimer)
            m_idleTimer->stop();
    } else {
        // Retaining keeps the same tra and handle and only restarts the idle countdown.
        touch();
    }
    commit ? emit committed() : emit rolledBack();
}

// noexcept because it runs from the destructor and the timer slot; every failure is logged instead
// of thrown. A failed end is followed by one rollback attempt. If that fails too, the interface is
// released and the state dropped locally so that no handle stays registered.
void Transaction::endByAction() noexcept
{
    try {
        if (m_endAction == EndAction::Commit)
            commit();
        else
            rollback();
        return;
    } catch (const LxError &e) {
        Log(QStringLiteral("Transaction end: ") + e.message(), elError);
    }
    // The commit failed: roll back what is left so nothing stays open on the server.
    if (!isActive())
        return;
    try {
        rollback();
    } catch (const LxError &e) {
        Log(QStringLiteral("Transaction rollback: ") + e.message(), elError);
        if (m_state && m_state->tra) {
            m_state->tra->release();
            m_state->tra = nullptr;
            registry().remove(m_state->handle);
            m_state.reset();
        }
    }
}

// Adopters are skipped because closing the connection ends the owner's transaction through the
// owner itself.
void Transaction::endOnClose()
{
    if (!m_adopted && isActive())
        endByAction();
}

} // namespace fb
