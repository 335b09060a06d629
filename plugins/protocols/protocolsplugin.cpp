/*
 * Entry point of the protocols plug-in. DoExecute first copies every parameter into a hash and
 * then dispatches on Action, ignoring case. ProtocolsView checks its right, reads an optional
 * PROTOCOLID, makes that protocol current and shows the list window modally. ProtocolCreate builds
 * the master's arguments from the whole hash and checks a right that depends on whether a parent
 * protocol is given. It then requires a database connection, runs the master dialog and answers
 * whether it succeeded.
 */
#include "protocolsplugin.h"

#include "fmprotocolmaster.h"
#include "fmprotocols.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmdm/requireright.h>
#include <velmdm/tdm.h>
#include <velmtypelib/ilxparams.h>

#include <QVariantHash>

TProtocolsPlugin::TProtocolsPlugin()
    : TVelmPlugin(QStringLiteral("Protocols"))
{}

QVariant TProtocolsPlugin::DoExecute(ILxParams *params)
{
    const QString action = Action(*params);
    QVariantHash entries;
    for (int i = 0; i < params->Count(); ++i)
        entries.insert(params->Name(i), params->ValueAt(i));

    if (action.compare(QLatin1String("ProtocolsView"), Qt::CaseInsensitive) == 0) {
        RequireRight(QStringLiteral("actProtocolsView"));
        QVariant protocolId;
        // The name is matched in any case and empty values are skipped. A value such as "12a"
        // throws. If several spellings of the name are present, whichever the hash iterates last
        // wins.
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (it.key().compare(QLatin1String("PROTOCOLID"), Qt::CaseInsensitive) == 0
                && !it.value().toString().isEmpty()) {
                bool ok = false;
                protocolId = it.value().toString().trimmed().toLongLong(&ok);
                if (!ok)
                    throw LxError(
                            LxTr("Параметр \"%1\" должен быть целым числом: \"%2\"")
                                    .arg(QStringLiteral("PROTOCOLID"), it.value().toString()));
            }
        TfmProtocols window(Application());
        // A given key that cannot be located throws before the window is shown.
        if (!protocolId.isNull() && !window.Locate(protocolId))
            throw LxError(LxTr("Протокол %1 не найден").arg(protocolId.toString()));
        window.exec();
        return true;
    }
    if (action.compare(QLatin1String("ProtocolCreate"), Qt::CaseInsensitive) == 0) {
        const TProtocolMasterArgs args = TProtocolMasterArgs::FromParams(entries);
        // A dependent protocol is the list's command, a new one the grade book's.
        RequireRight(args.ParentProtocolID.isNull() ? QStringLiteral("actMarkBookProtocolCreate")
                                                    : QStringLiteral("actProtocolsCreateRelative"));
        // This is checked only after the right has been granted.
        if (!DM || !DM->DB())
            throw LxError(LxTr("Нет соединения с базой данных"));
        TfmProtocolMaster master(*DM->DB(), Application(), args);
        master.exec();
        return master.Succeeded();
    }
    return false;
}
