#pragma once

#include "dockarrangement.h"
#include "lxlib_global.h"

#include <QPointer>
#include <QWidget>

class QMainWindow;
class QTabBar;
class TDockableForm;
class TDockHandler;

// A small floating tool window holding dockable windows as tabs. When a tab leaves it and at
// most one shown window is left, the group dissolves: the windows float where they are, the
// last shown one at the host's place, and the host closes.
class LXLIB_EXPORT TPageControlHost : public QWidget
{
    Q_OBJECT
public:
    TPageControlHost(TDockHandler &handler, const QString &name);
    ~TPageControlHost() override;

    // False, and nothing done, for a window already here, of Tag 1 or 2 or that may not float.
    bool Dock(TDockableForm *form);
    // The window floats on its own at its screen rectangle.
    void Undock(TDockableForm *form);
    QList<TDockableForm *> DockedControls() const;
    TDockableForm *ActivePage() const;
    void SetActivePage(TDockableForm *form);
    int TabPos() const;
    void SetTabPos(int tabPos);

    TDockArrangement::Host GetHost() const;
    void SetHost(const TDockArrangement::Host &host);

    bool IsDissolving() const { return m_dissolving; }
    // Floats every window and frees the host, without dissolving it.
    void Release();

protected:
    // Closing a host hides it with its windows; it is freed when it dissolves.
    void closeEvent(QCloseEvent *event) override;

private:
    QTabBar *tabBar() const;
    void tabLeft();
    void dissolve();

    TDockHandler &m_handler;
    QPointer<TDockHandler> m_alive;
    QMainWindow *m_pages = nullptr;
    QList<TDockableForm *> m_forms;
    bool m_dissolving = false;
};
