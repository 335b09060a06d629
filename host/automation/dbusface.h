#pragma once

#include <lxlib/lxerror.h>

#include <QDBusContext>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariant>

#include <exception>
#include <type_traits>

class TVelmApplication;

// A failure that reaches the client under an error name of its own (VelmorBus).
class TDBusFailure : public LxError
{
public:
    TDBusFailure(const char *name, const QString &message)
        : LxError(message)
        , m_name(QLatin1String(name))
    {}
    const QString &Name() const { return m_name; }

private:
    QString m_name;
};

// What the objects of the object model on the bus share: each member runs through Guarded, so
// a failure of the host goes back to the caller as a D-Bus error with the host's message and
// never unwinds into the bus's dispatch.
class TDBusFace : public QObject, protected QDBusContext
{
    Q_OBJECT

public:
    explicit TDBusFace(TVelmApplication &application, QObject *parent = nullptr);

    // A value of the register or of a parameter set as the bus carries it: dates as
    // yyyy-MM-dd (with the time as yyyy-MM-ddThh:mm:ss), a null value as an empty string.
    static QVariant ToBus(const QVariant &value);
    // A value the bus delivered inside a variant, as the host's members take it.
    static QVariant FromBus(const QDBusVariant &value);

protected:
    TVelmApplication &Application() const { return m_application; }

    // NotLoggedIn before a login.
    void RequireLogin() const;
    // NoRegister while the main window does not exist (the automation run has none).
    void RequireRegister() const;
    // NoRegister while the user's settings are not loaded (they are loaded with the register).
    void RequirePrepared() const;

    template<class Call>
    auto Guarded(Call call) -> decltype(call())
    {
        using Result = decltype(call());
        try {
            return call();
        } catch (const TDBusFailure &failure) {
            reply(failure.Name(), failure.message());
        } catch (const std::exception &error) {
            reply(QString(), ErrorMessage(error));
        } catch (...) {
            // Nothing may unwind into the bus's dispatch.
            reply(QString(), UnknownFailure());
        }
        if constexpr (!std::is_void_v<Result>)
            return Result{};
    }

private:
    static QString UnknownFailure();
    void reply(const QString &name, const QString &text);

    TVelmApplication &m_application;
};
