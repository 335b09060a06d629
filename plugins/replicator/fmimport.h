#pragma once

#include "replwizard.h"

// The import wizard ("Импорт"): the package file, the options the script offers for it (the
// page is skipped when it offers none), then the console where "Готово" takes the package
// in once.
class TfmImport : public TfmReplWizard
{
public:
    TfmImport(const TReplJob &job, const TReplEnvironment &environment, QWidget *parent = nullptr);

    void Next() override;
    void Back() override;
    void Finish() override;

protected:
    bool NextEnabled() const override;
    void Browse() override;
};
