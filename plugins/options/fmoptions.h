#pragma once

#include <QDialog>
#include <QDomDocument>

class QStandardItemModel;
class QTreeView;
class QVBoxLayout;
class TfrInfo;

// The administration window: the structure tree of options.xml and the page of the selected
// node. The file is read when the window is made; a missing or broken file raises LxError
// naming it (and the line and column), so no half-filled window opens.
class TfmOptions : public QDialog
{
    Q_OBJECT

public:
    explicit TfmOptions(QWidget *parent = nullptr);
    // Reads this file instead of OptionsPath's options.xml (tests).
    TfmOptions(const QString &fileName, QWidget *parent);
    ~TfmOptions() override;

    QTreeView *Tree() const { return m_tree; }
    QStandardItemModel *Model() const { return m_model; }
    TfrInfo *Page() const { return m_page; }
    // Selects the node with this caption (translated); false when there is none.
    bool SelectNode(const QString &caption);

protected:
    void done(int result) override;

private:
    void load(const QString &fileName);
    void nodeChanged();
    void leavePage();

    QDomDocument m_document;
    QTreeView *m_tree;
    QStandardItemModel *m_model;
    QWidget *m_info;
    QVBoxLayout *m_infoLayout;
    TfrInfo *m_page = nullptr;
};
