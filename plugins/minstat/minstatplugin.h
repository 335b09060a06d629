#pragma once

#include <velmplugin/velmplugin.h>

// The plug-in object of the statistical returns. Execute shows the packages window modally,
// whatever the parameters, and returns when it is closed; BeforeApplClose always agrees.
class TMinStatPlugin : public TVelmPlugin
{
public:
    TMinStatPlugin();

protected:
    QVariant DoExecute(ILxParams *params) override;
    bool DoBeforeApplClose() override { return true; }
};
