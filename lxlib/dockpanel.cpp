/*
 * A dock panel here is not a widget but the bookkeeping for one dock area of the handler's window.
 * Its clients are worked out on each call by asking the handler which registered forms sit in that
 * area, ordered along it. iWidth holds the size across the docking edge to reopen at: Remember
 * updates it from the shown clients, Dock and setVisible apply it when a panel goes from empty to
 * shown, and Refresh keeps a shown panel at least MinSize.
 */
#include "dockpanel.h"

#include "dockableform.h"
#include "dockhandler.h"

#include <QMainWindow>

#include <algorithm>

namespace {

// Any area other than left, right or top is named pnBottom.
QString panelName(Qt::DockWidgetArea area)
{
    switch (area) {
    case Qt::LeftDockWidgetArea:
        return QStringLiteral("pnLeft");
    case Qt::RightDockWidgetArea:
        return QStringLiteral("pnRight");
    case Qt::TopDockWidgetArea:
        return QStringLiteral("pnTop");
    default:
        return QStringLiteral("pnBottom");
    }
}

// Of a tab group only the current tab is laid out in place; the others are moved far to the
// left and up.
TDockableForm *currentTab(const QList<TDockableForm *> &group)
{
    // Since the other tabs sit far left and up, the form with the larger x or y is the current
    // one. An empty group gives null; callers pass at least the form itself.
    TDockableForm *current = group.value(0);
    for (TDockableForm *form : group)
        if (form->x() > current->x() || form->y() > current->y())
            current = form;
    return current;
}

} // namespace

TDockPanel::TDockPanel(TDockHandler &handler, Qt::DockWidgetArea area)
    : QObject(handler.Window())
    , m_handler(handler)
    , m_alive(&handler)
    , m_area(area)
{
    setObjectName(panelName(area));
    handler.RegisterDockPanel(this);
}

TDockPanel::~TDockPanel()
{
    if (m_alive)
        m_handler.UnRegisterDockPanel(this);
}

QMainWindow *TDockPanel::window() const
{
    return m_handler.Window();
}

Qt::Orientation TDockPanel::along() const
{
    return m_area == Qt::LeftDockWidgetArea || m_area == Qt::RightDockWidgetArea ? Qt::Vertical
                                                                                 : Qt::Horizontal;
}

Qt::Orientation TDockPanel::across() const
{
    return along() == Qt::Vertical ? Qt::Horizontal : Qt::Vertical;
}

QList<TDockableForm *> TDockPanel::DockClients() const
{
    QList<TDockableForm *> forms;
    for (int i = 0; i < m_handler.GetDockClientCount(); ++i) {
        TDockableForm *form = m_handler.GetDockClients(i);
        if (m_handler.PanelOf(form) == this)
            forms << form;
    }
    // Along the panel; a tab group sits where its current tab is, its tabs together.
    const auto place = [this](TDockableForm *form) {
        QList<TDockableForm *> group{form};
        for (QDockWidget *other : window()->tabifiedDockWidgets(form))
            if (auto *tab = qobject_cast<TDockableForm *>(other))
                group << tab;
        const TDockableForm *current = currentTab(group);
        return along() == Qt::Vertical ? current->y() : current->x();
    };
    std::stable_sort(forms.begin(), forms.end(), [&](TDockableForm *a, TDockableForm *b) {
        return place(a) < place(b);
    });
    return forms;
}

bool TDockPanel::HasVisibleClient() const
{
    const QList<TDockableForm *> forms = DockClients();
    return std::any_of(
            forms.cbegin(), forms.cend(), [](TDockableForm *f) { return !f->isHidden(); });
}

int TDockPanel::Size() const
{
    // The largest width (left or right panel) or height (top or bottom) among shown clients, 0
    // when none is shown: shown widths 180 and 220 in a left panel give 220.
    int size = 0;
    for (TDockableForm *form : DockClients())
        if (!form->isHidden())
            size = std::max(size, along() == Qt::Vertical ? form->width() : form->height());
    return size;
}

void TDockPanel::SetSize(int size)
{
    // resizeDocks gets the first shown client alone, sized across the edge; with nothing shown
    // nothing changes.
    for (TDockableForm *form : DockClients())
        if (!form->isHidden()) {
            window()->resizeDocks({form}, {size}, across());
            return;
        }
}

void TDockPanel::Remember()
{
    // A panel with nothing shown keeps its last size instead of storing 0.
    if (const int size = Size(); size > 0)
        iWidth = size;
}

void TDockPanel::Dock(TDockableForm *form, TDockableForm *tabWith)
{
    const bool alone = !HasVisibleClient();
    // Tabbed onto tabWith when neither has Tag 1 or 2 and tabWith is in this panel; otherwise
    // added along the area.
    if (tabWith && tabWith->Tag != 1 && tabWith->Tag != 2 && form->Tag != 1 && form->Tag != 2
        && m_handler.PanelOf(tabWith) == this)
        window()->tabifyDockWidget(tabWith, form);
    else
        window()->addDockWidget(m_area, form, along());
    iWidth = std::max(iWidth, MinSize);
    if (alone && !m_handler.Restoring())
        SetSize(iWidth);
    m_handler.Refresh();
}

void TDockPanel::Refresh()
{
    if (!HasVisibleClient())
        return;
    if (const int size = Size(); size > 0 && size < MinSize)
        SetSize(MinSize);
}

TDockArrangement::Panel TDockPanel::GetPanel() const
{
    TDockArrangement::Panel panel;
    panel.name = objectName();
    const QList<TDockableForm *> forms = DockClients();
    for (TDockableForm *form : forms) {
        panel.clients << form->GetWindow();
        panel.layout.docked << form->objectName();
        panel.layout.sizes << (along() == Qt::Vertical ? form->height() : form->width());
        QList<TDockableForm *> group{form};
        for (QDockWidget *other : window()->tabifiedDockWidgets(form))
            if (auto *tab = qobject_cast<TDockableForm *>(other); tab && forms.contains(tab))
                group << tab;
        if (group.size() < 2)
            continue;
        // Sorting by panel order gives the same name list from every member of a group, so the
        // contains check stores each group once; the first group stored sets activeTab.
        std::sort(group.begin(), group.end(), [&](TDockableForm *a, TDockableForm *b) {
            return forms.indexOf(a) < forms.indexOf(b);
        });
        QStringList names;
        for (TDockableForm *tab : group)
            names << tab->objectName();
        if (!panel.layout.tabGroups.contains(names)) {
            panel.layout.tabGroups << names;
            if (panel.layout.activeTab.isEmpty())
                panel.layout.activeTab = currentTab(group)->objectName();
        }
    }
    const int size = Size();
    const bool vertical = along() == Qt::Vertical;
    // Across the edge the panel is Size(), along it the window's extent; with nothing shown both
    // are 0 and iWidth keeps the remembered size.
    panel.width = vertical ? size : window()->width();
    panel.height = vertical ? window()->height() : size;
    if (size == 0)
        panel.width = panel.height = 0;
    panel.iWidth = size > 0 ? size : iWidth;
    return panel;
}

void TDockPanel::SetPanel(const TDockArrangement::Panel &panel)
{
    QList<TDockableForm *> order;
    for (const QString &name : panel.layout.docked)
        if (TDockableForm *form = m_handler.FindClient(name); form && !order.contains(form))
            order << form;
    // Every form is taken out and then added back in stored order, so the area ends in that order
    // whatever it held before.
    for (TDockableForm *form : order) {
        form->setFloating(false);
        window()->removeDockWidget(form);
    }
    for (TDockableForm *form : order)
        window()->addDockWidget(m_area, form, along());
    QSet<TDockableForm *> tabbed;
    for (const QStringList &names : panel.layout.tabGroups) {
        TDockableForm *first = nullptr;
        for (const QString &name : names) {
            TDockableForm *form = m_handler.FindClient(name);
            // Each group is tabbed onto its first form found here; forms with Tag 1 or 2 stay
            // untabbed.
            if (!form || !order.contains(form) || form->Tag == 1 || form->Tag == 2)
                continue;
            if (first)
                window()->tabifyDockWidget(first, form);
            else
                first = form;
            tabbed << form;
        }
    }
    for (const TDockArrangement::Window &client : panel.clients)
        if (TDockableForm *form = m_handler.FindClient(client.name); form && order.contains(form))
            form->setVisible(client.visible);
    for (TDockableForm *form : order)
        if (form->objectName() == panel.layout.activeTab)
            form->raise();
    QList<QDockWidget *> split;
    QList<int> sizes;
    // Stored sizes are used only for untabbed shown forms, looked up by index in docked: docked A,
    // B, C with sizes 100, 200, 300 and B tabbed give A and C at 100 and 300.
    for (int i = 0; i < panel.layout.docked.size(); ++i) {
        TDockableForm *form = m_handler.FindClient(panel.layout.docked.at(i));
        if (form && order.contains(form) && !tabbed.contains(form) && !form->isHidden()) {
            split << form;
            sizes << panel.layout.sizes.value(i);
        }
    }
    if (split.size() > 1)
        window()->resizeDocks(split, sizes, along());
    // The panel reopens at the stored size, at least MinSize.
    iWidth = std::max(panel.iWidth, MinSize);
    if (HasVisibleClient())
        SetSize(iWidth);
}
