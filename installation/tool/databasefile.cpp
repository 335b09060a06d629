/*
 * Creates a Firebird database, or attaches to an existing one, with a parameter block built from
 * the connection parameters and the forced-writes flag. On creation the block also carries the
 * page size and the default character set. Both public methods go through the one attach helper.
 * When creating, that helper can also store a comment in the same attachment before detaching. A
 * scoped Status object collects errors from several calls and turns them into fb::Error at chosen
 * checkpoints.
 */
#include "databasefile.h"

#include <velmfb/error.h>

#include <firebird/Interface.h>
#include <ibase.h>

using namespace Firebird;
using namespace Qt::StringLiterals;

namespace {

// Owns one status object from the master interface for its scope and disposes it on every exit.
// operator& lets &status be passed wherever the API wants a CheckStatusWrapper pointer.
struct Status
{
    IStatus *raw = fb::Database::master()->getStatus();
    CheckStatusWrapper wrapper{raw};
    ~Status() { raw->dispose(); }
    CheckStatusWrapper *operator&() { return &wrapper; }
    void check()
    {
        // Only errors are raised; warnings left in the status pass.
        if (wrapper.getState() & IStatus::STATE_ERRORS)
            fb::Error::raise(raw);
    }
};

// A string literal of SQL: quotes doubled.
QByteArray quoted(const QString &text)
{
    QString literal = text;
    // Doubling each single quote keeps the comment one literal: it's becomes 'it''s'.
    literal.replace(u'\'', u"''"_s);
    return (u'\'' + literal + u'\'').toUtf8();
}

void attach(const fb::ConnectParams &params,
            bool create,
            int pageSize,
            bool forcedWrites,
            const QString &comment = {})
{
    fb::Database::prepareEmbeddedEnvironment();
    Status status;
    IXpbBuilder *dpb = fb::Database::util()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
    status.check();
    auto addString = [&](int tag, const QString &value) {
        // Empty fields are left out of the block, so the engine's defaults apply rather than an
        // empty value.
        if (!value.isEmpty())
            dpb->insertString(&status, tag, value.toUtf8().constData());
    };
    dpb->insertInt(&status, isc_dpb_utf8_filename, 1);
    addString(isc_dpb_user_name, params.userName);
    addString(isc_dpb_password, params.password);
    addString(isc_dpb_lc_ctype, params.charset);
    dpb->insertInt(&status, isc_dpb_sql_dialect, params.dialect);
    dpb->insertInt(&status, isc_dpb_force_write, forcedWrites ? 1 : 0);
    // Page size and database character set are only sent when the file is made; setForcedWrites
    // passes 0 as pageSize, which goes unused here.
    if (create) {
        dpb->insertInt(&status, isc_dpb_page_size, pageSize);
        addString(isc_dpb_set_db_charset, params.charset);
    }
    const QByteArray name = params.databaseName.toUtf8();
    const unsigned length = dpb->getBufferLength(&status);
    const unsigned char *buffer = dpb->getBuffer(&status);
    IProvider *provider = fb::Database::provider();
    IAttachment *attachment
            = create ? provider->createDatabase(&status, name.constData(), length, buffer)
                     : provider->attachDatabase(&status, name.constData(), length, buffer);
    // The builder is disposed before the check, so a failed create or attach does not skip its
    // disposal.
    dpb->dispose();
    status.check();
    if (!comment.isEmpty()) {
        const QByteArray sql = "COMMENT ON DATABASE IS " + quoted(comment);
        ITransaction *transaction = attachment->startTransaction(&status, 0, nullptr);
        // Each step runs only if those before it left no error, so the first error stays in status
        // for the report below.
        if (!(status.wrapper.getState() & IStatus::STATE_ERRORS))
            attachment->execute(&status,
                                transaction,
                                0,
                                sql.constData(),
                                params.dialect,
                                nullptr,
                                nullptr,
                                nullptr,
                                nullptr);
        if (!(status.wrapper.getState() & IStatus::STATE_ERRORS))
            transaction->commit(&status);
        if (status.wrapper.getState() & IStatus::STATE_ERRORS) {
            // The database just made goes again: without its comment it would pass for a
            // complete one. The first error is the one to report.
            Status other;
            // transaction is null if startTransaction itself failed.
            if (transaction)
                transaction->rollback(&other);
            Status dropped;
            // A successful drop ends the attachment as well; only a failed drop needs a plain
            // detach.
            attachment->dropDatabase(&dropped);
            if (dropped.wrapper.getState() & IStatus::STATE_ERRORS)
                attachment->detach(&other);
            status.check();
        }
    }
    attachment->detach(&status);
    // If detach fails, the interface is released instead, and the detach error is then raised.
    if (status.wrapper.getState() & IStatus::STATE_ERRORS)
        attachment->release();
    status.check();
}

} // namespace

void DatabaseFile::create(const fb::ConnectParams &params,
                          int pageSize,
                          bool forcedWrites,
                          const QString &comment)
{
    attach(params, true, pageSize, forcedWrites, comment);
}

void DatabaseFile::setForcedWrites(const fb::ConnectParams &params, bool on)
{
    // create is false, so the 0 page size is unused and no comment is written; only the
    // forced-writes flag changes.
    attach(params, false, 0, on);
}
