#include "replfixture.h"
#include "replicatorplugin.h"

#include <velmtypelib/ilxparams.h>

#include <lxlib/lxerror.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTimer>

TEST_F(ReplFixture, ThePlugInRunsTheJobItsActionNames)
{
    TReplicatorPlugin plugin;
    plugin.Init(&m_application);
    QString shown;
    const auto run = [&](const QString &action) {
        shown.clear();
        // The wizard is modal: it is looked at and closed as soon as it shows.
        QTimer::singleShot(0, [&] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                shown = dialog->windowTitle();
                dialog->reject();
            }
        });
        const std::unique_ptr<ILxParams> params = CoLxParams::Create();
        if (!action.isNull())
            params->SetValue(QStringLiteral("Action"), action);
        return plugin.Execute(params.get()).toBool();
    };
    // The menu's old single action passed no Action: nothing is prepared.
    EXPECT_FALSE(run(QString()));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_FALSE(run(QStringLiteral("rpSomethingElse")));
    EXPECT_TRUE(shown.isEmpty());
    // A script the installation lacks is named.
    try {
        run(QStringLiteral("rpExportGuides"));
        ADD_FAILURE() << "no script, yet a wizard";
    } catch (const std::exception &e) {
        EXPECT_TRUE(ErrorMessage(e).contains(QStringLiteral("export_guides.pass"))) << e.what();
    }
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMOR_SOURCE_DIR "/installation/options/import.pass"),
                            m_options.filePath(QStringLiteral("import.pass"))));
    EXPECT_FALSE(run(QStringLiteral("RPIMPORT")));
    EXPECT_EQ(shown, QStringLiteral("Импорт"));
}
