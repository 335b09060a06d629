#pragma once

#include <velmplugin/velmplugin.h>

// The plug-in object of the ranking protocols. Execute by "Action" (without regard to case):
// "ProtocolsView" shows the list modally (making "PROTOCOLID" current when given),
// "ProtocolCreate" runs the master with the whole parameter set and answers whether it made a
// protocol; anything else answers false. BeforeApplClose always agrees.
class TProtocolsPlugin : public TVelmPlugin
{
public:
    TProtocolsPlugin();

protected:
    QVariant DoExecute(ILxParams *params) override;
    bool DoBeforeApplClose() override { return true; }
};
