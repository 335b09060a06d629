/*
 * LxError keeps the QString message beside the std::string that what() returns; ErrorMessage
 * prefers the QString.
 */
#include "lxerror.h"

LxError::LxError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{}

QString ErrorMessage(const std::exception &error)
{
    if (const auto *lxError = dynamic_cast<const LxError *>(&error))
        return lxError->message();
    return QString::fromLocal8Bit(error.what());
}
