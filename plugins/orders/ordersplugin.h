#pragma once

#include <velmplugin/velmplugin.h>

#include <memory>

class TfmNCOrders;

// The plug-in object of orders. Execute runs "NCOrdersView" (the unconfirmed orders, made on the
// first command and brought to the front afterwards), "COrdersView" (the confirmed orders,
// modal) and "ShowOrderText" (the text of the order "OrderID", modal); any other action
// answers false.
class TOrdersPlugin : public TVelmPlugin
{
public:
    TOrdersPlugin();
    ~TOrdersPlugin() override;

    TfmNCOrders *Window() const { return m_window.get(); }

protected:
    QVariant DoExecute(ILxParams *params) override;
    // Closes a visible window; true when it is no longer visible, and the window is freed.
    bool DoBeforeApplClose() override;

private:
    std::unique_ptr<TfmNCOrders> m_window;
};
