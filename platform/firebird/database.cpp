#include "database.h"
#include "status.h"

#include "error.h"
#include "query.h"
#include "sqlmonitor.h"
#include "transaction.h"

#include <lxlib/lxnls.h>

#include <firebird/Interface.h>
#include <ibase.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstdio>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Firebird;

namespace fb {

namespace {

class VersionCollector : public IVersionCallbackImpl<VersionCollector, CheckStatusWrapper>
{
public:
    QStringList lines;
    void callback(CheckStatusWrapper *, const char *text) override
    {
        lines << QString::fromLatin1(text);
    }
};

bool writableDir(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QFileInfo(info.absolutePath()).isWritable();
    return info.isDir() && access(QFile::encodeName(path).constData(), W_OK | X_OK) == 0;
}

// The installed Firebird's root folder (firebird.conf, firebird.msg, plugins.conf); empty when
// none is found.
QString installedRoot()
{
    QStringList candidates;
#ifdef VELMFB_FIREBIRD_ROOT
    candidates << QStringLiteral(VELMFB_FIREBIRD_ROOT);
#endif
    candidates << QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0")
               << QStringLiteral("/usr/lib/aarch64-linux-gnu/firebird/3.0")
               << QStringLiteral("/usr/lib/firebird/3.0") << QStringLiteral("/opt/firebird");
    for (const QString &dir : candidates)
        if (QFileInfo::exists(dir + QStringLiteral("/firebird.conf"))
            && QFileInfo::exists(dir + QStringLiteral("/firebird.msg")))
            return dir;
    return {};
}

// A folder of our own: created with mode 0700 when missing, owned by us and writable by nobody
// else (it will hold the engine's configuration, which names the libraries the engine loads).
bool privateDir(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (!QDir().mkpath(path))
        return false;
    struct stat info = {};
    if (lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid())
        return false;
    return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 || chmod(name.constData(), 0700) == 0;
}

// A symbolic link at name to target, made again when it points elsewhere.
bool linkTo(const QString &target, const QString &name)
{
    if (QFileInfo(name).symLinkTarget() == target)
        return true;
    QFile::remove(name);
    // Another process may have made the same link in the meantime.
    return QFile::link(target, name) || QFileInfo(name).symLinkTarget() == target;
}

// The engine refuses a character set library reached through a linked folder (it resolves the
// path and no longer finds the name fbintl.conf gives), so the libraries of the intl folder are
// copied, again whenever the installed one changes, and its other files linked.
bool mirrorIntl(const QString &installed, const QString &intl)
{
    if (QFileInfo(intl).isSymLink())
        QFile::remove(intl);
    if (!privateDir(intl))
        return false;
    for (const QFileInfo &entry : QDir(installed).entryInfoList(QDir::Files)) {
        const QString name = intl + QLatin1Char('/') + entry.fileName();
        if (!entry.fileName().endsWith(QLatin1String(".so"))) {
            if (!linkTo(entry.absoluteFilePath(), name))
                return false;
            continue;
        }
        const QFileInfo copy(name);
        if (!copy.isSymLink() && copy.size() == entry.size()
            && copy.lastModified() == entry.lastModified())
            continue;
        // Written beside and renamed, so that a process loading the library never sees half.
        const QString part = name + QStringLiteral(".%1").arg(getpid());
        QFile::remove(part);
        if (!QFile::copy(entry.absoluteFilePath(), part))
            return false;
        QFile written(part);
        written.open(QIODevice::ReadWrite);
        written.setFileTime(entry.lastModified(), QFileDevice::FileModificationTime);
        written.close();
        if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(name).constData())
            != 0) {
            QFile::remove(part);
            return false;
        }
    }
    return true;
}

// Firebird reads firebird.conf and firebird.msg from the root folder that the variable FIREBIRD
// names. The per-user root made here links everything of the installed root but firebird.conf,
// which includes the installed one and sets the server mode SuperClassic: in it the embedded
// engine opens a database file shared (the lock table in FIREBIRD_LOCK keeps the processes in
// step), so a second host, the setup program and the updater of the machine can work on one
// local database at once. In the default mode Super the first process holds the file alone.
// Returns the root; empty when it cannot be made (the engine then keeps its own settings).
QString makeSharedEngineRoot()
{
    const QString installed = installedRoot();
    if (installed.isEmpty())
        return {};
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty() || !writableDir(base))
        base = QDir::tempPath() + QStringLiteral("/velmor-cache-%1").arg(getuid());
    const QString root = base + QStringLiteral("/velmor/firebird-root");
    if (!privateDir(root))
        return {};
    QDir installedDir(installed);
    for (const QFileInfo &entry :
         installedDir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        const QString name = root + QLatin1Char('/') + entry.fileName();
        if (entry.fileName() == QLatin1String("firebird.conf"))
            continue;
        if (entry.fileName() == QLatin1String("intl")) {
            if (!mirrorIntl(entry.absoluteFilePath(), name))
                return {};
        } else if (!linkTo(entry.absoluteFilePath(), name)) {
            return {};
        }
    }
    const QByteArray conf = "# Written by Velmor: the installed settings, and the server mode in "
                            "which several\n# processes of this machine may open one local "
                            "database file at once.\ninclude "
                            + QFile::encodeName(installed) + "/firebird.conf\n"
                            + "ServerMode = SuperClassic\n";
    const QString confName = root + QStringLiteral("/firebird.conf");
    QFile current(confName);
    if (!current.open(QIODevice::ReadOnly) || current.readAll() != conf) {
        current.close();
        QSaveFile file(confName);
        if (!file.open(QIODevice::WriteOnly) || file.write(conf) != conf.size() || !file.commit())
            return {};
    }
    return root;
}

// The programs of this user that hold the file open ("velmor (процесс 1234)"); the processes of
// other users cannot be looked into.
QStringList programsHolding(const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    QStringList programs;
    if (target.isEmpty())
        return programs;
    const QString self = QString::number(getpid());
    QDirIterator processes(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (processes.hasNext()) {
        const QString dir = processes.next();
        const QString pid = processes.fileName();
        bool isNumber = false;
        pid.toInt(&isNumber);
        if (!isNumber || pid == self)
            continue;
        QDirIterator fds(dir + QStringLiteral("/fd"), QDir::Files | QDir::System);
        while (fds.hasNext()) {
            fds.next();
            if (fds.fileInfo().symLinkTarget() != target)
                continue;
            QFile comm(dir + QStringLiteral("/comm"));
            const QString name = comm.open(QIODevice::ReadOnly)
                                         ? QString::fromLocal8Bit(comm.readAll()).trimmed()
                                         : QStringLiteral("?");
            programs << FormatText(LxTr("%s (процесс %s)"), {name, pid});
            break;
        }
    }
    return programs;
}

} // namespace

Database::Database(QObject *parent)
    : QObject(parent)
{}

Database::~Database()
{
    try {
        disconnect();
    } catch (...) {
        // Nothing sensible is left to do with a failing detach while being destroyed.
        releaseAttachment();
    }
}

IMaster *Database::master()
{
    static IMaster *m = [] {
        // The engine reads its settings once, at the first call.
        prepareEmbeddedEnvironment();
        return fb_get_master_interface();
    }();
    return m;
}

IUtil *Database::util()
{
    return master()->getUtilInterface();
}

IProvider *Database::provider()
{
    static IProvider *p = [] {
        prepareEmbeddedEnvironment();
        return master()->getDispatcher();
    }();
    return p;
}

void Database::prepareEmbeddedEnvironment()
{
    // The embedded engine keeps its lock files in /tmp/firebird. When another user (often
    // root, running a server) owns that folder, a per-user folder is used instead, so a plain
    // user can open a local database file without any setup.
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    // An installation that names its own root keeps it.
    if (qEnvironmentVariableIsEmpty("FIREBIRD")) {
        const QString root = makeSharedEngineRoot();
        if (!root.isEmpty())
            qputenv("FIREBIRD", QFile::encodeName(root));
    }
    if (qEnvironmentVariableIsEmpty("FIREBIRD_LOCK")
        && !writableDir(QStringLiteral("/tmp/firebird"))) {
        const QString dir = QDir::tempPath() + QStringLiteral("/velmor-firebird-%1").arg(getuid());
        QDir().mkpath(dir);
        qputenv("FIREBIRD_LOCK", QFile::encodeName(dir));
    }
    if (qEnvironmentVariableIsEmpty("FIREBIRD_TMP") && !writableDir(QStringLiteral("/tmp")))
        qputenv("FIREBIRD_TMP", QFile::encodeName(QDir::tempPath()));
}

bool Database::isEmbedded() const
{
    const QString &name = m_params.databaseName;
    const qsizetype colon = name.indexOf(u':');
    // "C:..." style drive letters do not occur on Linux; any "host:" prefix means a server.
    return colon <= 0 || name.startsWith(u'/') || name.startsWith(QLatin1String("./"));
}

IAttachment *Database::checkedAttachment() const
{
    if (!m_attachment)
        throw UsageError(LxTr("Нет соединения с базой данных"));
    return m_attachment;
}

void Database::connect(const ConnectParams &params)
{
    m_params = params;
    connect();
}

void Database::connect()
{
    attach(false, 0);
}

void Database::create(int pageSize)
{
    attach(true, pageSize);
}

void Database::attach(bool create, int pageSize)
{
    if (m_attachment)
        disconnect();
    m_charset = Charset(m_params.charset);
    SqlMonitor::addPassword(m_params.password, m_charset.encode(m_params.password));
    Status status;
    IXpbBuilder *dpb = util()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
    auto addString = [&](int tag, const QString &value) {
        if (!value.isEmpty())
            dpb->insertString(&status, tag, value.toUtf8().constData());
    };
    dpb->insertInt(&status, isc_dpb_utf8_filename, 1);
    addString(isc_dpb_user_name, m_params.userName);
    addString(isc_dpb_password, m_params.password);
    addString(isc_dpb_sql_role_name, m_params.role);
    addString(isc_dpb_lc_ctype, m_params.charset);
    dpb->insertInt(&status, isc_dpb_sql_dialect, m_params.dialect);
    if (create) {
        dpb->insertInt(&status, isc_dpb_page_size, pageSize);
        addString(isc_dpb_set_db_charset, m_params.charset);
    }
    if (!create && isEmbedded())
        guardAgainstOtherUsers();
    const QByteArray name = m_params.databaseName.toUtf8();
    const unsigned length = dpb->getBufferLength(&status);
    const unsigned char *buffer = dpb->getBuffer(&status);
    IAttachment *att
            = create ? provider()->createDatabase(&status, name.constData(), length, buffer)
                     : provider()->attachDatabase(&status, name.constData(), length, buffer);
    dpb->dispose();
    if (status.failed()) {
        releaseUserGuard();
        const Error error = Error::fromStatus(status.raw);
        if (!error.hasGdsCode(isc_already_opened) || !isEmbedded())
            throw error;
        throw heldElsewhere(error);
    }
    m_attachment = att;
    m_lost = false;
    afterAttach();
}

// The engines of two users may keep their lock tables in different folders (a user who cannot
// write the machine's lock folder gets one of his own); in the shared server mode they would
// then both write the file unaware of each other. Each embedded connection therefore marks the
// file with a read lock at an offset far past its end, one byte per user id (open file
// description locks, which the engine's own flock() locks of the file never meet), and refuses
// the file while a process of another user holds such a mark.
void Database::guardAgainstOtherUsers()
{
    releaseUserGuard();
    constexpr off_t base = off_t(1) << 62;
    const int fd
            = ::open(QFile::encodeName(m_params.databaseName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return; // the engine reports what is wrong with the file
    const off_t own = base + off_t(getuid());
    struct flock mark = {};
    mark.l_type = F_RDLCK;
    mark.l_whence = SEEK_SET;
    mark.l_start = own;
    mark.l_len = 1;
    if (fcntl(fd, F_OFD_SETLK, &mark) != 0) {
        ::close(fd);
        return;
    }
    const auto otherUserMarks = [fd](off_t start, off_t length) {
        struct flock probe = {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = start;
        probe.l_len = length;
        return fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    };
    // A length of 0 would reach to the end of all offsets.
    if ((own > base && otherUserMarks(base, own - base))
        || otherUserMarks(own + 1, off_t(1) << 32)) {
        ::close(fd);
        throw Error(FormatText(LxTr("Файл базы данных \"%s\" уже открыт программой другого "
                                    "пользователя компьютера."),
                               {m_params.databaseName})
                            + QLatin1Char('\n')
                            + LxTr("С локальной базой данных одновременно может работать только "
                                   "один пользователь."),
                    {},
                    0);
    }
    m_userGuard = fd;
}

void Database::releaseUserGuard()
{
    if (m_userGuard >= 0)
        ::close(m_userGuard);
    m_userGuard = -1;
}

Error Database::heldElsewhere(const Error &error) const
{
    const QStringList programs = programsHolding(m_params.databaseName);
    if (programs.isEmpty())
        return error;
    QString message = error.engineMessage();
    const QString line = FormatText(LxTr("Базу данных использует: %s."), {programs.join(u", ")});
    const qsizetype end = message.indexOf(QLatin1Char('\n'));
    message.insert(end < 0 ? message.size() : end, QLatin1Char('\n') + line);
    return Error(message, error.gdsCodes(), error.sqlCode(), {}, error.engineText());
}

void Database::afterAttach()
{
    try {
        measureClock();
        readServerVersion();
    } catch (...) {
        releaseAttachment();
        throw;
    }
    emit connected();
}

void Database::measureClock()
{
    Transaction tr(*this);
    Query q(tr, QStringLiteral("select current_timestamp from rdb$database"));
    const QDateTime before = QDateTime::currentDateTime();
    q.execute();
    q.next();
    const QDateTime after = QDateTime::currentDateTime();
    const QDateTime server = q.value(0).toDateTime();
    const QDateTime local = before.addMSecs(before.msecsTo(after) / 2);
    m_clockOffsetMs = local.msecsTo(server);
    q.close();
    tr.commit();
}

void Database::readServerVersion()
{
    Status status;
    VersionCollector collector;
    util()->getFbVersion(&status, m_attachment, &collector);
    if (status.failed())
        raise(status.raw);
    m_serverVersion = collector.lines.join(u'\n');
}

QString Database::clientVersion()
{
    char buffer[256] = {};
    isc_get_client_version(buffer);
    return QString::fromLatin1(buffer);
}

QDateTime Database::serverNow() const
{
    return QDateTime::currentDateTime().addMSecs(m_clockOffsetMs);
}

void Database::disconnect()
{
    if (!m_attachment)
        return;
    emit aboutToDisconnect();
    releaseChildren();
    Status status;
    std::optional<Error> error;
    if (!m_lost) {
        m_attachment->detach(&status);
        if (!status.failed())
            m_attachment = nullptr; // a successful detach releases the attachment
        else if (!Error::fromStatus(status.raw).isConnectionLost())
            error = Error::fromStatus(status.raw);
    }
    releaseAttachment();
    emit disconnected();
    if (error)
        throw *error;
}

void Database::releaseChildren()
{
    for (Query *q : QList<Query *>(m_queries))
        q->unprepare();
    for (Transaction *t : QList<Transaction *>(m_transactions))
        t->endOnClose();
}

void Database::drop()
{
    checkedAttachment();
    releaseChildren();
    Status status;
    m_attachment->dropDatabase(&status);
    if (status.failed())
        raise(status.raw);
    m_attachment = nullptr; // dropDatabase releases the attachment
    releaseUserGuard();
    emit disconnected();
}

void Database::releaseAttachment()
{
    if (m_attachment)
        m_attachment->release();
    m_attachment = nullptr;
    releaseUserGuard();
}

void Database::raise(IStatus *status, const QString &statement)
{
    Error error = Error::fromStatus(status, statement, &m_charset);
    if (error.isConnectionLost()) {
        if (!m_lost) {
            m_lost = true;
            emit connectionLost(error.message());
        }
        throw ConnectionLost(error);
    }
    throw error;
}

void Database::registerTransaction(Transaction *t)
{
    m_transactions.append(t);
}

void Database::unregisterTransaction(Transaction *t)
{
    m_transactions.removeOne(t);
}

void Database::registerQuery(Query *q)
{
    m_queries.append(q);
}

void Database::unregisterQuery(Query *q)
{
    m_queries.removeOne(q);
}

} // namespace fb
