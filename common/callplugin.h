#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <utility>

class IVelmApplication;

// The entries of a call's parameter set, in order.
using TPluginInputs = QList<std::pair<QString, QVariant>>;

// Calls another plug-in as every caller does: connect the plug-in item named friendlyName if
// it is not connected, execute it with the inputs as its parameter set, and restore the
// item's previous state (disconnect it again when it was not connected), also after a
// failure. Returns what Execute returned. A failure raises LxError with the plug-in's message
// (the host's "Модуль "<name>" не найден" for a plug-in that is not registered; the first
// message, should disconnecting fail too). application: the host's object; by default the one
// this library was given by Init.
QVariant CallPlugin(const QString &friendlyName,
                    const TPluginInputs &inputs,
                    IVelmApplication *application = nullptr);
