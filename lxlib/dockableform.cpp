/*
 * A dock widget with its own caption strip that keeps its dock panel, tabbed host and handler in
 * step with its visibility. Panel() and Host() are asked of the handler on each call and give null
 * once the handler, watched through m_alive, is gone. The overridden setVisible is the path taken
 * by the close button, SetVisible and SetWindow: it records the panel size before hiding, reopens
 * a collapsed panel at its remembered size, hides a host whose tabs are all hidden, then refreshes
 * the handler.
 */
#include "dockableform.h"

#include "dockhandler.h"
#include "dockpanel.h"
#include "pagecontrolhost.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

TDockableForm::TDockableForm(TDockHandler &handler, const QString &name, const QString &caption)
    : QDockWidget(caption, handler.Window())
    , m_handler(handler)
    , m_alive(&handler)
{
    setObjectName(name);
    // The caption strip: the title and a close button on the button face.
    auto *strip = new QWidget(this);
    strip->setAutoFillBackground(true);
    strip->setBackgroundRole(QPalette::Button);
    auto *layout = new QHBoxLayout(strip);
    layout->setContentsMargins(4, 1, 1, 1);
    m_caption = new QLabel(caption, strip);
    layout->addWidget(m_caption, 1);
    auto *close = new QToolButton(strip);
    close->setObjectName(QStringLiteral("btClose"));
    close->setAutoRaise(true);
    close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    close->setIconSize(QSize(10, 10));
    layout->addWidget(close);
    // Closing goes through SetVisible(false), so the overridden setVisible runs and the panel size
    // is remembered before the window goes.
    connect(close, &QToolButton::clicked, this, [this] { SetVisible(false); });
    setTitleBarWidget(strip);
    connect(this, &QDockWidget::windowTitleChanged, this, [this] { RefreshCaption(); });
    // With the handler as context object the connection ends if the handler is destroyed first;
    // floating or docking the window reruns the panels' size checks.
    connect(this, &QDockWidget::topLevelChanged, &handler, [this] { m_handler.Refresh(); });
    handler.RegisterDockClient(this);
}

TDockableForm::~TDockableForm()
{
    // If the handler was freed first, m_handler refers to a destroyed object and must not be
    // touched.
    if (m_alive)
        m_handler.UnRegisterDockClient(this);
}

TDockPanel *TDockableForm::Panel() const
{
    return !m_alive ? nullptr : m_handler.PanelOf(this);
}

TPageControlHost *TDockableForm::Host() const
{
    return !m_alive ? nullptr : m_handler.HostOf(this);
}

void TDockableForm::RefreshCaption()
{
    m_caption->setText(windowTitle());
}

bool TDockableForm::Visible() const
{
    for (const QWidget *widget = this; widget; widget = widget->parentWidget())
        if (widget->isHidden())
            return false;
    return true;
}

void TDockableForm::SetVisible(bool visible)
{
    if (!visible) {
        setVisible(false);
        return;
    }
    // The chain is built outermost first, so each parent is shown before its child; a shown child
    // of a hidden parent would stay off screen.
    QList<QWidget *> chain;
    for (QWidget *widget = this; widget; widget = widget->parentWidget())
        chain.prepend(widget);
    for (QWidget *widget : chain)
        widget->setVisible(true);
    raise(); // the current tab of its group
    window()->raise();
}

void TDockableForm::setVisible(bool visible)
{
    TDockPanel *panel = Panel();
    // Taken before showing: true when the form is in a panel, goes from hidden to shown and no
    // other client of that panel is shown, so the panel was collapsed.
    const bool alone = panel && visible && isHidden() && !panel->HasVisibleClient();
    // Remembered while this form still counts in Size(); once it is hidden the panel may have
    // nothing shown and Size() would give 0.
    if (panel && !visible && !isHidden())
        panel->Remember();
    QDockWidget::setVisible(visible);
    // A collapsed panel reopens at its remembered size, at least MinSize; during a restore
    // SetPanel sets the sizes itself.
    if (alone && !m_handler.Restoring())
        panel->SetSize(std::max(panel->iWidth, TDockPanel::MinSize));
    if (!m_alive)
        return;
    // Hiding the last shown tab hides the host too: with tabs A and B and B already hidden, hiding
    // A leaves none shown, so the host hides. A dissolving host is left alone.
    if (TPageControlHost *host = Host(); host && !visible && !host->IsDissolving()) {
        const QList<TDockableForm *> forms = host->DockedControls();
        if (std::none_of(
                    forms.cbegin(), forms.cend(), [](TDockableForm *f) { return !f->isHidden(); }))
            host->hide();
    }
    m_handler.Refresh();
}

void TDockableForm::resizeEvent(QResizeEvent *event)
{
    QDockWidget::resizeEvent(event);
    if (TDockPanel *panel = Panel(); panel && !isHidden() && !m_alive->Restoring())
        panel->Remember();
}

TDockArrangement::Window TDockableForm::GetWindow() const
{
    const QPoint corner = mapToGlobal(QPoint(0, 0));
    TPageControlHost *host = Host();
    return {objectName(),
            corner.x(),
            corner.y(),
            width(),
            height(),
            !isHidden(),
            isFloating() || (host && host->isWindow())};
}

void TDockableForm::SetWindow(const TDockArrangement::Window &window)
{
    // Width and height are at least 20, so a stored 5 by 300 becomes 20 by 300.
    QRect rect(window.left, window.top, std::max(window.width, 20), std::max(window.height, 20));
    if (isFloating()) {
        // A window stored off every screen comes back to the primary one.
        bool seen = false;
        // The rectangle counts as on screen when it touches the available area of any screen;
        // otherwise it keeps its size and moves to the primary screen's top-left corner.
        for (QScreen *screen : QGuiApplication::screens())
            seen = seen || screen->availableGeometry().intersects(rect);
        if (!seen && QGuiApplication::primaryScreen())
            rect.moveTopLeft(QGuiApplication::primaryScreen()->availableGeometry().topLeft());
        setGeometry(rect);
    } else {
        resize(rect.size());
    }
    setVisible(window.visible);
}
