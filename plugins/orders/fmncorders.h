#pragma once

#include "ncorders.h"
#include "orderstree.h"

#include <QWidget>

#include <functional>
#include <memory>

class IVelmApplication;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class TfmOrderProgress;
class TfrEditor;
class TLxImageList;
class TWindowActions;

// "Подготовка приказов": the template tree, the orders tree with their sections and the text of
// the focused node in the editor. One window a plug-in; closing hides it.
class TfmNCOrders : public QWidget
{
    Q_OBJECT

public:
    explicit TfmNCOrders(IVelmApplication *application, QWidget *parent = nullptr);
    ~TfmNCOrders() override;

    TNCOrders &Orders() { return *m_orders; }
    // The key of the focused node, 0 without one.
    int FocusedId() const;
    void Focus(int id);
    // Shows the focused node's text: a section's, editable with the right; an order's sections
    // joined, read-only.
    void ShowText();
    // Saves the editor's text into the focused section when it was changed.
    void SaveText();
    // The order's text as an .rtf in the temporary directory, shown as printed pages.
    void PreviewOrder();
    // Rebuilds the orders tree from the rows and focuses the node.
    void Rebuild(int focusId);
    // What a drop on the orders tree would do, and doing it.
    bool CanDrop(QWidget *source, QTreeWidgetItem *target, TOrdersTree::Position position) const;
    void Drop(QWidget *source, QTreeWidgetItem *target, TOrdersTree::Position position);
    void RenameOrder(QTreeWidgetItem *item);

    QTreeWidget *TemplateTree = nullptr;
    TOrdersTree *OrdersTree = nullptr;
    TfrEditor *Editor = nullptr;
    QSplitter *pnLeft = nullptr;
    QSplitter *pnTop = nullptr;
    TWindowActions *Actions = nullptr;

    // Where the window reports; tests replace them.
    std::function<void(const QString &message)> ShowError;
    // Shows a written preview file; by default a print preview with the order's page set-up.
    std::function<void(const QString &fileName)> ShowPreview;
    // Runs the confirmation of an order; true when it was confirmed.
    std::function<bool(int orderId)> ConfirmOrder;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createActions();
    void buildTemplateTree();
    void loadSettings();
    void saveSettings();
    void updateActions();
    int levelOf(int id) const;
    void run(const std::function<void()> &command);
    void newOrder();
    void deleteFocused();
    void moveFocused(bool up);
    void confirmFocused();
    void showPrintPreview(const QString &fileName);

    IVelmApplication *m_application;
    std::unique_ptr<TNCOrders> m_orders;
    std::unique_ptr<TLxImageList> m_images;
    std::unique_ptr<TfmOrderProgress> m_progress;
    int m_shownId = 0;
    bool m_rebuilding = false;
    bool m_newOrderRunning = false;
    bool m_initialised = false;
};
