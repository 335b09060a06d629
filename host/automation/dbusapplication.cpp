/*
 * Implements the /Application object. Each slot wraps its work in Guarded, checks the state it
 * needs (login, main window, loaded user settings) with the Require helpers, and forwards to
 * TVelmApplication. Data attaches the shared TDBusData before handing out its path. Login
 * redirects the data module's error box for its duration, so the message of a refused login goes
 * to the client and not to the host's screen.
 */
#include "dbusapplication.h"

#include "dbusdata.h"
#include "fmstudentlist.h"
#include "velmapplication.h"
#include "velmorbus.h"

#include <lxlib/lxapplication.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <velmdm/tdm.h>
#include <velmtypelib/ilxparams.h>

#include <QDate>

namespace {

// An empty MName or Action stands for the argument left out.
QVariant optional(const QVariant &value)
{
    // Only a string counts as left out: "" becomes an invalid QVariant, while 0 or false pass
    // through unchanged.
    if (value.typeId() == QMetaType::QString && value.toString().isEmpty())
        return QVariant();
    return value;
}

} // namespace

TDBusApplication::TDBusApplication(TVelmApplication &application,
                                   TDBusData &data,
                                   ErrorBox errorBox,
                                   QObject *parent)
    : TDBusFace(application, parent)
    , m_data(data)
    , m_errorBox(std::move(errorBox))
{}

bool TDBusApplication::Visible()
{
    // Visible needs the main window but not a login.
    return Guarded([&] {
        RequireRegister();
        return Application().Visible();
    });
}

void TDBusApplication::SetVisible(bool visible)
{
    Guarded([&] {
        RequireLogin();
        RequireRegister();
        Application().SetVisible(visible);
    });
}

QDBusObjectPath TDBusApplication::Plugins()
{
    return Guarded([&] {
        RequireLogin();
        if (!Application().Plugins())
            throw TDBusFailure(VelmorBus::NoRegister,
                               LxTr("Программа запущена без списка студентов: модули не "
                                    "загружены."));
        return QDBusObjectPath(QLatin1String(VelmorBus::PluginsPath));
    });
}

QDBusObjectPath TDBusApplication::Appl()
{
    return QDBusObjectPath(QLatin1String(VelmorBus::ApplicationPath));
}

void TDBusApplication::Log(const QString &message)
{
    Log(message, elInfo);
}

void TDBusApplication::Log(const QString &message, int level)
{
    Guarded([&] { Application().Log(message, level); });
}

bool TDBusApplication::Login(const QString &user, const QString &password)
{
    return Login(user, password, false);
}

bool TDBusApplication::Login(const QString &user, const QString &password, bool showLoginDialog)
{
    return Guarded([&] {
        // A second Login while already logged in returns false without touching the data module.
        if (Application().LoggedIn())
            return false;
        // The data module's error box would show the reason on the host's screen; the client
        // gets it instead.
        QString failure;
        // The handler logs each message and keeps the last one. It captures the local failure by
        // reference, which is why it is replaced before this scope ends on both the normal and the
        // exception path.
        TDM::SetErrorBox([&failure](const QString &message) {
            ::Log(message, elError);
            failure = message;
        });
        bool loggedIn = false;
        try {
            loggedIn = Application().Login(user, password, showLoginDialog);
        } catch (...) {
            // Restoring before rethrowing keeps the data module from holding a handler that refers
            // to this frame's failure after the frame is gone.
            TDM::SetErrorBox(m_errorBox);
            throw;
        }
        TDM::SetErrorBox(m_errorBox);
        // A login the user cancelled in the dialog returns false without an error. Any other
        // refusal is an error, carrying the captured message or a generic one when the data module
        // gave none.
        if (!loggedIn && !(DM && DM->LoginCancelled()))
            throw TDBusFailure(VelmorBus::Failed,
                               failure.isEmpty() ? LxTr("Вход в программу не выполнен.") : failure);
        return loggedIn;
    });
}

void TDBusApplication::Quit()
{
    Guarded([&] {
        // A user's run ends as closing its window ends it: the plug-ins are asked first, and one
        // that holds unsaved work keeps the run going. The answer goes out before that.
        // A modal dialog open in the run is ended first (LxApplication::CloseModalDialogsThen).
        if (TfmStudentList *window = Application().MainWindow())
            QMetaObject::invokeMethod(
                    window,
                    [window] {
                        LxApplication::CloseModalDialogsThen(window, [window] { window->close(); });
                    },
                    Qt::QueuedConnection);
        else
            Application().Quit();
    });
}

QString TDBusApplication::TempDir()
{
    return Guarded([&] { return Application().TempDir(); });
}

QDBusObjectPath TDBusApplication::Data()
{
    return Guarded([&] {
        RequireLogin();
        RequireRegister();
        // Attaching here connects the data object's events before the client gets the path; on
        // later calls it does nothing.
        m_data.Attach();
        return QDBusObjectPath(QLatin1String(VelmorBus::DataPath));
    });
}

QVariantMap TDBusApplication::UserOptions()
{
    return Guarded([&] {
        RequireLogin();
        RequirePrepared();
        QVariantMap options;
        // A null parameter set gives an empty map. Each value goes through ToBus, so dates arrive
        // as ISO text and nulls as empty strings.
        const ILxParams *params = Application().UserOptions();
        for (int i = 0; params && i < params->Count(); ++i)
            options.insert(params->Name(i), ToBus(params->ValueAt(i)));
        return options;
    });
}

void TDBusApplication::Journal(const QString &msg)
{
    Journal(msg, QDBusVariant(QString()), QDBusVariant(QString()), 0, 0);
}

void TDBusApplication::Journal(const QString &msg,
                               const QDBusVariant &mname,
                               const QDBusVariant &action,
                               int transactionHandle,
                               int parentId)
{
    Guarded([&] {
        RequireLogin();
        // Any handle other than 0 is refused, so the application call below always gets 0.
        if (transactionHandle != 0)
            throw TDBusFailure(VelmorBus::InvalidArgs,
                               LxTr("Транзакция другой программы недоступна: "
                                    "TransactionHandle должен быть 0."));
        // FromBus refuses containers, then optional turns an empty string into a missing argument.
        // Journal(msg) relies on this by passing empty strings for both.
        Application().Journal(
                msg, optional(FromBus(mname)), optional(FromBus(action)), 0, parentId);
    });
}

QString TDBusApplication::CurrentDate()
{
    return Guarded([&] {
        RequireLogin();
        RequireRegister();
        // The date goes out as yyyy-MM-dd, the same form SetCurrentDate parses.
        return Application().CurrentDate().toString(Qt::ISODate);
    });
}

void TDBusApplication::SetCurrentDate(const QString &date)
{
    Guarded([&] {
        RequireLogin();
        RequireRegister();
        // Anything that is not a valid yyyy-MM-dd date is refused before the application sees it.
        // That includes an empty string or a day such as the 31st of February, since each yields
        // an invalid QDate.
        const QDate value = QDate::fromString(date, Qt::ISODate);
        if (!value.isValid())
            throw TDBusFailure(VelmorBus::InvalidArgs,
                               LxTr("Неверная дата \"%1\": ожидается ГГГГ-ММ-ДД.").arg(date));
        Application().SetCurrentDate(value);
    });
}

void TDBusApplication::SaveUserOptions()
{
    Guarded([&] {
        RequireLogin();
        // Without the loaded set an empty one would overwrite the user's stored options.
        RequirePrepared();
        Application().SaveUserOptions();
    });
}

void TDBusApplication::SaveUserColorSettings()
{
    Guarded([&] {
        RequireLogin();
        RequirePrepared();
        Application().SaveUserColorSettings();
    });
}

void TDBusApplication::ScreenRefresh()
{
    Guarded([&] {
        // ScreenRefresh needs the main window but not a login.
        RequireRegister();
        Application().ScreenRefresh();
    });
}
