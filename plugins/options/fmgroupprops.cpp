/*
 * Shows and edits one user group. The constructor opens or creates the group through TGroupProps
 * and loads its rights before any widget is filled, so a read failure throws out of the
 * constructor. The "Общие" tab edits the name and description and lists the members read-only; the
 * "Права" tab shows the rights model owned by m_props. Accept copies the edits back and saves.
 */
#include "fmgroupprops.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmlib/velmutils.h>

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

TfmGroupProps::TfmGroupProps(int ugid, QWidget *parent)
    : QDialog(parent)
    , m_pages(new QTabWidget(this))
    , m_name(new QLineEdit(this))
    , m_description(new QLineEdit(this))
    , m_members(new QListWidget(this))
    , m_rightsTree(new QTreeView(this))
{
    ShowError = [](const QString &message) { MsgError(message); };
    // A non-zero ugid opens that group; 0 starts a new one.
    if (ugid)
        m_props.Open(ugid);
    else
        m_props.New();
    m_props.LoadRights();

    setWindowTitle(LxTr("Свойства группы"));
    setProperty("HelpContext", 3200);
    resize(560, 600);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    auto *general = new QWidget(m_pages);
    auto *form = new QFormLayout(general);
    // Input is capped at 31 characters for the name and 70 for the description.
    m_name->setMaxLength(31);
    m_description->setMaxLength(70);
    form->addRow(LxTr("Группа:"), m_name);
    form->addRow(LxTr("Описание:"), m_description);
    form->addRow(new QLabel(LxTr("Члены группы:"), general));
    form->addRow(m_members);
    m_pages->addTab(general, LxTr("Общие"));
    m_name->setText(m_props.Name);
    m_description->setText(m_props.Description);
    // Each member shows as "name — fio", or as the name alone when fio is empty.
    for (const TUgItem &member : m_props.Members())
        m_members->addItem(member.fio.isEmpty() ? member.name
                                                : member.name + QStringLiteral(" — ") + member.fio);
    if (m_props.IsNew()) {
        m_name->setFocus();
    } else {
        // An existing group's name cannot be edited, so focus goes to the description instead.
        m_name->setEnabled(false);
        m_description->setFocus();
    }

    auto *rights = new QWidget(m_pages);
    auto *rightsLayout = new QVBoxLayout(rights);
    // Rights ids that the rights file does not define are listed, joined with commas, so the user
    // sees them before saving.
    if (!m_props.Rights().UnknownIds().isEmpty()) {
        auto *unknown
                = new QLabel(LxTr("Права, которых нет в файле прав, будут удалены при "
                                  "сохранении: %1")
                                     .arg(m_props.Rights().UnknownIds().join(QStringLiteral(", "))),
                             rights);
        unknown->setWordWrap(true);
        rightsLayout->addWidget(unknown);
    }
    // The tree was created with the dialog as parent; it is moved into the rights page before
    // being added to that page's layout.
    m_rightsTree->setParent(rights);
    m_rightsTree->setModel(&m_props.Rights());
    m_rightsTree->header()->hide();
    m_rightsTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rightsTree->expandAll();
    rightsLayout->addWidget(m_rightsTree);
    m_pages->addTab(rights, LxTr("Права"));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(LxTr("Отмена"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { Accept(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool TfmGroupProps::Accept()
{
    m_props.Name = m_name->text();
    m_props.Description = m_description->text();
    // On failure the error is shown and false is returned, and the dialog stays open with the
    // typed values.
    try {
        m_props.Save();
    } catch (const std::exception &e) {
        ShowError(ErrorMessage(e));
        return false;
    }
    accept();
    return true;
}
