#pragma once

#include "lxlib_global.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QMainWindow;
class TDockableForm;
class TDockPanel;
class TPageControlHost;

// The registry of a window's docking objects (dock panels, tabbed hosts, dockable windows) and
// the owner of their arrangement as one text. Each main window has its own, found or made by
// For(); it goes with the window.
class LXLIB_EXPORT TDockHandler : public QObject
{
    Q_OBJECT
public:
    static TDockHandler &For(QMainWindow *window);

    QMainWindow *Window() const { return m_window; }

    QString GetAsString() const;
    // The whole text is checked first: an empty, broken or foreign text changes nothing and
    // gives false. Names the window no longer has are skipped; a floating window stored
    // off-screen comes back to a screen.
    virtual bool SetAsString(const QString &text);

    void Refresh();
    void LockRefresh() { ++m_lock; }
    void UnlockRefresh();
    std::function<void()> AfterRefresh;
    bool Restoring() const { return m_restoring; }

    void RegisterDockPanel(TDockPanel *panel);
    void UnRegisterDockPanel(TDockPanel *panel);
    void RegisterPageControlHost(TPageControlHost *host);
    void UnregisterPageControlHost(TPageControlHost *host);
    void RegisterDockClient(TDockableForm *form);
    void UnRegisterDockClient(TDockableForm *form);

    int GetDockPanelCount() const { return int(m_panels.size()); }
    TDockPanel *GetDockPanels(int index) const { return m_panels.value(index); }
    int GetPageControlHostCount() const { return int(m_hosts.size()); }
    TPageControlHost *GetPageControlHosts(int index) const { return m_hosts.value(index); }
    int GetDockClientCount() const { return int(m_clients.size()); }
    TDockableForm *GetDockClients(int index) const { return m_clients.value(index); }

    TDockPanel *FindPanel(const QString &name) const;
    TPageControlHost *FindHost(const QString &name) const;
    TDockableForm *FindClient(const QString &name) const;
    // The panel whose area of the window form is docked in, if any.
    TDockPanel *PanelOf(const TDockableForm *form) const;
    TPageControlHost *HostOf(const TDockableForm *form) const;
    // A name for a new host ("pc1", "pc2", ...).
    QString NewHostName() const;

private:
    explicit TDockHandler(QMainWindow *window);

    QMainWindow *m_window;
    QList<TDockPanel *> m_panels;
    QList<TPageControlHost *> m_hosts;
    QList<TDockableForm *> m_clients;
    int m_lock = 0;
    bool m_restoring = false;
};
