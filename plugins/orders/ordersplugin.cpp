#include "ordersplugin.h"

#include "fmncorders.h"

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
        if (m_window->isMinimized())
            m_window->showNormal();
        else
            m_window->show();
        m_window->raise();
        m_window->activateWindow();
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
    if (m_window->isVisible())
        return false;
    m_window.reset();
    return true;
}
