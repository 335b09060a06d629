#pragma once

#include "bstudyplans.h"

#include <fmplanlist.h>

class TfrStudyPlan;
class TVariantEntries;

// "Учебные планы кредитной системы": the list of TfmPlanList over TBStudyPlans and the content
// frame TfrStudyPlan. Besides the list's commands: cancelling the confirmation of the
// selected curricula and printing them. A confirmed curriculum, one from another database,
// and every curriculum for a user without "StudyPlanEdit" are read only.
class TfmBStudyPlans : public TfmPlanList
{
    Q_OBJECT

public:
    TfmBStudyPlans(IVelmApplication *application,
                   TVariantEntries *entries,
                   QWidget *parent = nullptr);
    ~TfmBStudyPlans() override;

    TBStudyPlans &Plans() const { return static_cast<TBStudyPlans &>(List()); }
    TfrStudyPlan *Frame() const { return m_frame; }

protected:
    bool planEditable() const override;
    bool canDeliver() const override { return bool(Plans().DeliverEntry); }

private:
    TfrStudyPlan *m_frame = nullptr;
};
