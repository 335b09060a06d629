/*
 * Turns an Execute call into a run of the matching exchange job. DoExecute looks up the job by its
 * action and checks its right. It then builds the environment from the host's data module and
 * shows the import or export wizard modally.
 */
#include "replicatorplugin.h"

#include "dmrepl.h"
#include "fmexport.h"
#include "fmimport.h"
#include "repljob.h"

#include <lxlib/lxutils.h>
#include <lxlib/registry.h>
#include <velmdm/requireright.h>
#include <velmdm/tdm.h>
#include <velmfb/database.h>
#include <velmlib/velmutils.h>
#include <velmtypelib/ivelmapplication.h>

TReplicatorPlugin::TReplicatorPlugin()
    : TVelmPlugin(QStringLiteral("Replicator"))
{}

TReplEnvironment TReplicatorPlugin::HostEnvironment(IVelmApplication *application,
                                                    ILxParams *params)
{
    TReplEnvironment env;
    env.hostDatabase = DM->DB();
    env.userName = DM->UserName();
    // Without a host application, the data module's TempDir is used.
    env.tempRoot = application ? application->TempDir() : DM->TempDir();
    env.optionsDir = GetRegValue(rgVelmKey(), QStringLiteral("OptionsPath"));
    env.host = application;
    env.params = params;
    env.journalId = DM->JournalID();
    env.confirm = [](const QString &question) { return MsgConfirmation(question); };
    env.hasRight = [](const QString &right) { return DM->HasRight(right); };
    return env;
}

QVariant TReplicatorPlugin::DoExecute(ILxParams *params)
{
    const TReplJob *job = TReplJob::Find(Action(*params));
    // An unknown action returns false before any right is checked or any window is made.
    if (!job)
        return false;
    // Checked before a wizard is built, because the wizard's constructor already compiles the
    // script.
    RequireRight(job->right);
    const TReplEnvironment env = HostEnvironment(Application(), params);
    if (job->import) {
        TfmImport wizard(*job, env);
        return wizard.exec() == QDialog::Accepted;
    }
    TfmExport wizard(*job, env);
    return wizard.exec() == QDialog::Accepted;
}
