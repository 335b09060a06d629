#pragma once

#include "replwizard.h"

// The export wizard ("Экспорт"): the script's options and the package file, then the console
// where "Готово" runs the export once; the export's transaction is always rolled back.
class TfmExport : public TfmReplWizard
{
public:
    TfmExport(const TReplJob &job, const TReplEnvironment &environment, QWidget *parent = nullptr);

    // The steps the buttons take, for callers without a user.
    void Next() override;
    void Back() override;
    void Finish() override;

protected:
    bool NextEnabled() const override;
    void Browse() override;
};
