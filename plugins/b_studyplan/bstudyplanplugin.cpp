/*
 * Carries out the plug-in's actions: it opens or reuses the curricula window, fills a caller's
 * selected-IDs from that window, opens the variant selector for editing, and runs the delivery
 * master as a modal dialog. Every action with a right requires it before doing anything. The
 * variant windows object is shared by the curricula window and the master.
 */
#include "bstudyplanplugin.h"

#include "fmbdelivermaster.h"
#include "fmbstudyplans.h"
#include "studyplanparams.h"
#include "variantwindows.h"

#include <studyplans.h>

#include <velmdm/requireright.h>
#include <velmtypelib/ilxparams.h>

#include <QApplication>

TB_StudyPlanPlugin::TB_StudyPlanPlugin()
    : TVelmPlugin(QStringLiteral("B_StudyPlan"))
    , m_variants(std::make_unique<TVariantWindows>())
{}

TB_StudyPlanPlugin::~TB_StudyPlanPlugin()
{
    // The window is released explicitly, before m_variants, whose raw pointer it was given.
    m_window.reset();
}

QVariant TB_StudyPlanPlugin::DoExecute(ILxParams *params)
{
    const QString action = Action(*params);
    const auto is = [&action](const char *name) {
        return action.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    if (is("View")) {
        RequireRight(QStringLiteral("actB_StudyPlanView"));
        // The window is created on the first "View" and reused afterwards, so later calls only
        // show it again.
        if (!m_window)
            m_window = std::make_unique<TfmBStudyPlans>(Application(), m_variants.get());
        m_window->ShowWindow();
        return true;
    }
    if (is("SelectedIDs")) {
        if (!m_window)
            return false;
        // Writes the window's selected plan ids into the caller's transaction, which is identified
        // by the integer handle passed in.
        TStudyPlans::FillSelectedIDs(params->Value(QStringLiteral("TransactionHandle")).toInt(),
                                     m_window->SelectedPlanIds());
        return true;
    }
    if (is("VariantsEditorView")) {
        RequireRight(QStringLiteral("actVariantsEditorView"));
        TStudyplanParams variantParams;
        variantParams.EditOnly = true;
        m_variants->SelectVariant(variantParams);
        return true;
    }
    if (is("DeliverPlan")) {
        RequireRight(QStringLiteral("actB_DeliverPlan"));
        // A stack-local master started with plan 0, so it opens on the parameters page. exec
        // blocks until the dialog closes.
        TfmBDeliverMaster master(Application(), m_variants.get(), QApplication::activeWindow());
        master.Prepare(0);
        master.exec();
        return true;
    }
    return false;
}

bool TB_StudyPlanPlugin::DoBeforeApplClose()
{
    if (!m_window || !m_window->isVisible())
        return true;
    m_window->close();
    // close may be refused by the window. In that case it is still visible and application close
    // is blocked.
    return !m_window->isVisible();
}
