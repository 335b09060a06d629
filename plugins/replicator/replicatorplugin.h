#pragma once

#include <velmplugin/velmplugin.h>

struct TReplEnvironment;

// The plug-in object of the data exchange. Execute runs the job its "Action" names (checking
// the job's right) in the job's wizard and returns whether the wizard closed with OK; any
// other "Action" prepares nothing.
class TReplicatorPlugin : public TVelmPlugin
{
public:
    TReplicatorPlugin();

    // The environment of a job run by the host: its connection, TempDir, options, journal.
    static TReplEnvironment HostEnvironment(IVelmApplication *application, ILxParams *params);

protected:
    QVariant DoExecute(ILxParams *params) override;
    bool DoBeforeApplClose() override { return true; }
};
