#pragma once

// A stand-in for another plug-in in tests: Execute logs its parameter set at elInfo as
// "Fake<Name>: Name=Value; Name=Value" and returns true, so a test reads from the log what
// the plug-in under test handed over.

#include <lxlib/lxlog.h>
#include <velmplugin/velmplugin.h>
#include <velmtypelib/ilxparams.h>

#include <QStringList>

class TRecordingPlugin : public TVelmPlugin
{
public:
    explicit TRecordingPlugin(const QString &name)
        : TVelmPlugin(name)
        , m_name(name)
    {}

protected:
    QVariant DoExecute(ILxParams *params) override
    {
        QStringList entries;
        for (int i = 0; i < params->Count(); ++i)
            entries << params->Name(i) + QLatin1Char('=') + params->ValueAt(i).toString();
        Log(QStringLiteral("Fake") + m_name + QStringLiteral(": ")
                    + entries.join(QStringLiteral("; ")),
            elInfo);
        return true;
    }

private:
    QString m_name;
};
