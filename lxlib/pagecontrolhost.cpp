/*
 * Groups dockable windows as tabs in a floating tool window: an inner QMainWindow with no central
 * widget tabifies every docked form in its top area, and its QTabBar serves as the page control.
 * Dock moves a form out of the handler's main window, or out of another host's list, into this
 * one; Undock puts it back into the main window as a floating window. Each Undock calls tabLeft,
 * which schedules dissolve on the event loop once one shown form or none is left. m_dissolving
 * keeps Release and dissolve from rescheduling while they undock every form, and GetHost and
 * SetHost convert the group to and from a TDockArrangement::Host record.
 */
#include "pagecontrolhost.h"

#include "dockableform.h"
#include "dockhandler.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Maps a stored tab position from 0 to 3 to Qt's and is the inverse of TabPos; any other number
// gives North.
QTabWidget::TabPosition tabPosition(int tabPos)
{
    switch (tabPos) {
    case 1:
        return QTabWidget::South;
    case 2:
        return QTabWidget::West;
    case 3:
        return QTabWidget::East;
    default:
        return QTabWidget::North;
    }
}

} // namespace

// The host is a tool window owned by the handler's main window. m_alive watches the handler so the
// destructor can tell whether the handler is still there.
TPageControlHost::TPageControlHost(TDockHandler &handler, const QString &name)
    : QWidget(handler.Window(), Qt::Tool | Qt::WindowStaysOnTopHint)
    , m_handler(handler)
    , m_alive(&handler)
{
    setObjectName(name);
    // The tabs are the dock tabs of an inner window without a central widget.
    m_pages = new QMainWindow(this, Qt::Widget);
    m_pages->setObjectName(QStringLiteral("PageControl"));
    m_pages->setDockOptions(QMainWindow::AllowTabbedDocks | QMainWindow::ForceTabbedDocks);
    m_pages->setTabPosition(Qt::AllDockWidgetAreas, QTabWidget::North);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    resize(200, 200);
    handler.RegisterPageControlHost(this);
}

TPageControlHost::~TPageControlHost()
{
    // After the handler is gone the QPointer is null and the call is skipped.
    if (m_alive)
        m_handler.UnregisterPageControlHost(this);
}

void TPageControlHost::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the host and its forms; the host is only hidden, and then the
    // handler's Refresh runs.
    event->ignore();
    hide();
    m_handler.Refresh();
}

QList<TDockableForm *> TPageControlHost::DockedControls() const
{
    return m_forms;
}

bool TPageControlHost::Dock(TDockableForm *form)
{
    // Refused: a null form, one already here, one with Tag 1 or 2, and one whose features forbid
    // floating.
    if (!form || m_forms.contains(form) || form->Tag == 1 || form->Tag == 2
        || !(form->features() & QDockWidget::DockWidgetFloatable))
        return false;
    // A form in another host is dropped from that host's list directly rather than through its
    // Undock, so that host is not checked for dissolving here.
    if (TPageControlHost *other = m_handler.HostOf(form))
        other->m_forms.removeAll(form);
    m_handler.Window()->removeDockWidget(form);
    form->setFloating(false);
    // Every form goes to the top area, and each one from the second on is tabified with the first,
    // so all of them share one tab bar.
    m_pages->addDockWidget(Qt::TopDockWidgetArea, form);
    if (!m_forms.isEmpty())
        m_pages->tabifyDockWidget(m_forms.first(), form);
    m_forms << form;
    form->show();
    form->raise();
    setWindowTitle(form->windowTitle());
    // A tab dragged out of the host leaves it.
    connect(form, &QDockWidget::topLevelChanged, this, [this, form](bool floating) {
        if (floating && m_forms.contains(form) && !m_dissolving)
            Undock(form);
    });
    return true;
}

void TPageControlHost::Undock(TDockableForm *form)
{
    if (!m_forms.removeOne(form))
        return;
    // Drops the drag-out connection made in Dock, so a later Dock of the same form adds no second
    // connection.
    disconnect(form, &QDockWidget::topLevelChanged, this, nullptr);
    // The screen rectangle and visibility are read before the form moves, so it reappears where it
    // was and as shown as it was.
    const QRect rect(form->mapToGlobal(QPoint(0, 0)), form->size());
    const bool shown = !form->isHidden();
    m_pages->removeDockWidget(form);
    m_handler.Window()->addDockWidget(Qt::LeftDockWidgetArea, form);
    form->setFloating(true);
    form->setGeometry(rect);
    form->setVisible(shown);
    tabLeft();
}

void TPageControlHost::Release()
{
    // Set first so that tabLeft, called by each Undock, schedules nothing. The list is copied
    // because Undock removes entries from m_forms.
    m_dissolving = true;
    for (TDockableForm *form : QList<TDockableForm *>(m_forms))
        Undock(form);
    m_handler.UnregisterPageControlHost(this);
    hide();
    deleteLater();
}

void TPageControlHost::tabLeft()
{
    if (m_dissolving)
        return;
    const int shown = int(std::count_if(
            m_forms.cbegin(), m_forms.cend(), [](TDockableForm *f) { return !f->isHidden(); }));
    // Example: with three tabs, dragging one out leaves two shown, so nothing happens. When one
    // shown form or none is left, the host dissolves.
    if (shown > 1)
        return;
    m_dissolving = true;
    // Deferred so that the Undock or drag that led here finishes first; the flag stops any further
    // tabLeft from scheduling a second dissolve.
    QTimer::singleShot(0, this, [this] { dissolve(); });
}

void TPageControlHost::dissolve()
{
    const QRect place = geometry();
    TDockableForm *last = nullptr;
    for (TDockableForm *form : QList<TDockableForm *>(m_forms)) {
        // last ends as the last shown form in tab order; it takes the host's rectangle, so the
        // remaining window appears where the group was.
        if (!form->isHidden())
            last = form;
        Undock(form);
    }
    if (last)
        last->setGeometry(place);
    m_handler.UnregisterPageControlHost(this);
    hide();
    deleteLater();
    m_handler.Refresh();
}

QTabBar *TPageControlHost::tabBar() const
{
    // Activating the layout makes the inner window create and update its tab bars before they are
    // searched. The first bar that has tabs and is visible within the inner window is taken, or
    // null if there is none.
    m_pages->layout()->activate();
    for (QTabBar *bar : m_pages->findChildren<QTabBar *>())
        if (bar->count() > 0 && bar->isVisibleTo(m_pages))
            return bar;
    return nullptr;
}

TDockableForm *TPageControlHost::ActivePage() const
{
    // Forms are matched to tabs by title, so of two forms with the same title, the first in
    // m_forms is returned.
    if (QTabBar *bar = tabBar())
        for (TDockableForm *form : m_forms)
            if (form->windowTitle() == bar->tabText(bar->currentIndex()))
                return form;
    for (TDockableForm *form : m_forms)
        if (!form->isHidden() && !form->visibleRegion().isEmpty())
            return form;
    // Not laid out yet: the current tab is the one in place, the others are moved away.
    TDockableForm *current = m_forms.value(0);
    // Keeps the form with the larger x or y. Returns null when no form is docked.
    for (TDockableForm *form : m_forms)
        if (form->x() > current->x() || form->y() > current->y())
            current = form;
    return current;
}

void TPageControlHost::SetActivePage(TDockableForm *form)
{
    if (m_forms.contains(form)) {
        // Every tab whose title matches becomes current in turn, so with equal titles the last
        // matching tab wins.
        form->raise();
        if (QTabBar *bar = tabBar())
            for (int i = 0; i < bar->count(); ++i)
                if (bar->tabText(i) == form->windowTitle())
                    bar->setCurrentIndex(i);
        setWindowTitle(form->windowTitle());
    }
}

int TPageControlHost::TabPos() const
{
    // Read from the top area, where every form is docked.
    switch (m_pages->tabPosition(Qt::TopDockWidgetArea)) {
    case QTabWidget::South:
        return 1;
    case QTabWidget::West:
        return 2;
    case QTabWidget::East:
        return 3;
    default:
        return 0;
    }
}

void TPageControlHost::SetTabPos(int tabPos)
{
    m_pages->setTabPosition(Qt::AllDockWidgetAreas, tabPosition(tabPos));
}

TDockArrangement::Host TPageControlHost::GetHost() const
{
    TDockArrangement::Host host;
    host.name = objectName();
    for (TDockableForm *form : m_forms)
        host.clients << form->GetWindow();
    if (TDockableForm *active = ActivePage())
        host.activePage = active->windowTitle();
    host.left = geometry().x();
    host.top = geometry().y();
    host.width = width();
    host.height = height();
    host.tabPos = TabPos();
    host.visible = !isHidden();
    // A host is always recorded as floating, with its clients in tab order.
    host.floating = true;
    return host;
}

void TPageControlHost::SetHost(const TDockArrangement::Host &host)
{
    // Hidden while forms are docked and the geometry is set, and shown afterwards only if the
    // record says so. Clients not found by name, or refused by Dock, are skipped.
    hide();
    for (const TDockArrangement::Window &window : host.clients)
        if (TDockableForm *form = m_handler.FindClient(window.name); form && Dock(form))
            form->setVisible(window.visible);
    SetTabPos(host.tabPos);
    // Each side is at least 50 pixels. A rectangle that meets no screen's available area, such as
    // one saved on a monitor now detached, is moved to the primary screen's top left and keeps its
    // size.
    QRect rect(host.left, host.top, std::max(host.width, 50), std::max(host.height, 50));
    bool seen = false;
    for (QScreen *screen : QGuiApplication::screens())
        seen = seen || screen->availableGeometry().intersects(rect);
    if (!seen && QGuiApplication::primaryScreen())
        rect.moveTopLeft(QGuiApplication::primaryScreen()->availableGeometry().topLeft());
    setGeometry(rect);
    setVisible(host.visible);
    // The active page is found by title, like in ActivePage.
    for (TDockableForm *form : m_forms)
        if (form->windowTitle() == host.activePage)
            SetActivePage(form);
}
