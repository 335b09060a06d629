/*
 * A per-window registry of dock panels, tabbed hosts and dockable forms, which register and
 * unregister themselves; it finds them by object name, maps a form to its panel or host, and saves
 * or restores their whole arrangement. Refresh has each panel check its size, then calls
 * AfterRefresh; LockRefresh and UnlockRefresh drop refreshes during a batch of changes and run one
 * at the end. While SetAsString applies a text, Restoring() is true so forms and panels leave
 * sizing to the stored values.
 */
#include "dockhandler.h"

#include "dockableform.h"
#include "dockarrangement.h"
#include "dockpanel.h"
#include "pagecontrolhost.h"

#include <QMainWindow>

// A child of the window, so it is destroyed with it; the options allow tabbed docks and dragging a
// tab group as one.
TDockHandler::TDockHandler(QMainWindow *window)
    : QObject(window)
    , m_window(window)
{
    setObjectName(QStringLiteral("DockHandler"));
    window->setDockOptions(QMainWindow::AllowTabbedDocks | QMainWindow::AnimatedDocks
                           | QMainWindow::GroupedDragging);
}

// The object name set in the constructor lets a second call on the same window find the first
// handler instead of making another.
TDockHandler &TDockHandler::For(QMainWindow *window)
{
    if (auto *found = window->findChild<TDockHandler *>(QStringLiteral("DockHandler"),
                                                        Qt::FindDirectChildrenOnly))
        return *found;
    return *new TDockHandler(window);
}

void TDockHandler::Refresh()
{
    // Calls while locked are dropped, not queued. Example: two locks and one unlock leave the
    // count at 1 and no refresh; the second unlock reaches 0 and refreshes once.
    if (m_lock > 0)
        return;
    for (TDockPanel *panel : std::as_const(m_panels))
        panel->Refresh();
    if (AfterRefresh)
        AfterRefresh();
}

void TDockHandler::UnlockRefresh()
{
    if (m_lock > 0 && --m_lock == 0)
        Refresh();
}

void TDockHandler::RegisterDockPanel(TDockPanel *panel)
{
    // Registering twice keeps one entry.
    if (!m_panels.contains(panel))
        m_panels << panel;
}

void TDockHandler::UnRegisterDockPanel(TDockPanel *panel)
{
    m_panels.removeAll(panel);
}

void TDockHandler::RegisterPageControlHost(TPageControlHost *host)
{
    if (!m_hosts.contains(host))
        m_hosts << host;
}

void TDockHandler::UnregisterPageControlHost(TPageControlHost *host)
{
    m_hosts.removeAll(host);
}

void TDockHandler::RegisterDockClient(TDockableForm *form)
{
    if (!m_clients.contains(form))
        m_clients << form;
}

void TDockHandler::UnRegisterDockClient(TDockableForm *form)
{
    m_clients.removeAll(form);
}

TDockPanel *TDockHandler::FindPanel(const QString &name) const
{
    for (TDockPanel *panel : m_panels)
        if (panel->objectName() == name)
            return panel;
    return nullptr;
}

TPageControlHost *TDockHandler::FindHost(const QString &name) const
{
    for (TPageControlHost *host : m_hosts)
        if (host->objectName() == name)
            return host;
    return nullptr;
}

TDockableForm *TDockHandler::FindClient(const QString &name) const
{
    for (TDockableForm *form : m_clients)
        if (form->objectName() == name)
            return form;
    return nullptr;
}

TDockPanel *TDockHandler::PanelOf(const TDockableForm *form) const
{
    // A form inside another widget, such as a host, or a floating form is in no panel; otherwise
    // it belongs to the first panel for its dock area.
    if (form->parentWidget() != m_window || form->isFloating())
        return nullptr;
    const Qt::DockWidgetArea area = m_window->dockWidgetArea(const_cast<TDockableForm *>(form));
    for (TDockPanel *panel : m_panels)
        if (panel->Area() == area)
            return panel;
    return nullptr;
}

TPageControlHost *TDockHandler::HostOf(const TDockableForm *form) const
{
    for (TPageControlHost *host : m_hosts)
        if (host->DockedControls().contains(const_cast<TDockableForm *>(form)))
            return host;
    return nullptr;
}

QString TDockHandler::NewHostName() const
{
    // The lowest free number: with pc1 and pc3 in use, this gives pc2.
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("pc%1").arg(n);
        if (!FindHost(name))
            return name;
    }
}

QString TDockHandler::GetAsString() const
{
    TDockArrangement arrangement;
    // Floating forms inside a host are saved with that host, not on their own.
    for (TDockableForm *form : m_clients)
        if (form->isFloating() && !HostOf(form))
            arrangement.floating << form->GetWindow();
    for (TPageControlHost *host : m_hosts)
        if (!host->IsDissolving())
            arrangement.hosts << host->GetHost();
    for (TDockPanel *panel : m_panels)
        arrangement.panels << panel->GetPanel();
    return arrangement.GetAsString();
}

bool TDockHandler::SetAsString(const QString &text)
{
    const auto arrangement = TDockArrangement::Parse(text);
    if (!arrangement)
        return false;
    // Locked and marked as restoring before anything moves; Done undoes both on every way out, and
    // the unlock runs the single refresh.
    LockRefresh();
    m_restoring = true;
    struct Done
    {
        TDockHandler *handler;
        ~Done()
        {
            handler->m_restoring = false;
            handler->UnlockRefresh();
        }
    } done{this};

    // The stored hosts are made anew.
    for (TPageControlHost *host : QList<TPageControlHost *>(m_hosts)) {
        // The loop walks a copy, so m_hosts may change while hosts are released.
        host->Release();
    }
    for (const TDockArrangement::Window &window : arrangement->floating) {
        TDockableForm *form = FindClient(window.name);
        // Unknown names and forms that may not float are skipped.
        if (!form || !(form->features() & QDockWidget::DockWidgetFloatable))
            continue;
        form->setFloating(true);
        form->SetWindow(window);
    }
    for (const TDockArrangement::Host &stored : arrangement->hosts) {
        auto *host = new TPageControlHost(*this, stored.name);
        host->SetHost(stored);
        // A host none of whose stored windows still exist is released again.
        if (host->DockedControls().isEmpty())
            host->Release();
    }
    // Panels come last; a stored panel the window lacks is skipped.
    for (const TDockArrangement::Panel &stored : arrangement->panels)
        if (TDockPanel *panel = FindPanel(stored.name))
            panel->SetPanel(stored);
    return true;
}
