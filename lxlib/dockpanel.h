#pragma once

#include "dockarrangement.h"
#include "lxlib_global.h"

#include <QObject>
#include <QPointer>

class QMainWindow;
class TDockableForm;
class TDockHandler;

// One dock area of the handler's window (pnLeft, pnRight, pnTop, pnBottom). Its size across the
// docking edge is 0 while no docked window is shown; the size it had is remembered and taken
// again when a window is shown or docked there alone, never below the minimum.
class LXLIB_EXPORT TDockPanel : public QObject
{
    Q_OBJECT
public:
    static constexpr int MinSize = 50;

    TDockPanel(TDockHandler &handler, Qt::DockWidgetArea area);
    ~TDockPanel() override;

    Qt::DockWidgetArea Area() const { return m_area; }
    // The remembered size ("iWidth").
    int iWidth = 200;

    // The docked windows in their order along the panel, tab groups together.
    QList<TDockableForm *> DockClients() const;
    bool HasVisibleClient() const;
    // Across the docking edge: the width of a left or right panel, the height of a top one.
    int Size() const;
    void SetSize(int size);
    // Keeps the current size unless it is 0.
    void Remember();

    // Docks form at the end of the panel (or as a tab beside tabWith); the panel takes its
    // remembered size when form is its only shown window.
    void Dock(TDockableForm *form, TDockableForm *tabWith = nullptr);
    // Raises a shown panel smaller than the minimum to the minimum.
    void Refresh();

    TDockArrangement::Panel GetPanel() const;
    void SetPanel(const TDockArrangement::Panel &panel);

private:
    QMainWindow *window() const;
    Qt::Orientation along() const;
    Qt::Orientation across() const;

    TDockHandler &m_handler;
    QPointer<TDockHandler> m_alive;
    Qt::DockWidgetArea m_area;
};
