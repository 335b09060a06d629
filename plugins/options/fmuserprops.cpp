/*
 * Shows and edits one user through TUserProps. A new user gets only the "Общие" tab. An existing
 * user also gets tabs for group membership, rights and settings, plus an access tab outside
 * personal mode; the pair lists on these tabs read and change m_props through callbacks. The
 * constructor opens or creates the user first, so a read failure throws before any widget is
 * filled. Accept copies the typed fields, stores the settings page when it exists and saves,
 * keeping the dialog open on error.
 */
#include "fmuserprops.h"

#include "frusersettings.h"
#include "pairlists.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmdm/tdm.h>
#include <velmlib/velmutils.h>

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

TfmUserProps::TfmUserProps(int ugid, QWidget *parent)
    : QDialog(parent)
    , m_pages(new QTabWidget(this))
    , m_name(new QLineEdit(this))
    , m_fio(new QLineEdit(this))
    , m_description(new QLineEdit(this))
    , m_password(new QLineEdit(this))
    , m_repeat(new QLineEdit(this))
{
    ShowError = [](const QString &message) { MsgError(message); };
    ShowWarning = [](const QString &message) { MsgWarning(message); };
    // The lambda calls the ShowWarning member when the warning happens, so replacing ShowWarning
    // after construction still takes effect.
    m_props.Warn = [this](const QString &message) { ShowWarning(message); };
    if (ugid)
        m_props.Open(ugid);
    else
        m_props.New();

    setWindowTitle(LxTr("Свойства пользователя"));
    setProperty("HelpContext", 3100);
    resize(600, 600);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);

    auto *general = new QWidget(m_pages);
    auto *form = new QFormLayout(general);
    // Input is capped at 31 characters for the name, 70 for the full name and the description, and
    // 32 for each password field.
    m_name->setMaxLength(31);
    m_fio->setMaxLength(70);
    m_description->setMaxLength(70);
    m_password->setEchoMode(QLineEdit::Password);
    m_repeat->setEchoMode(QLineEdit::Password);
    m_password->setMaxLength(32);
    m_repeat->setMaxLength(32);
    form->addRow(LxTr("Имя:"), m_name);
    form->addRow(LxTr("Полное имя:"), m_fio);
    form->addRow(LxTr("Описание:"), m_description);
    form->addRow(LxTr("Пароль:"), m_password);
    form->addRow(LxTr("Подтверждение:"), m_repeat);
    // Only an existing user gets the hint about leaving the password fields empty.
    if (!m_props.IsNew()) {
        auto *hint = new QLabel(LxTr("Оставьте поля пароля пустыми, чтобы не менять пароль."),
                                general);
        hint->setWordWrap(true);
        form->addRow(QString(), hint);
    }
    m_pages->addTab(general, LxTr("Общие"));
    m_name->setText(m_props.Name);
    m_fio->setText(m_props.Fio);
    m_description->setText(m_props.Description);

    if (m_props.IsNew()) {
        m_name->setFocus();
    } else {
        // An existing user's name cannot be edited, so focus goes to the full name.
        m_name->setEnabled(false);
        m_fio->setFocus();

        m_groups = new TPairLists(LxTr("Список групп:"), LxTr("Член групп:"), m_pages);
        // Read passes its flag straight to Groups; Add and Remove call Join and Leave with the id
        // picked in the lists.
        m_groups->Read = [this](bool chosen) { return m_props.Groups(chosen); };
        m_groups->Add = [this](int id) { m_props.Join(id); };
        m_groups->Remove = [this](int id) { m_props.Leave(id); };
        m_groups->ShowError = [this](const QString &message) { ShowError(message); };
        // Refresh runs only after every callback is set, because it reads the lists through Read.
        m_groups->Refresh();
        m_pages->addTab(m_groups, LxTr("Членство в группах"));

        // Rights are loaded only for an existing user, after the user has been opened.
        m_props.LoadRights();
        auto *rights = new QWidget(m_pages);
        auto *rightsLayout = new QVBoxLayout(rights);
        if (!m_props.Rights().UnknownIds().isEmpty()) {
            auto *unknown = new QLabel(
                    LxTr("Права, которых нет в файле прав, будут удалены при "
                         "сохранении: %1")
                            .arg(m_props.Rights().UnknownIds().join(QStringLiteral(", "))),
                    rights);
            unknown->setObjectName(QStringLiteral("lbUnknownRights"));
            unknown->setWordWrap(true);
            rightsLayout->addWidget(unknown);
        }
        m_rightsTree = new QTreeView(rights);
        m_rightsTree->setModel(&m_props.Rights());
        m_rightsTree->header()->hide();
        m_rightsTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_rightsTree->expandAll();
        rightsLayout->addWidget(m_rightsTree);
        rightsLayout->addWidget(new QLabel(LxTr("Флажок права: серый — не задано (как в группах), "
                                                "отмечен — разрешено, пуст — запрещено."),
                                           rights));
        m_pages->addTab(rights, LxTr("Права"));

        m_settings = new TfrUserSettings(m_props, m_pages);
        m_pages->addTab(m_settings, LxTr("Настройки"));
        // The settings page is filled each time its tab becomes current, not at construction. A
        // failure is shown and the tab stays selected.
        connect(m_pages, &QTabWidget::currentChanged, this, [this] {
            if (m_pages->currentWidget() == m_settings) {
                try {
                    m_settings->ShowSettings();
                } catch (const std::exception &e) {
                    ShowError(ErrorMessage(e));
                }
            }
        });

        // In personal mode there is no access tab, and m_access stays null.
        if (!DM->Personal()) {
            m_access = new TPairLists(
                    LxTr("Пользователи / группы:"), LxTr("Ответственный:"), m_pages);
            m_access->Read = [this](bool chosen) { return m_props.Access(chosen); };
            m_access->Add = [this](int id) { m_props.Assign(id); };
            m_access->Remove = [this](int id) { m_props.Unassign(id); };
            m_access->ShowError = [this](const QString &message) { ShowError(message); };
            m_access->Refresh();
            m_pages->addTab(m_access, LxTr("Доступ"));
        }
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(LxTr("Отмена"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { Accept(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TfmUserProps::~TfmUserProps() = default;

bool TfmUserProps::Accept()
{
    m_props.Name = m_name->text();
    m_props.Fio = m_fio->text();
    m_props.Description = m_description->text();
    m_props.Password = m_password->text();
    m_props.Repeat = m_repeat->text();
    try {
        // Only an existing user has a settings page. Its values are stored before Save, and a
        // throw from either call skips accept, so the dialog stays open.
        if (m_settings)
            m_settings->StoreSettings();
        m_props.Save();
    } catch (const std::exception &e) {
        ShowError(ErrorMessage(e));
        return false;
    }
    accept();
    return true;
}
