/*
 * Handles the plug-in's commands. "View" installs the delivery and import entry points on
 * TStudyPlans, then creates the curricula window once and shows it. "SelectedIDs" hands that
 * window's selected plan ids to the caller's transaction. The destructor and the close hook tear
 * the window down.
 */
#include "studyplanplugin.h"

#include "fmdelivermaster.h"
#include "fmplanimport.h"
#include "fmstudyplans.h"
#include "studyplans.h"

#include <velmdm/requireright.h>
#include <velmtypelib/ilxparams.h>

#include <QApplication>

TStudyPlanPlugin::TStudyPlanPlugin()
    : TVelmPlugin(QStringLiteral("StudyPlan"))
{}

TStudyPlanPlugin::~TStudyPlanPlugin()
{
    // The window is destroyed before the static entry points are cleared, so it never sees them
    // emptied while it still exists.
    m_window.reset();
    TStudyPlans::DeliverEntry = nullptr;
    TStudyPlans::ImportEntry = nullptr;
}

QVariant TStudyPlanPlugin::DoExecute(ILxParams *params)
{
    const QString action = Action(*params);
    if (action.compare(QLatin1String("View"), Qt::CaseInsensitive) == 0) {
        RequireRight(QStringLiteral("actStudyPlanView"));
        if (!m_window) {
            IVelmApplication *application = Application();
            // The entry points are set only here, before the first window is made, so its delivery
            // and import commands start enabled; delivery counts as done only when the master
            // dialog is accepted.
            TStudyPlans::DeliverEntry = [application](TStudyPlans &, qint64 epTitleId) {
                TfmDeliverMaster master(application, QApplication::activeWindow());
                master.Open(epTitleId);
                return master.exec() == QDialog::Accepted;
            };
            TStudyPlans::ImportEntry = [](TStudyPlans &) {
                TfmPlanImport import(QApplication::activeWindow());
                import.exec();
                // Import reports success by whether the dialog stored anything, not by how it was
                // closed.
                return import.Stored();
            };
            m_window = std::make_unique<TfmStudyPlans>(Application());
        }
        m_window->ShowWindow();
        return true;
    }
    if (action.compare(QLatin1String("SelectedIDs"), Qt::CaseInsensitive) == 0) {
        if (!m_window)
            return false;
        TStudyPlans::FillSelectedIDs(params->Value(QStringLiteral("TransactionHandle")).toInt(),
                                     m_window->SelectedPlanIds());
        return true;
    }
    return false;
}

bool TStudyPlanPlugin::DoBeforeApplClose()
{
    if (!m_window || !m_window->isVisible())
        return true;
    m_window->close();
    // close() may be refused when the user keeps unsaved changes; the window then stays visible
    // and the application close is held back.
    return !m_window->isVisible();
}
