/*
 * Manages server users through the Firebird service manager. Each operation attaches with the
 * stored credentials, starts one action built as a tagged byte request, then polls query() until
 * the service reports no more output, so errors surface before the service is detached. users()
 * gathers the pieces of its answer into one buffer and decodes the tagged items into ServerUser
 * records.
 */
#include "securityservice.h"
#include "status.h"

#include "database.h"
#include "error.h"

#include <lxlib/lxnls.h>

#include <firebird/Interface.h>
#include <ibase.h>

#include <QtEndian>

using namespace Firebird;

namespace fb {

namespace {

// A service request: tag, then each argument as tag + 2-byte length + bytes.
class Request
{
public:
    explicit Request(char action) { m_bytes += action; }
    // Empty values are left out entirely. The length counts UTF-8 bytes, written low byte first: a
    // 300-byte value gives 0x2C and then 0x01.
    Request &text(char tag, const QString &value)
    {
        if (value.isEmpty())
            return *this;
        const QByteArray bytes = value.toUtf8();
        m_bytes += tag;
        m_bytes += char(bytes.size() & 0xff);
        m_bytes += char((bytes.size() >> 8) & 0xff);
        m_bytes += bytes;
        return *this;
    }
    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// A successful detach also releases the interface. Only when detach fails is the reference
// released directly.
void release(IService *service)
{
    Status status;
    service->detach(&status);
    if (status.failed())
        service->release();
}

} // namespace

QString ServerUser::fullName() const
{
    QStringList parts;
    // Empty parts are skipped, so first and last name alone give "first last" with a single space.
    for (const QString &p : {firstName, middleName, lastName})
        if (!p.isEmpty())
            parts << p;
    return parts.join(u' ');
}

SecurityService::SecurityService(const QString &server,
                                 const QString &user,
                                 const QString &password)
    : m_server(server)
    , m_user(user)
    , m_password(password)
{}

IService *SecurityService::attach()
{
    Status status;
    IXpbBuilder *spb
            = Database::util()->getXpbBuilder(&status, IXpbBuilder::SPB_ATTACH, nullptr, 0);
    spb->insertString(&status, isc_spb_user_name, m_user.toUtf8().constData());
    spb->insertString(&status, isc_spb_password, m_password.toUtf8().constData());
    // Any user other than SYSDBA, compared without case, attaches in the RDB$ADMIN role.
    if (m_user.compare(QLatin1String("SYSDBA"), Qt::CaseInsensitive) != 0)
        spb->insertString(&status, isc_spb_sql_role_name, "RDB$ADMIN");
    // An empty server means the local service manager. Otherwise the name is "server:service_mgr".
    const QByteArray name = m_server.isEmpty()
                                    ? QByteArray("service_mgr")
                                    : (m_server + QStringLiteral(":service_mgr")).toUtf8();
    IService *service = Database::provider()->attachServiceManager(
            &status, name.constData(), spb->getBufferLength(&status), spb->getBuffer(&status));
    spb->dispose();
    // Errors from building the block and from attaching accumulate in status and are checked once,
    // after the builder has been disposed.
    if (status.failed())
        throw Error::fromStatus(status.raw);
    return service;
}

void SecurityService::runAction(const QByteArray &request)
{
    IService *service = attach();
    Status status;
    service->start(&status,
                   unsigned(request.size()),
                   reinterpret_cast<const unsigned char *>(request.constData()));
    // Waiting for the service's output to end makes its errors reach us here.
    const unsigned char items[] = {isc_info_svc_line};
    unsigned char buffer[1024];
    // Stops on failure, on a reply that is not a line item, or on a zero-length line, which marks
    // the end of the output. The error is built before release, which uses its own status.
    while (!status.failed()) {
        service->query(&status, 0, nullptr, sizeof items, items, sizeof buffer, buffer);
        if (status.failed() || buffer[0] != isc_info_svc_line)
            break;
        // Bytes 1 and 2 of the reply hold the line length, little-endian.
        const unsigned length = qFromLittleEndian<quint16>(buffer + 1);
        if (length == 0)
            break;
    }
    if (status.failed()) {
        Error error = Error::fromStatus(status.raw);
        release(service);
        throw error;
    }
    release(service);
}

void SecurityService::addUser(const QString &name,
                              const QString &password,
                              const QString &firstName,
                              const QString &middleName,
                              const QString &lastName)
{
    runAction(Request(isc_action_svc_add_user)
                      .text(isc_spb_sec_username, name)
                      .text(isc_spb_sec_password, password)
                      .text(isc_spb_sec_firstname, firstName)
                      .text(isc_spb_sec_middlename, middleName)
                      .text(isc_spb_sec_lastname, lastName)
                      .bytes());
}

void SecurityService::modifyUser(const QString &name, const QString &password)
{
    runAction(Request(isc_action_svc_modify_user)
                      .text(isc_spb_sec_username, name)
                      .text(isc_spb_sec_password, password)
                      .bytes());
}

void SecurityService::deleteUser(const QString &name)
{
    runAction(Request(isc_action_svc_delete_user).text(isc_spb_sec_username, name).bytes());
}

QList<ServerUser> SecurityService::users()
{
    IService *service = attach();
    Status status;
    const char action = isc_action_svc_display_user_adm;
    // The display action takes no arguments, so the request is just the action byte.
    service->start(&status, 1, reinterpret_cast<const unsigned char *>(&action));
    // The answer may come in several pieces; each is "get_users, length, items".
    QByteArray data;
    const unsigned char items[] = {isc_info_svc_get_users};
    // The protocol gives the buffer's length in 16 bits.
    std::vector<unsigned char> buffer(32000);
    while (!status.failed()) {
        service->query(
                &status, 0, nullptr, sizeof items, items, unsigned(buffer.size()), buffer.data());
        if (status.failed() || buffer[0] != isc_info_svc_get_users)
            break;
        const unsigned length = qFromLittleEndian<quint16>(buffer.data() + 1);
        if (length == 0)
            break;
        // Only the payload after the three header bytes is kept, so the pieces join into one
        // continuous item stream.
        data.append(reinterpret_cast<const char *>(buffer.data() + 3), length);
    }
    if (status.failed()) {
        Error error = Error::fromStatus(status.raw);
        release(service);
        throw error;
    }
    release(service);

    QList<ServerUser> users;
    const auto *p = reinterpret_cast<const unsigned char *>(data.constData());
    const auto *end = p + data.size();
    auto readText = [&]() {
        const unsigned length = qFromLittleEndian<quint16>(p);
        const QString text = QString::fromUtf8(reinterpret_cast<const char *>(p + 2), length);
        p += 2 + length;
        return text;
    };
    auto readInt = [&]() {
        const int value = int(qFromLittleEndian<quint32>(p));
        p += 4;
        return value;
    };
    // A username item starts a new user, and the items that follow fill in that last user. Text
    // items carry a 2-byte length and numbers are a fixed 4 bytes, both little-endian.
    while (p < end) {
        const unsigned char tag = *p++;
        switch (tag) {
        case isc_spb_sec_username:
            users.append(ServerUser());
            users.last().name = readText();
            break;
        case isc_spb_sec_firstname:
            users.last().firstName = readText();
            break;
        case isc_spb_sec_middlename:
            users.last().middleName = readText();
            break;
        case isc_spb_sec_lastname:
            users.last().lastName = readText();
            break;
        case isc_spb_sec_userid:
            users.last().userId = readInt();
            break;
        case isc_spb_sec_groupid:
            users.last().groupId = readInt();
            break;
        case isc_spb_sec_admin:
            users.last().admin = readInt() != 0;
            break;
        default:
            p = end; // an item we do not know: its length is unknown too
        }
    }
    return users;
}

} // namespace fb
