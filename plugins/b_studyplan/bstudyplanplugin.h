#pragma once

#include <velmplugin/velmplugin.h>

#include <memory>

class TfmBStudyPlans;
class TVariantWindows;

// The plug-in object of the credit curricula. Execute runs "View" (the curricula window, made
// on the first command and brought to the front), "SelectedIDs" (the curricula selected in
// that window into SELECTEDIDS of the caller's transaction, "TransactionHandle"),
// "VariantsEditorView" (the variant selector maintaining variants) and "DeliverPlan" (the
// delivery master without a curriculum); any other action, and "SelectedIDs" before the window
// exists, answers false. Actions are compared without case.
class TB_StudyPlanPlugin : public TVelmPlugin
{
public:
    TB_StudyPlanPlugin();
    ~TB_StudyPlanPlugin() override;

    TfmBStudyPlans *Window() const { return m_window.get(); }

protected:
    QVariant DoExecute(ILxParams *params) override;
    // Closes a visible window (which asks about unsaved changes); true when it is closed.
    bool DoBeforeApplClose() override;

private:
    std::unique_ptr<TVariantWindows> m_variants;
    std::unique_ptr<TfmBStudyPlans> m_window;
};
