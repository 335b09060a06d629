/*
 * Implements the scripts' "Utils" object. Log output and statements go to the window the object
 * was given, and a name is declined through a shared library that is loaded and unloaded on each
 * call. Errors in ExecSQL and GetFIOPadeg are written to the application log and, in red (255,
 * OrderLogRed), to the window's log, then rethrown to the script. Invoke maps the
 * IOrderUtilsDispid values to the same three methods for callers that come through IVelmDispatch.
 */
#include "orderutils.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <velmfb/charset.h>
#include <velmordertemplates/rzplainutils.h>
#include <velmtypelib/ilxparams.h>
#include <velmtypelib/ivelmapplication.h>

#include <padeg/padeg.h>

#include <QLibrary>

namespace {

using GetFIOFromStrFn = int (*)(char *, const char *, int, int);

} // namespace

TOrderUtils::TOrderUtils(IVelmApplication *application, TOrderUtilsWindow *window, QObject *parent)
    : QObject(parent)
    , m_application(application)
    , m_window(window)
{}

QString &TOrderUtils::LibraryName()
{
    // A function-local static, so tests can assign another name; it is read anew on each
    // GetFIOPadeg call.
    static QString name = QStringLiteral("padeg");
    return name;
}

void TOrderUtils::MsgOut(const QString &str, int fontSize, int color)
{
    if (m_window)
        m_window->AppendLog(str, fontSize, color);
}

void TOrderUtils::ExecSQL(const QString &sql)
{
    // Without a window there is no confirmation to run in, so the statement is refused; the
    // message quotes at most its first 200 characters.
    if (!m_window)
        throw LxError(LxTr("Utils.ExecSQL выполняется только при утверждении приказа: \"%1\"")
                              .arg(sql.left(200)));
    try {
        m_window->ExecStatement(sql);
    } catch (const std::exception &error) {
        // The window's error names the statement with its values; the log keeps the text too.
        Log(m_window->StatementText(sql) + QStringLiteral("\r\n\r\n") + ErrorMessage(error),
            elAppException);
        MsgOut(ErrorMessage(error), 10, 255);
        // Rethrown so the error still reaches the script's caller after being logged.
        throw;
    }
}

void TOrderUtils::reportError(const QString &message)
{
    Log(message, elAppException);
    MsgOut(message, 10, 255);
}

QString TOrderUtils::GetFIOPadeg(const QString &fio, int sex, int padeg)
{
    try {
        if (m_application) {
            // Only an existing DeclentionFIO option that reads false turns declension off, and
            // then the library is not loaded at all; an absent option means declension is on.
            ILxParams *options = m_application->UserOptions();
            if (options && options->Exists(QStringLiteral("DeclentionFIO"))
                && !options->Value(QStringLiteral("DeclentionFIO")).toBool())
                return fio;
        }
        // Loaded for this call only; the Unload guard unloads the library on every exit, including
        // the throws below.
        QLibrary library(LibraryName());
        if (!library.load())
            throw LxError(library.errorString());
        struct Unload
        {
            QLibrary &library;
            ~Unload() { library.unload(); }
        } unload{library};
        const auto getFio = reinterpret_cast<GetFIOFromStrFn>(library.resolve("GetFIOFromStr"));
        if (!getFio)
            throw LxError(library.errorString());

        // The library takes Windows-1251 bytes as a length-prefixed string: one length byte, then
        // the text, hence the 255-byte limit. Example: a 20-character name is passed as 21 bytes,
        // the first being 20.
        static const fb::Charset windows1251;
        const QByteArray encoded = windows1251.encode(fio);
        if (encoded.size() > 255)
            throw LxError(LxTr("Ф. И. О. длиннее 255 знаков не склоняется: %1").arg(fio.left(60)));
        QByteArray in(1, char(encoded.size()));
        in += encoded;
        // The answer comes back in the same form, out[0] being its length, so 256 bytes hold the
        // longest one; quint8 keeps lengths from 128 to 255 positive.
        char out[256] = {};
        const int written = getFio(out, in.constData(), quint8(sex), padeg);
        if (written == -1)
            throw LxError(PadegError());
        const QString result = windows1251.decode(out + 1, quint8(out[0]));
        // A declined form with another number of words than the input is dropped and the input is
        // returned.
        return TRzPlainUtils::SameWordCount(fio, result) ? result : fio;
    } catch (const std::exception &error) {
        reportError(ErrorMessage(error));
        throw;
    }
}

HRESULT TOrderUtils::Invoke(int dispid, InvokeKind kind, const QVariantList &args, QVariant *result)
{
    // Only method calls are served; property reads and writes answer DISP_E_MEMBERNOTFOUND, as
    // does any unknown dispid.
    if (kind != InvokeKind::Method)
        return DISP_E_MEMBERNOTFOUND;
    switch (IOrderUtilsDispid(dispid)) {
    case IOrderUtilsDispid::MsgOut:
        // A missing argument comes out of args.value as an empty variant, which reads as an empty
        // string or 0.
        MsgOut(args.value(0).toString(), args.value(1).toInt(), args.value(2).toInt());
        return S_OK;
    case IOrderUtilsDispid::ExecSQL:
        ExecSQL(args.value(0).toString());
        return S_OK;
    case IOrderUtilsDispid::GetFIOPadeg: {
        const QString declined = GetFIOPadeg(
                args.value(0).toString(), args.value(1).toInt(), args.value(2).toInt());
        // result may be null when the caller does not take the value.
        if (result)
            *result = declined;
        return S_OK;
    }
    }
    return DISP_E_MEMBERNOTFOUND;
}
