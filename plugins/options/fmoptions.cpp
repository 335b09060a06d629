/*
 * Builds the administration window from options.xml. load parses the file into m_document,
 * LoadXmlTree turns its elements into a tree model, and selecting a tree node replaces the
 * right-hand page with a TfrInfo made from the node's ClassName attribute. Only one page exists at
 * a time: nodeChanged and done both call leavePage, which calls LeaveNode and deletes the page.
 */
#include "fmoptions.h"

#include "frinfo.h"
#include "treeutils.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmdm/xmlsecurity.h>
#include <velmlib/velmutils.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTreeView>

TfmOptions::TfmOptions(QWidget *parent)
    : TfmOptions(GetFullFileName(QStringLiteral("OptionsPath"), QStringLiteral("options.xml")),
                 parent)
{}

TfmOptions::TfmOptions(const QString &fileName, QWidget *parent)
    : QDialog(parent)
    , m_tree(new QTreeView(this))
    , m_model(new QStandardItemModel(this))
    , m_info(new QWidget(this))
    , m_infoLayout(new QVBoxLayout(m_info))
{
    // The file is read first, so a missing or unparsable file throws before any widget is built.
    load(fileName);
    setWindowTitle(LxTr("Управление программой"));
    setProperty("HelpContext", 3000);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(900, 560);
    auto *layout = new QVBoxLayout(this);
    auto *splitter = new QSplitter(this);
    auto *tabs = new QTabWidget(splitter);
    tabs->addTab(m_tree, LxTr("Структура"));
    splitter->addWidget(tabs);
    splitter->addWidget(m_info);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 640});
    layout->addWidget(splitter, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(LxTr("Закрыть"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    m_infoLayout->setContentsMargins(0, 0, 0, 0);
    m_tree->setModel(m_model);
    m_tree->header()->hide();
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LoadXmlTree(m_document.documentElement(), m_model->invisibleRootItem());
    m_tree->expandAll();
    connect(m_tree->selectionModel(),
            &QItemSelectionModel::currentChanged,
            this,
            &TfmOptions::nodeChanged);
    // Making the first node current emits currentChanged, which opens that node's page.
    if (m_model->rowCount() > 0)
        m_tree->setCurrentIndex(m_model->index(0, 0));
}

TfmOptions::~TfmOptions() = default;

void TfmOptions::load(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw LxError(LxTr("Не удалось открыть файл \"%1\": %2").arg(fileName, file.errorString()));
    SetXmlContent(m_document, file.readAll(), fileName);
}

bool TfmOptions::SelectNode(const QString &caption)
{
    // Searches the whole tree, starting from the first top-level row, for one exact match of the
    // display text. The hit becomes current, so nodeChanged opens its page.
    const QModelIndexList found = m_model->match(m_model->index(0, 0),
                                                 Qt::DisplayRole,
                                                 caption,
                                                 1,
                                                 Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty())
        return false;
    m_tree->setCurrentIndex(found.front());
    return true;
}

void TfmOptions::leavePage()
{
    // m_page is null before the first page is shown and after a page has been left.
    if (!m_page)
        return;
    m_page->LeaveNode();
    delete m_page;
    m_page = nullptr;
}

void TfmOptions::nodeChanged()
{
    // The old page is left and deleted before the new one is built, even when the new index turns
    // out to be invalid.
    leavePage();
    const QModelIndex index = m_tree->currentIndex();
    if (!index.isValid())
        return;
    const QDomElement node = index.data(ElementRole).value<QDomElement>();
    m_page = TfrInfo::Create(node.attribute(QStringLiteral("ClassName")), m_info);
    m_infoLayout->addWidget(m_page);
    // This lets the new page lay out and paint before ShowNode runs.
    QApplication::processEvents();
    try {
        // If ShowNode fails, the error is shown and the page stays in place.
        m_page->ShowNode(node);
    } catch (const std::exception &e) {
        TfrInfo::showError(ErrorMessage(e));
    }
}

void TfmOptions::done(int result)
{
    // This gives the last page its LeaveNode call on every kind of close.
    leavePage();
    QDialog::done(result);
}
