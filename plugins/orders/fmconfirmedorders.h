#pragma once

#include "confirmedorders.h"

#include <QDialog>

#include <functional>
#include <memory>

class IVelmApplication;
class QSplitter;
class TfrDBTree;
class TfrEditor;
class TWindowActions;

// "Утвержденные приказы": the tree of confirmed orders (orderstree.xml of the options) and
// the text of the focused order; an entitled user deletes one.
class TfmConfirmedOrders : public QDialog
{
    Q_OBJECT

public:
    explicit TfmConfirmedOrders(IVelmApplication *application, QWidget *parent = nullptr);
    ~TfmConfirmedOrders() override;

    TConfirmedOrders &Orders() { return *m_orders; }
    // Builds the tree and goes to the stored path.
    void Open();
    // Shows the focused order's text, or nothing above the record level.
    void ShowFocused();
    // Deletes the focused order after the question.
    void DeleteFocused();

    TfrDBTree *Tree = nullptr;
    TfrEditor *Editor = nullptr;
    QSplitter *pnLeft = nullptr;
    TWindowActions *Actions = nullptr;
    // Where the window reports; tests replace it.
    std::function<void(const QString &message)> ShowError;

protected:
    void done(int result) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void loadSettings();
    void saveSettings();

    std::unique_ptr<TConfirmedOrders> m_orders;
};
