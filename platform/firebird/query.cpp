/*
 * Wraps one Firebird statement through the OO API. Setting the text scans it for named parameters.
 * The statement is prepared lazily against the connection's attachment, bound from QVariant
 * values, and then run either as a cursor (selects) or as a single call whose RETURNING values
 * become the current row. parse() maps each name to its positional indices. prepare() keeps the
 * engine's own input description, which bind() compares with the encoded values to decide whether
 * the input metadata must be rebuilt. One status object, allocated once, is reused by execute()
 * and next().
 */
#include "query.h"
#include "status.h"

#include "database.h"
#include "error.h"
#include "sqlmonitor.h"
#include "sqltext.h"
#include "transaction.h"

#include <lxlib/lxnls.h>

#include <firebird/Interface.h>
#include <ibase.h>

#include <algorithm>
#include <type_traits>

using namespace Firebird;

namespace fb {

namespace {

// Only QString and QByteArray count here. A value of another type bound to a text column is still
// encoded in bind(), through its toString().
bool isTextValue(const QVariant &v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray;
}

// Text handed to a non-text parameter is converted by the engine: such a parameter is sent
// as VARCHAR of at least this many bytes, so the layout rarely has to change between rows.
constexpr unsigned convertedTextLength = 64;

} // namespace

// The member order matters: raw is initialised before wrapper takes it. The destructor disposes
// the raw status, so the wrapper cannot be used after that.
struct Query::FetchStatus
{
    IStatus *raw = Database::master()->getStatus();
    CheckStatusWrapper wrapper{raw};
    ~FetchStatus() { raw->dispose(); }
};

// Registration pairs with unregisterQuery in the destructor. The text is only parsed here; the
// statement is prepared later, by prepare() or execute().
Query::Query(Transaction &transaction, const QString &sql)
    : m_db(&transaction.database())
    , m_transaction(&transaction)
    , m_fetchStatus(std::make_unique<FetchStatus>())
{
    m_db->registerQuery(this);
    setSql(sql);
}

// unprepare closes any cursor and frees the statement before the query removes itself from the
// database's registry.
Query::~Query()
{
    unprepare();
    m_db->unregisterQuery(this);
}

// Only a transaction of the same database is accepted, because the prepared statement belongs to
// that attachment. A cursor opened in the old transaction is closed.
void Query::setTransaction(Transaction &transaction)
{
    if (&transaction.database() != m_db)
        throw UsageError(LxTr("Транзакция относится к другой базе данных"));
    close();
    m_transaction = &transaction;
}

// The old statement is dropped before the text changes. parse then rebuilds the name table and
// resets every parameter to null.
void Query::setSql(const QString &sql)
{
    unprepare();
    m_sql = sql;
    parse();
}

// An unchanged setting returns early, so parameter values survive the call. Any real change
// unprepares and reparses, which clears them.
void Query::setParamCheck(bool on)
{
    if (m_paramCheck == on)
        return;
    unprepare();
    m_paramCheck = on;
    parse();
}

// For example, names [ID, NAME, ID] give slot ID → {0, 2} and slot NAME → {1}, with slots kept in
// first-occurrence order. Positions with an empty name get no slot and can only be set by index.
void Query::parse()
{
    m_paramSlots.clear();
    m_nextSlot = 0;
    // With checking off, or for procedural DDL, the engine gets the text unchanged and no names
    // are known. prepare() then sizes the values by the engine's count.
    if (m_paramCheck && !SqlText::isProceduralDdl(m_sql)) {
        SqlText::Params parsed = SqlText::parseParams(m_sql);
        m_engineSql = parsed.sql;
        m_paramNames = parsed.names;
    } else {
        m_engineSql = m_sql;
        m_paramNames.clear();
    }
    for (int i = 0; i < m_paramNames.size(); ++i) {
        const QString &name = m_paramNames[i];
        if (name.isEmpty())
            continue;
        auto slot = std::find_if(m_paramSlots.begin(), m_paramSlots.end(), [&](const ParamSlot &s) {
            return s.name == name;
        });
        if (slot == m_paramSlots.end())
            slot = m_paramSlots.insert(m_paramSlots.end(), ParamSlot{name, {}});
        slot->indices.push_back(i);
    }
    // assign discards earlier values, so after a reparse every parameter is null.
    m_values.assign(size_t(m_paramNames.size()), QVariant());
}

// Does nothing while a statement exists. The transaction is started first because the engine
// prepares within a transaction handle.
void Query::prepare()
{
    if (m_statement)
        return;
    IAttachment *att = m_db->checkedAttachment();
    m_transaction->ensureStarted();
    SqlMonitor::prepared(m_sql);
    Status status;
    // The engine reads the statement in the connection's character set.
    const QByteArray text = m_db->charset().encode(m_engineSql);
    IStatement *stmt = att->prepare(&status,
                                    m_transaction->raw(),
                                    unsigned(text.size()),
                                    text.constData(),
                                    unsigned(m_db->params().dialect),
                                    IStatement::PREPARE_PREFETCH_METADATA);
    if (status.failed())
        m_db->raise(status.raw, m_sql);
    m_statement = stmt;
    m_type = stmt->getType(&status);
    IMessageMetadata *in = stmt->getInputMetadata(&status);
    IMessageMetadata *out = stmt->getOutputMetadata(&status);
    // Errors from the three calls accumulate in one status and are checked once. On failure, the
    // input metadata obtained so far is released and the statement freed before the error is
    // raised.
    if (status.failed()) {
        if (in)
            in->release();
        unprepare();
        m_db->raise(status.raw, m_sql);
    }
    // m_described keeps the engine's description for good. rebuildInput may later replace m_in,
    // and inputLayoutFits compares against this copy.
    m_in.reset(in, *m_db);
    m_described = m_in.fields();
    m_out.reset(out, *m_db);
    if (m_in.count() != int(m_values.size())) {
        // Parameters the engine found but we did not (or the reverse): keep the engine's
        // count; the unnamed ones are reachable by index.
        m_values.resize(size_t(m_in.count()));
        while (m_paramNames.size() < m_in.count())
            m_paramNames << QString();
    }
    // The per-parameter buffers are sized to the final count, and every parameter counts as null
    // until bind runs.
    m_encoded.assign(m_values.size(), QByteArray());
    m_null.assign(m_values.size(), 1);
    m_fieldIndex.clear();
    // Walks backwards so that, with duplicate column names, the lowest index wins. For columns A,
    // B, A, the name A maps to 0.
    for (int i = m_out.count() - 1; i >= 0; --i)
        m_fieldIndex.insert(m_out.field(i).name.toUpper(), i);
}

// After a successful free(), the engine has already released the interface. The local reference is
// released directly only when the connection is gone or free fails. Parameter values are kept.
void Query::unprepare()
{
    close();
    if (m_statement) {
        Status status;
        if (m_db->attachment() && !m_db->isLost()) {
            m_statement->free(&status);
            if (!status.failed())
                m_statement = nullptr; // freed and released
        }
        if (m_statement)
            m_statement->release();
        m_statement = nullptr;
    }
    m_in.reset(nullptr, *m_db);
    m_out.reset(nullptr, *m_db);
    m_described.clear();
    m_hasRow = false;
}

namespace {

// Whether name is the upper-case parameter name, ignoring case. Names are nearly always
// ASCII, compared here byte by byte; anything else goes through Qt's case folding.
bool sameParamName(QAnyStringView name, const QString &upper)
{
    return name.visit([&](auto view) {
        if constexpr (std::is_same_v<decltype(view), QStringView>) {
            return QStringView(upper).compare(view, Qt::CaseInsensitive) == 0;
        } else {
            // Latin-1 or UTF-8 view. ASCII bytes are upper-cased by hand and compared with the
            // stored name. The first byte of 0x80 or above hands the whole comparison to Qt. For
            // example, "id" matches "ID" after two steps; "idx" fails in the loop at the size
            // check.
            const auto *bytes = reinterpret_cast<const unsigned char *>(view.data());
            const qsizetype size = view.size();
            const QChar *expected = upper.constData();
            for (qsizetype i = 0; i < size; ++i) {
                const unsigned char c = bytes[i];
                if (c >= 0x80)
                    return QAnyStringView::compare(name, upper, Qt::CaseInsensitive) == 0;
                const unsigned wanted = (c >= 'a' && c <= 'z') ? c - 32u : c;
                if (i >= upper.size() || expected[i].unicode() != wanted)
                    return false;
            }
            return size == upper.size();
        }
    });
}

} // namespace

// Searches round-robin from m_nextSlot and moves it just past the hit, so setting parameters in
// slot order finds each on the first comparison. With slots ID, NAME, AGE, a hit on NAME makes the
// next search start at AGE, and a search for ID then wraps around in three steps. With no slots
// the loop never runs and -1 is returned.
int Query::paramSlot(QAnyStringView name) const
{
    const size_t count = m_paramSlots.size();
    for (size_t n = 0; n < count; ++n) {
        const size_t slot = (m_nextSlot + n) % count;
        if (sameParamName(name, m_paramSlots[slot].name)) {
            m_nextSlot = slot + 1 < count ? slot + 1 : 0;
            return int(slot);
        }
    }
    return -1;
}

// Unknown names throw. Each slot was created with at least one index in parse(), so the returned
// list is never empty, and front() and back() are valid on it.
const std::vector<int> &Query::paramIndices(QAnyStringView name) const
{
    const int slot = paramSlot(name);
    if (slot < 0)
        throw UsageError(LxTr("Параметр %1 не найден").arg(name.toString()));
    return m_paramSlots[size_t(slot)].indices;
}

bool Query::hasParam(QAnyStringView name) const
{
    return paramSlot(name) >= 0;
}

void Query::setParam(QAnyStringView name, const QVariant &value)
{
    for (int index : paramIndices(name))
        m_values[size_t(index)] = value;
}

// Copies into every occurrence but the last and moves into the last, so a name that occurs once
// costs no copy.
void Query::setParam(QAnyStringView name, QVariant &&value)
{
    const std::vector<int> &indices = paramIndices(name);
    for (size_t i = 0; i + 1 < indices.size(); ++i)
        m_values[size_t(indices[i])] = value;
    m_values[size_t(indices.back())] = std::move(value);
}

// After prepare, m_values matches the engine's count, so the index setters also reach parameters
// that have no name.
void Query::setParam(int index, const QVariant &value)
{
    if (index < 0 || index >= int(m_values.size()))
        throw UsageError(LxTr("Параметр с номером %1 не найден").arg(index));
    m_values[size_t(index)] = value;
}

void Query::setParam(int index, QVariant &&value)
{
    if (index < 0 || index >= int(m_values.size()))
        throw UsageError(LxTr("Параметр с номером %1 не найден").arg(index));
    m_values[size_t(index)] = std::move(value);
}

// Setting by name writes every occurrence, so the first one is read. A value set by index on a
// later occurrence does not show here.
QVariant Query::param(QAnyStringView name) const
{
    return m_values[size_t(paramIndices(name).front())];
}

void Query::clearParams()
{
    for (QVariant &v : m_values)
        v = QVariant();
}

// Relies on bind() having filled m_null and m_encoded. Null parameters always fit. Text for a text
// column fits while its bytes do not exceed the current length. Text for a non-text, non-blob
// column needs a VARYING slot that is long enough. Any other value needs the type and scale it was
// described with. For example, a 70-byte string for an integer column makes rebuildInput send
// VARYING(70), and a later 10-byte string still fits.
bool Query::inputLayoutFits() const
{
    for (size_t i = 0; i < m_values.size(); ++i) {
        if (m_null[i])
            continue;
        const QVariant &v = m_values[i];
        const FieldInfo &described = m_described[i];
        const FieldInfo &current = m_in.field(int(i));
        if (described.isText()) {
            if (unsigned(m_encoded[i].size()) > current.length)
                return false;
        } else if (isTextValue(v) && !described.isBlob() && described.type != SQL_NULL) {
            if (current.type != SQL_VARYING || unsigned(m_encoded[i].size()) > current.length)
                return false;
        } else if (current.type != described.type || current.scale != described.scale) {
            return false;
        }
    }
    return true;
}

// Starts from the engine's description and overrides only the parameters whose values do not fit
// it. Each type is ORed with 1, Firebird's nullable flag, so every parameter keeps a null
// indicator.
void Query::rebuildInput()
{
    Status status;
    IMetadataBuilder *builder = m_in.metadata()->getBuilder(&status);
    if (status.failed())
        m_db->raise(status.raw, m_sql);
    for (size_t i = 0; i < m_values.size(); ++i) {
        const QVariant &v = m_values[i];
        const FieldInfo &d = m_described[i];
        const unsigned index = unsigned(i);
        const bool null = v.isNull() || !v.isValid();
        const bool textToOther
                = !null && isTextValue(v) && !d.isText() && !d.isBlob() && d.type != SQL_NULL;
        const bool tooLong = !null && d.isText() && unsigned(m_encoded[i].size()) > d.length;
        // Converted text is sent as VARYING of at least convertedTextLength bytes, and so is text
        // longer than its column; the engine then converts or checks it. For example, 10 bytes for
        // a DATE column give VARYING(64), and 100 bytes for a VARCHAR(20) column give
        // VARYING(100). Only the conversion case resets the character set.
        if (textToOther || tooLong) {
            builder->setType(&status, index, SQL_VARYING | 1);
            builder->setSubType(&status, index, 0);
            builder->setScale(&status, index, 0);
            if (textToOther)
                builder->setCharSet(&status, index, 0);
            builder->setLength(
                    &status,
                    index,
                    std::max<unsigned>(convertedTextLength, unsigned(m_encoded[i].size())));
        } else {
            builder->setType(&status, index, d.type | 1);
            builder->setSubType(&status, index, d.subType);
            builder->setScale(&status, index, d.scale);
            builder->setCharSet(&status, index, d.charSet);
            builder->setLength(&status, index, d.length);
        }
    }
    // Errors from every builder call accumulate in status and are checked once, after the builder
    // has been released.
    IMessageMetadata *metadata = builder->getMetadata(&status);
    builder->release();
    if (status.failed())
        m_db->raise(status.raw, m_sql);
    m_in.reset(metadata, *m_db);
}

// Works in two passes. The first pass decides nullness and encodes text once: QByteArray values
// are taken as bytes already, and anything else for a text column is encoded in the connection's
// character set. The second pass writes the input buffer after the layout has been checked and, if
// needed, rebuilt. Blob columns never get pre-encoded text.
void Query::bind()
{
    const Charset &charset = m_db->charset();
    for (size_t i = 0; i < m_values.size(); ++i) {
        const QVariant &v = m_values[i];
        m_null[i] = !v.isValid() || v.isNull();
        const bool needsText = !m_null[i] && (m_described[i].isText() || isTextValue(v))
                               && !m_described[i].isBlob();
        if (!needsText)
            m_encoded[i].clear();
        else if (v.typeId() == QMetaType::QByteArray)
            m_encoded[i] = *static_cast<const QByteArray *>(v.constData());
        else if (v.typeId() == QMetaType::QString)
            m_encoded[i] = charset.encode(*static_cast<const QString *>(v.constData()));
        else
            m_encoded[i] = charset.encode(v.toString());
    }
    if (!inputLayoutFits())
        rebuildInput();
    unsigned char *buffer = m_in.buffer();
    ITransaction *tra = m_transaction->raw();
    for (size_t i = 0; i < m_values.size(); ++i) {
        const FieldInfo &f = m_in.field(int(i));
        // A null parameter only gets its indicator set to -1. Encoded text is written wherever the
        // current field is text, which after rebuildInput includes the VARYING slots of converted
        // values.
        if (m_null[i])
            *reinterpret_cast<short *>(buffer + f.nullOffset) = -1;
        else if (!m_encoded[i].isNull() && f.isText())
            Message::writeText(buffer, f, m_encoded[i]);
        else
            Message::write(buffer, f, m_values[i], charset, *m_db, tra);
    }
}

// The order matters: close any previous cursor, prepare, start and touch the transaction, bind,
// and report to the monitor before running. A select leaves m_hasRow false until next(). Other
// statements pass an output message only when they have output columns, and those values become
// the current row.
void Query::execute()
{
    close();
    prepare();
    m_transaction->ensureStarted();
    m_transaction->touch();
    bind();
    SqlMonitor::executed(m_sql, m_paramNames, m_values);
    CheckStatusWrapper &status = m_fetchStatus->wrapper;
    status.init();
    const auto failed = [&] { return (status.getState() & IStatus::STATE_ERRORS) != 0; };
    ITransaction *tra = m_transaction->raw();
    if (isSelect()) {
        IResultSet *cursor = m_statement->openCursor(
                &status, tra, m_in.metadata(), m_in.buffer(), m_out.metadata(), 0);
        if (failed())
            m_db->raise(m_fetchStatus->raw, m_sql);
        m_cursor = cursor;
        return;
    }
    const bool returning = m_out.count() > 0;
    m_statement->execute(&status,
                         tra,
                         m_in.metadata(),
                         m_in.buffer(),
                         returning ? m_out.metadata() : nullptr,
                         returning ? m_out.buffer() : nullptr);
    if (failed())
        m_db->raise(m_fetchStatus->raw, m_sql);
    m_hasRow = returning;
}

// Any result other than RESULT_OK closes the cursor, so isOpen() turns false and later calls
// return false without reaching the engine.
bool Query::next()
{
    if (!m_cursor)
        return false;
    CheckStatusWrapper &status = m_fetchStatus->wrapper;
    status.init();
    const int result = m_cursor->fetchNext(&status, m_out.buffer());
    if (status.getState() & IStatus::STATE_ERRORS)
        m_db->raise(m_fetchStatus->raw, m_sql);
    m_hasRow = result == IStatus::RESULT_OK;
    if (!m_hasRow)
        close();
    return m_hasRow;
}

// m_hasRow is cleared even when no cursor is open, which also discards a RETURNING row.
void Query::close()
{
    if (m_cursor) {
        Status status;
        if (!m_db->isLost())
            m_cursor->close(&status);
        if (status.failed() || m_db->isLost())
            m_cursor->release();
        m_cursor = nullptr;
    }
    m_hasRow = false;
}

int Query::fieldIndex(const QString &name) const
{
    return m_fieldIndex.value(name.toUpper(), -1);
}

// Only blob columns need the transaction, to open the blob. Other columns are read straight from
// the output buffer.
QVariant Query::value(int index) const
{
    if (!m_hasRow)
        throw UsageError(LxTr("Нет текущей записи"));
    if (index < 0 || index >= m_out.count())
        throw UsageError(LxTr("Поле с номером %1 не найдено").arg(index));
    const FieldInfo &f = m_out.field(index);
    ITransaction *tra = f.isBlob() ? m_transaction->raw() : nullptr;
    return Message::read(m_out.buffer(), f, m_db->charset(), m_db->attachment(), tra);
}

QVariant Query::value(const QString &name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw UsageError(LxTr("Поле %1 не найдено").arg(name));
    return value(index);
}

// Unlike value(), this does not check the index. Without a current row, every field reads as null.
bool Query::isNull(int index) const
{
    return !m_hasRow || Message::isNull(m_out.buffer(), m_out.field(index));
}

qint64 Query::rowsAffected() const
{
    if (!m_statement)
        return 0;
    Status status;
    const ISC_UINT64 count = m_statement->getAffectedRecords(&status);
    if (status.failed())
        m_db->raise(status.raw, m_sql);
    return qint64(count);
}

bool Query::isSelect() const
{
    return m_type == isc_info_sql_stmt_select || m_type == isc_info_sql_stmt_select_for_upd;
}

// Parameters are matched by name from the hash, so an unknown key throws. The statement is freed
// when q goes out of scope.
qint64 Query::run(Transaction &transaction, const QString &sql, const QVariantHash &params)
{
    Query q(transaction, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
    q.execute();
    return q.rowsAffected();
}

// A select needs next() to reach its first row. Any other statement answers from the RETURNING row
// that execute already made current.
QVariant Query::scalar(Transaction &transaction, const QString &sql, const QVariantHash &params)
{
    Query q(transaction, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
    q.execute();
    if (q.isSelect() ? !q.next() : !q.hasRow())
        return QVariant();
    return q.value(0);
}

} // namespace fb
