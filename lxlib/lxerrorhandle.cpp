/*
 * Reports an exception: the class name and message go to the log, and the message, ended with a
 * period, to a critical message box or, where no box can be seen, to stderr.
 */
#include "lxerrorhandle.h"

#include "lxerror.h"
#include "lxlog.h"
#include "lxnls.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

// "Disk full" becomes "Disk full.", while "Done." stays as it is.
QString TLxErrorHandle::MessageText(const QString &message)
{
    return message.endsWith(QLatin1Char('.')) ? message : message + QLatin1Char('.');
}

// An LxError names its own class; any other gets its demangled type name, such as
// std::out_of_range, or the raw name when demangling fails; the unique_ptr frees the demangler's
// malloc'd buffer.
QString TLxErrorHandle::ClassName(const std::exception &error)
{
    if (const auto *lxError = dynamic_cast<const LxError *>(&error))
        return lxError->className();
    int status = 0;
    const std::unique_ptr<char, void (*)(void *)> demangled(
            abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status), std::free);
    return QString::fromLatin1(status == 0 && demangled ? demangled.get() : typeid(error).name());
}

// Also false when the application object has no widgets.
bool TLxErrorHandle::CanShowMessageBoxes()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    // A modal box on a platform nobody sees would wait for ever.
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void TLxErrorHandle::OnError(QObject *sender, const std::exception &error)
{
    OnError(sender, ClassName(error), ErrorMessage(error));
}

void TLxErrorHandle::OnError(QObject *, const QString &className, const QString &message)
{
    Log(className + QStringLiteral(". ") + message, elAppException);
    const QString text = MessageText(message);
    if (!CanShowMessageBoxes()) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return;
    }
    QApplication::beep();
    QMessageBox::critical(QApplication::activeWindow(), LxTr("Ошибка"), text);
}
