#pragma once

#include <velmplugin/velmplugin.h>

#include <memory>

class TfmStudyPlans;

// The plug-in object of the curricula. Execute runs "View" (the curricula window, made on the
// first command and brought to the front) and "SelectedIDs" (the curricula selected in that
// window into SELECTEDIDS of the caller's transaction, given by "TransactionHandle"); any
// other action, and "SelectedIDs" before the window exists, answers false. Actions are
// compared without case.
class TStudyPlanPlugin : public TVelmPlugin
{
public:
    TStudyPlanPlugin();
    ~TStudyPlanPlugin() override;

    // The window; nullptr before the first "View".
    TfmStudyPlans *Window() const { return m_window.get(); }

protected:
    QVariant DoExecute(ILxParams *params) override;
    // Closes a visible window (which asks about unsaved changes); true when it is closed.
    bool DoBeforeApplClose() override;

private:
    std::unique_ptr<TfmStudyPlans> m_window;
};
