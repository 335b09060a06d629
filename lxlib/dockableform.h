#pragma once

#include "dockarrangement.h"
#include "lxlib_global.h"

#include <QDockWidget>
#include <QPointer>

class QLabel;
class TDockHandler;
class TDockPanel;
class TPageControlHost;

// A window that can be docked into a dock panel of its handler's window, stacked as a tab in a
// tabbed host, or floated. Its caption strip shows the window title and a close button.
class LXLIB_EXPORT TDockableForm : public QDockWidget
{
    Q_OBJECT
public:
    // Registers itself with handler, whose window becomes its parent.
    TDockableForm(TDockHandler &handler, const QString &name, const QString &caption);
    ~TDockableForm() override;

    // 1 and 2 keep the window from becoming a tab.
    int Tag = 0;

    // True only when the window and every parent up the chain are shown; a tab that is not the
    // current one still counts as visible.
    bool Visible() const;
    // Showing also shows every parent up the chain, makes the window the current tab of its
    // group and brings the window holding it to the front.
    void SetVisible(bool visible);
    void RefreshCaption();

    TDockPanel *Panel() const;
    TPageControlHost *Host() const;

    TDockArrangement::Window GetWindow() const;
    // Bounds (a floating window kept on a screen) and visibility; docking is the caller's.
    void SetWindow(const TDockArrangement::Window &window);

    void setVisible(bool visible) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    TDockHandler &m_handler;
    QPointer<TDockHandler> m_alive; // the window may free its handler first
    QLabel *m_caption = nullptr;
};
