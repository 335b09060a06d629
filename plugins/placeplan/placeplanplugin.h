#pragma once

#include <velmplugin/velmplugin.h>

// The plug-in object of the placement plans. Execute shows the plans window modally, whatever
// the parameters, and frees it afterwards; BeforeApplClose always agrees.
class TPlacePlanPlugin : public TVelmPlugin
{
public:
    TPlacePlanPlugin();

protected:
    QVariant DoExecute(ILxParams *params) override;
    bool DoBeforeApplClose() override { return true; }
};
