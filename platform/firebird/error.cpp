/*
 * Builds the exceptions thrown for Firebird engine failures. fromStatus walks the status vector
 * once, collecting gds codes, their string arguments and the first OS error. It gets the engine's
 * formatted text and the SQL code, then takes the message from ErrorTexts when it has one, or else
 * from the translated engine text. raise throws ConnectionLost instead when any lost-connection
 * code is present. The translator is one process-wide function, guarded by a mutex.
 */
#include "error.h"

#include "charset.h"
#include "errortexts.h"
#include "sqlmonitor.h"

#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>

#include <firebird/Interface.h>
#include <ibase.h>
#include <iberror.h>

#include <QMutex>

#include <cstring>

namespace fb {

namespace {

// Guards both replacing the translator and calling it.
QMutex translatorMutex;

Error::Translator &translator()
{
    static Error::Translator t = [](const QString &message) { return LxTr(message); };
    return t;
}

QString withStatement(const QString &message, const QString &statement)
{
    if (statement.isEmpty())
        return message;
    // The message is logged and shown: a statement may carry a password (a local database
    // compares it in the statement's text).
    return message + QStringLiteral("\nStatement: ") + SqlMonitor::hideSecrets(statement);
}

// Any of these codes makes isConnectionLost true.
const qint64 lostConnectionCodes[] = {isc_network_error,
                                      isc_net_read_err,
                                      isc_net_write_err,
                                      isc_lost_db_connection,
                                      isc_shutdown,
                                      isc_att_shutdown,
                                      isc_net_connect_err,
                                      isc_conn_lost};

} // namespace

// The text shown carries the statement, while m_engineMessage keeps the message without it.
Error::Error(const QString &message,
             std::vector<qint64> gdsCodes,
             int sqlCode,
             const QString &statement,
             const QString &engineText)
    : LxError(withStatement(message, statement))
    , m_gdsCodes(std::move(gdsCodes))
    , m_sqlCode(sqlCode)
    , m_engineMessage(message)
    , m_engineText(engineText)
    , m_statement(statement)
{}

Error Error::fromStatus(Firebird::IStatus *status, const QString &statement, const Charset *charset)
{
    // Without a charset, the engine's bytes are read in the local 8-bit encoding.
    const auto decode = [charset](const char *text, qsizetype size) {
        return charset ? charset->decode(text, size) : QString::fromLocal8Bit(text, size);
    };
    ErrorTexts::Details details;
    std::vector<ISC_STATUS> vector;
    // Entries come as kind and value pairs; they are copied into a plain vector so isc_sqlcode can
    // read them.
    for (const intptr_t *p = status->getErrors(); *p != isc_arg_end;) {
        const intptr_t kind = *p++;
        const intptr_t value = *p++;
        vector.push_back(kind);
        vector.push_back(value);
        if (kind == isc_arg_gds) {
            details.codes.push_back(value);
            details.arguments.emplace_back();
        } else if (kind == isc_arg_string && !details.arguments.empty()) {
            const char *text = reinterpret_cast<const char *>(value);
            details.arguments.back() << decode(text, qsizetype(std::strlen(text)));
        } else if (kind == isc_arg_cstring) { // a length and a pointer
            const char *text = reinterpret_cast<const char *>(*p);
            vector.push_back(*p++);
            if (!details.arguments.empty())
                details.arguments.back() << decode(text, qsizetype(value));
        } else if (kind == isc_arg_unix && details.osError == 0) {
            details.osError = int(value);
        }
    }
    vector.push_back(isc_arg_end);
    std::vector<qint64> codes = details.codes;
    // With no gds codes, the SQL code is 0.
    const int sqlCode = codes.empty() ? 0 : int(isc_sqlcode(vector.data()));

    char buffer[2048];
    Firebird::IUtil *util = Firebird::fb_get_master_interface()->getUtilInterface();
    util->formatStatus(buffer, sizeof buffer, status);
    const QString text = decode(buffer, qsizetype(std::strlen(buffer))).trimmed();
    const QString userText = ErrorTexts::userText(details);
    // No mapped text means the user sees the translated engine text.
    if (userText.isEmpty())
        return Error(translate(text), std::move(codes), sqlCode, statement, text);
    // The user reads the Russian text; the log keeps what the engine said.
    Log(QStringLiteral("Database engine: %1 (%2)")
                .arg(SqlMonitor::hideSecrets(text).replace(QLatin1Char('\n'), QLatin1Char(' ')))
                .arg(codes.front()),
        elAppException);
    return Error(userText, std::move(codes), sqlCode, statement, text);
}

void Error::raise(Firebird::IStatus *status, const QString &statement, const Charset *charset)
{
    Error error = fromStatus(status, statement, charset);
    // A connection failure is thrown as ConnectionLost, built from the same error.
    if (error.isConnectionLost())
        throw ConnectionLost(error);
    throw error;
}

bool Error::hasGdsCode(qint64 code) const
{
    return std::find(m_gdsCodes.begin(), m_gdsCodes.end(), code) != m_gdsCodes.end();
}

bool Error::isLoginError() const
{
    return hasGdsCode(isc_login);
}

bool Error::isDuplicateKey() const
{
    return hasGdsCode(isc_unique_key_violation) || hasGdsCode(isc_no_dup);
}

bool Error::isConnectionLost() const
{
    for (qint64 code : lostConnectionCodes)
        if (hasGdsCode(code))
            return true;
    return false;
}

void Error::setTranslator(Translator t)
{
    QMutexLocker lock(&translatorMutex);
    // An empty translator restores the default LxTr one instead of leaving a null function.
    translator() = t ? std::move(t) : Translator([](const QString &m) { return LxTr(m); });
}

QString Error::translate(const QString &message)
{
    // The call runs under the lock, so setTranslator cannot replace the function mid-call.
    QMutexLocker lock(&translatorMutex);
    return translator()(message);
}

} // namespace fb
