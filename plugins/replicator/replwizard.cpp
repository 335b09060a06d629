/*
 * Builds the frame every exchange wizard shares: a stack of three pages and the Back, Next, Finish
 * and Close buttons. The pages are the file page holding the options and the file name, an options
 * page, and the console. The derived wizard sets the steps through Next, Back, Finish, NextEnabled
 * and Browse. This base shows the pages and keeps the buttons in step with the page, the busy flag
 * and the job's Done. It also remembers the package name per wizard and owns the TDMRepl, which
 * writes to the console page.
 */
#include "replwizard.h"

#include "optionstree.h"
#include "richconsole.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <lxlib/xmlinifile.h>
#include <velmlib/velmutils.h>

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString readSetting(const QString &section, const QString &key)
{
    // With no settings document, reading gives an empty name; an LxError from the settings is
    // logged and also gives an empty name.
    QDomDocument document = AppSettings();
    if (document.isNull())
        return {};
    try {
        TXMLIniFile settings(document);
        return settings.ReadString(section, key, QString());
    } catch (const LxError &error) {
        Log(error.message(), elError);
        return {};
    }
}

void writeSetting(const QString &section, const QString &key, const QString &value)
{
    // As with reading: with no document nothing is written, and an LxError is logged and dropped.
    QDomDocument document = AppSettings();
    if (document.isNull())
        return;
    try {
        TXMLIniFile settings(document);
        settings.WriteString(section, key, value);
    } catch (const LxError &error) {
        Log(error.message(), elError);
    }
}

} // namespace

TfmReplWizard::TfmReplWizard(const TReplJob &job,
                             const TReplEnvironment &environment,
                             const QString &settingsSection,
                             QWidget *parent)
    : QDialog(parent)
    , m_section(settingsSection)
{
    setObjectName(settingsSection);
    resize(560, 420);
    // Pages are added in the order file, options, console; ShowPage and CurrentPage use the stack
    // index as the Page value, so this order must match Page.
    m_pages = new QStackedWidget(this);

    auto *filePage = new QWidget(m_pages);
    auto *fileLayout = new QVBoxLayout(filePage);
    m_optionsGroup = new QGroupBox(filePage);
    auto *optionsLayout = new QVBoxLayout(m_optionsGroup);
    m_tree = new TOptionsTree(m_optionsGroup);
    optionsLayout->addWidget(m_tree);
    m_fileGroup = new QGroupBox(filePage);
    auto *nameLayout = new QHBoxLayout(m_fileGroup);
    m_fileName = new QLineEdit(m_fileGroup);
    m_fileName->setObjectName(QStringLiteral("edFileName"));
    auto *browse = new QToolButton(m_fileGroup);
    browse->setObjectName(QStringLiteral("btnBrowse"));
    browse->setText(QStringLiteral("..."));
    nameLayout->addWidget(m_fileName);
    nameLayout->addWidget(browse);
    fileLayout->addWidget(m_optionsGroup, 1);
    fileLayout->addWidget(m_fileGroup);
    // Takes the room the options leave when the import keeps them for a page of their own.
    fileLayout->addStretch(0);
    m_pages->addWidget(filePage);

    // An import shows its options on a page of their own; an export beside the file name.
    auto *optionsPage = new QWidget(m_pages);
    new QVBoxLayout(optionsPage);
    m_pages->addWidget(optionsPage);

    m_console = new TReplRichConsole(m_pages);
    m_pages->addWidget(m_console);

    m_back = new QPushButton(LxTr("<< Назад"), this);
    m_back->setObjectName(QStringLiteral("btnBack"));
    m_next = new QPushButton(LxTr("Далее >>"), this);
    m_next->setObjectName(QStringLiteral("btnNext"));
    m_finish = new QPushButton(LxTr("Готово"), this);
    m_finish->setObjectName(QStringLiteral("btnFinish"));
    m_close = new QPushButton(LxTr("Закрыть"), this);
    m_close->setObjectName(QStringLiteral("btnClose"));
    // None is auto-default, so Return in the file name presses no button; Ctrl+Return is the key
    // for Next.
    for (QPushButton *button : {m_back, m_next, m_finish, m_close})
        button->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    buttons->addWidget(m_finish);
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);

    auto *nextKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    // Goes through click() so Next runs only when the button could be pressed by hand.
    connect(nextKey, &QShortcut::activated, this, [this] {
        if (m_next->isVisible() && m_next->isEnabled())
            m_next->click();
    });
    connect(m_back, &QPushButton::clicked, this, [this] { Back(); });
    connect(m_next, &QPushButton::clicked, this, [this] { Next(); });
    connect(m_finish, &QPushButton::clicked, this, [this] { Finish(); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(browse, &QToolButton::clicked, this, [this] { Browse(); });
    // The name last remembered under this wizard's own section, so the export and import wizards
    // each keep their own.
    m_fileName->setText(readSetting(m_section, QStringLiteral("FileName")));
    // Connected after the first text: the pages' rules belong to the derived wizard.
    connect(m_fileName, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });

    // Built last, on the console page made above; until then m_repl is null, which UpdateButtons
    // allows for.
    m_repl = std::make_unique<TDMRepl>(job, environment, *m_console);
}

TfmReplWizard::~TfmReplWizard() = default;

bool TfmReplWizard::IsPackageName(const QString &name)
{
    // Example: " data.PKG " counts as a package name, "data.pkg.bak" does not.
    return name.trimmed().endsWith(QLatin1String(".pkg"), Qt::CaseInsensitive);
}

TfmReplWizard::Page TfmReplWizard::CurrentPage() const
{
    return Page(m_pages->currentIndex());
}

QString TfmReplWizard::FileName() const
{
    return m_fileName->text().trimmed();
}

void TfmReplWizard::SetFileName(const QString &name)
{
    m_fileName->setText(name);
}

void TfmReplWizard::RememberFileName()
{
    // Stored trimmed, as FileName gives it.
    writeSetting(m_section, QStringLiteral("FileName"), FileName());
}

void TfmReplWizard::ShowPage(Page page)
{
    if (page == OptionsPage) {
        // The options group moves to its own page (the import's second page).
        m_pages->widget(OptionsPage)->layout()->addWidget(m_optionsGroup);
    }
    m_pages->setCurrentIndex(page);
    UpdateButtons();
}

void TfmReplWizard::SetBusy(bool busy)
{
    m_busy = busy;
    // Override cursors stack, so each SetBusy(true) needs a matching SetBusy(false).
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
    UpdateButtons();
}

void TfmReplWizard::UpdateButtons()
{
    const Page page = CurrentPage();
    const bool done = m_repl && m_repl->Done();
    // Back is hidden on the file page, Next on the console page, and Finish everywhere but the
    // console page. Once the job is done, Back and Finish stay disabled and only Close still acts.
    m_back->setVisible(page != FilePage);
    m_back->setEnabled(!m_busy && !done);
    m_next->setVisible(page != ConsolePage);
    m_next->setEnabled(!m_busy && NextEnabled());
    m_finish->setVisible(page == ConsolePage);
    m_finish->setEnabled(!m_busy && !done);
    m_close->setEnabled(!m_busy);
}

void TfmReplWizard::ShowError(const std::exception &error)
{
    // The message is logged as an application exception before it is shown to the user.
    const QString message = ErrorMessage(error);
    Log(message, elAppException);
    MsgErrorAnywhere(message);
}
