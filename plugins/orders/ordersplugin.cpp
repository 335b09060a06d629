/*
 * Sends host commands by action name, compared without regard to case, to the orders windows. The
 * unconfirmed-orders window is made once, kept in m_window and brought forward on later commands.
 * The confirmed-orders and order-text windows are modal and live only for the call. Before the
 * application closes, the kept window is asked to close, and it is freed once it is hidden.
 */
#include "ordersplugin.h"

#include "fmconfirmedorders.h"
#include "fmncorders.h"
#include "fmordertext.h"

#include <velmdm/requireright.h>
#include <velmtypelib/ilxparams.h>

TOrdersPlugin::TOrdersPlugin()
    : TVelmPlugin(QStringLiteral("Orders"))
{}

TOrdersPlugin::~TOrdersPlugin() = default;

QVariant TOrdersPlugin::DoExecute(ILxParams *params)
{
    const QString action = Action(*params);
    if (action.compare(QLatin1String("NCOrdersView"), Qt::CaseInsensitive) == 0) {
        RequireRight(QStringLiteral("actNCOrdersView"));
        if (!m_window)
            m_window = std::make_unique<TfmNCOrders>(Application());
        // A minimized window is restored rather than just shown; raise and activateWindow then
        // bring an already open window to the front.
        if (m_window->isMinimized())
            m_window->showNormal();
        else
            m_window->show();
        m_window->raise();
        m_window->activateWindow();
        return true;
    }
    if (action.compare(QLatin1String("COrdersView"), Qt::CaseInsensitive) == 0) {
        RequireRight(QStringLiteral("actCOrdersView"));
        TfmConfirmedOrders window(Application());
        window.Open();
        window.exec();
        return true;
    }
    // Other plug-ins show an order a student's card lists; reading it needs no right of its own.
    if (action.compare(QLatin1String("ShowOrderText"), Qt::CaseInsensitive) == 0) {
        // A missing OrderID gives an empty variant, which toLongLong turns into 0.
        const QVariant id = params->Value(QStringLiteral("OrderID"));
        TfmOrderText window(Application(), id.toLongLong());
        window.exec();
        return true;
    }
    return false;
}

bool TOrdersPlugin::DoBeforeApplClose()
{
    if (!m_window)
        return true;
    if (m_window->isVisible())
        m_window->close();
    // A close handler can ignore the close and leave the window visible; then the application
    // close is refused and the window is kept.
    if (m_window->isVisible())
        return false;
    m_window.reset();
    return true;
}
