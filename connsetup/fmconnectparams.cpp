/*
 * Connection settings window for the Velmor programs. The user picks a database server and path,
 * or creates a local database, and the interface language; values are read from and written back
 * to the registry key rgVelmKey. TestConnection builds the connection string, asks for SYSDBA
 * credentials and connects. It then checks CURRENT_USER and only on a match stores ServerName and
 * DBName; it disconnects afterwards either way. A local file appears as a translated combo entry
 * but is stored as "$Personal", and ServerValue and setServerValue convert between the two. When
 * set, m_chooser, m_creator, m_prompt and m_question take the place of the file dialog, the
 * new-database dialog, the login dialog and the close confirmation.
 */
#include "fmconnectparams.h"

#include "fmnewdatabase.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <lxlib/lxutils.h>
#include <lxlib/registry.h>
#include <velmfb/database.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The server name that stands for a local file, in the registry and as combo item data. It is
// always compared case-insensitively.
const char kPersonal[] = "$Personal";
// Only marked for translation here; the combo shows LxTr(kLocalChoice), and ServerValue compares
// against that same translated text.
const char kLocalChoice[] = LxTrNoop("Локальный файл (без сервера)");

bool isPersonal(const QString &serverName)
{
    return serverName.compare(QLatin1String(kPersonal), Qt::CaseInsensitive) == 0;
}

} // namespace

// A server name is put before the path with a colon: "srv" and "/data/x.fdb" give
// "srv:/data/x.fdb". An empty server or "$Personal" gives the bare path, so the file is opened
// without a server.
QString ConnectionString(const QString &serverName, const QString &path)
{
    if (serverName.isEmpty() || isPersonal(serverName))
        return path;
    return serverName + QLatin1Char(':') + path;
}

TfmConnectParams::TfmConnectParams(QWidget *parent)
    : QWidget(parent)
    , m_database(new fb::Database(this))
{
    setObjectName(QStringLiteral("fmConnectParams"));
    setWindowTitle(LxTr("Параметры подключения к БД"));
    resize(520, 400);

    auto *pages = new QTabWidget(this);
    auto *page = new QWidget(pages);
    pages->addTab(page, LxTr("Подключение"));

    m_serverName = new QComboBox(page);
    m_serverName->setObjectName(QStringLiteral("cbServerName"));
    m_serverName->setEditable(true);
    // The local entry carries kPersonal as data, so setServerValue finds it by data whatever the
    // interface language.
    m_serverName->addItem(LxTr(kLocalChoice), QLatin1String(kPersonal));
    m_serverName->addItem(QStringLiteral("localhost"), QStringLiteral("localhost"));
    setServerValue(GetRegValue(rgVelmKey(), QStringLiteral("ServerName")));
    m_dbName = new QLineEdit(GetRegValue(rgVelmKey(), QStringLiteral("DBName")), page);
    m_dbName->setObjectName(QStringLiteral("edDBName"));
    m_browse = new QToolButton(page);
    m_browse->setObjectName(QStringLiteral("btnBrowse"));
    m_browse->setText(QStringLiteral("..."));
    m_browse->setToolTip(LxTr("Выбрать файл базы данных"));
    connect(m_browse, &QToolButton::clicked, this, &TfmConnectParams::BrowseDatabase);
    m_connect = new QPushButton(LxTr("Подключиться"), page);
    m_connect->setObjectName(QStringLiteral("btnConnect"));
    m_newDatabase = new QPushButton(LxTr("Создать базу данных..."), page);
    m_newDatabase->setObjectName(QStringLiteral("btnNewDatabase"));
    m_newDatabase->setToolTip(LxTr("Создать новую личную базу данных на этом компьютере"));
    m_log = new QPlainTextEdit(page);
    m_log->setObjectName(QStringLiteral("mmLog"));
    m_log->setReadOnly(true);

    auto *path = new QHBoxLayout;
    path->addWidget(m_dbName, 1);
    path->addWidget(m_browse);
    auto *fields = new QFormLayout;
    fields->addRow(LxTr("Имя сервера БД (IP-адрес)"), m_serverName);
    fields->addRow(LxTr("Путь к БД на сервере"), path);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->addLayout(fields);
    auto *commands = new QHBoxLayout;
    commands->addWidget(m_connect);
    commands->addWidget(m_newDatabase);
    commands->addStretch(1);
    pageLayout->addLayout(commands);
    pageLayout->addWidget(m_log, 1);

    auto *languagePage = new QWidget(pages);
    pages->addTab(languagePage, LxTr("Язык"));
    m_language = new QComboBox(languagePage);
    m_language->setObjectName(QStringLiteral("cbLanguage"));
    // Each language in its own name, so that a user who cannot read the current one finds his.
    m_language->addItem(
            // NOTR: a language's name stays in that language in every interface language
            QStringLiteral("Русский"),
            QStringLiteral("ru"));
    m_language->addItem(
            // NOTR: a language's name stays in that language in every interface language
            QStringLiteral("Українська"),
            QStringLiteral("ua"));
    m_language->addItem(QStringLiteral("English"), QStringLiteral("en"));
    // The stored code "uk" is mapped to the combo's "ua". An unknown or empty code makes findData
    // return -1, which qMax turns into index 0, the first entry.
    const QString language = LxLanguageCode(GetRegValue(rgVelmKey(), QStringLiteral("Language")));
    m_language->setCurrentIndex(
            qMax(0,
                 m_language->findData(language == QLatin1String("uk") ? QStringLiteral("ua")
                                                                      : language)));
    // activated fires only on a user's choice, so setting the initial index above writes nothing
    // to the registry.
    connect(m_language, &QComboBox::activated, this, &TfmConnectParams::storeLanguage);
    auto *languageFields = new QFormLayout(languagePage);
    languageFields->addRow(LxTr("Язык интерфейса"), m_language);
    languageFields->addRow(
            new QLabel(LxTr("Язык сменится при следующем запуске программ."), languagePage));

    auto *close = new QPushButton(LxTr("Закрыть"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_connect, &QPushButton::clicked, this, &TfmConnectParams::TestConnection);
    connect(m_newDatabase, &QPushButton::clicked, this, &TfmConnectParams::NewDatabase);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages, 1);
    layout->addWidget(close, 0, Qt::AlignRight);
}

TfmConnectParams::~TfmConnectParams() = default;

QString TfmConnectParams::LogText() const
{
    return m_log->toPlainText();
}

bool TfmConnectParams::Connected() const
{
    return m_database->isConnected();
}

QString TfmConnectParams::ServerValue() const
{
    // The translated local entry maps back to "$Personal"; any other text, typed or chosen, is
    // returned as it stands.
    const QString text = m_serverName->currentText();
    return text == LxTr(kLocalChoice) ? QString::fromLatin1(kPersonal) : text;
}

void TfmConnectParams::setServerValue(const QString &value)
{
    // The kPersonal item is added in the constructor, so findData always finds it. Any other value
    // is shown as editable text.
    if (isPersonal(value))
        m_serverName->setCurrentIndex(m_serverName->findData(QLatin1String(kPersonal)));
    else
        m_serverName->setEditText(value);
}

// A stored "$personal" in any letter case counts as equal to the local choice. Any other server,
// and the database path, must match the registry text exactly.
bool TfmConnectParams::Modified() const
{
    const QString server = GetRegValue(rgVelmKey(), QStringLiteral("ServerName"));
    const bool sameServer
            = isPersonal(server) ? isPersonal(ServerValue()) : ServerValue() == server;
    return !sameServer || m_dbName->text() != GetRegValue(rgVelmKey(), QStringLiteral("DBName"));
}

void TfmConnectParams::BrowseDatabase()
{
    const QString current = m_dbName->text();
    QString chosen;
    // An empty answer, from m_chooser or from a cancelled dialog, leaves the fields unchanged.
    if (m_chooser) {
        chosen = m_chooser(current);
    } else {
        // The dialog opens in the folder of the current file, or the default folder when the path
        // is empty.
        const QString dir = current.isEmpty() ? QString() : QFileInfo(current).absolutePath();
        chosen = QFileDialog::getOpenFileName(
                this,
                LxTr("Выбрать файл базы данных"),
                dir,
                LxTr("Базы данных Firebird (*.fdb *.gdb);;Все файлы (*)"));
    }
    if (chosen.isEmpty())
        return;
    m_dbName->setText(chosen);
    // A file chosen here lies on this machine: without a server it is opened directly.
    if (m_serverName->currentText().trimmed().isEmpty())
        setServerValue(QString::fromLatin1(kPersonal));
}
// Returns true only when a database was created and both values were stored. An empty path means
// cancelled, and then nothing changes.
bool TfmConnectParams::NewDatabase()
{
    QString path;
    if (m_creator) {
        path = m_creator();
    } else {
        TfmNewDatabase dialog(this);
        if (dialog.exec() == QDialog::Accepted)
            path = dialog.DatabasePath();
    }
    if (path.isEmpty())
        return false;
    // A newly created database is always a local file, so the server switches to the local choice.
    setServerValue(QString::fromLatin1(kPersonal));
    m_dbName->setText(path);
    m_log->clear();
    addLine(FormatText(LxTr("Создана база данных \"%s\"."), {path}));
    try {
        store();
    } catch (const std::exception &error) {
        addLine(ErrorMessage(error));
        return false;
    }
    addLine(LxTr("Параметры подключения сохранены."));
    addLine(LxTr("Запустите Велмор и войдите как SYSDBA с заданным паролем."));
    return true;
}

// Repainting and processing events after each line shows progress while a slow connect blocks the
// caller.
void TfmConnectParams::addLine(const QString &line)
{
    m_log->appendPlainText(line);
    m_log->repaint();
    QCoreApplication::processEvents();
}

bool TfmConnectParams::TestConnection()
{
    // The button stays disabled during the test, so events processed in addLine cannot start a
    // second test.
    m_connect->setEnabled(false);
    repaint();
    // The same string connectAndStore builds; it is shown before connecting.
    const QString database = ConnectionString(ServerValue(), m_dbName->text());
    m_log->clear();
    addLine(LxTr("Попытка соединения с:"));
    addLine(database);
    addLine(QString());
    bool stored = false;
    // Failures end up as text in the log, and stored stays false.
    try {
        stored = connectAndStore();
    } catch (const std::exception &error) {
        addLine(ErrorMessage(error));
    }
    // The test ends here: a connection left open would keep a local database file from
    // every other program.
    try {
        m_database->disconnect();
    } catch (const std::exception &) {
    }
    m_connect->setEnabled(true);
    return stored;
}

bool TfmConnectParams::connectAndStore()
{
    fb::ConnectParams params;
    params.databaseName = ConnectionString(ServerValue(), m_dbName->text());
    params.userName = QStringLiteral("SYSDBA");
    // The prompt may change the user name, which is why CURRENT_USER is checked after connecting.
    // A cancelled prompt raises an error that TestConnection writes to the log.
    const bool given = m_prompt ? m_prompt(params.userName, params.password)
                                : defaultPrompt(params.userName, params.password);
    if (!given)
        throw LxError(LxTr("Подключение отменено пользователем."));
    // Any earlier connection is dropped before connecting with the new parameters.
    m_database->disconnect();
    m_database->connect(params);

    addLine(LxTr("Версия сервера БД:") + QLatin1Char(' ') + m_database->serverVersion());
    addLine(LxTr("Версия клиента БД:") + QLatin1Char(' ') + fb::Database::clientVersion());
    addLine(QString());

    fb::Transaction transaction(*m_database);
    // The reported user is trimmed before the case-insensitive comparison with "SYSDBA".
    const QString user = fb::Query::scalar(transaction,
                                           QStringLiteral("select CURRENT_USER from RDB$DATABASE"))
                                 .toString()
                                 .trimmed();
    transaction.commit();
    // Connected as another user: the settings are not stored, and the function returns false
    // without raising.
    if (user.compare(QLatin1String("SYSDBA"), Qt::CaseInsensitive) != 0) {
        m_database->disconnect();
        addLine(LxTr("Для подключения к БД необходимо использовать имя \"SYSDBA\"."));
        return false;
    }
    addLine(LxTr("Подключение к БД прошло успешно."));
    // A failing store raises, which TestConnection shows in the log instead of the success line.
    store();
    addLine(LxTr("Параметры подключения сохранены."));
    return true;
}

// Both values or neither: when the second write fails the first one is put back. An empty
// server means a local file; it is stored as "$Personal" because the host takes an empty
// server name for a connection that was never set up and would start this program again.
// A user who may not write the machine's file (an installed system) keeps the connection in
// the user's layer of it, which the programs read over the machine's values.
void TfmConnectParams::store()
{
    // The key must already exist: store never creates it in the machine file. The user layer is
    // written only when the machine file exists and is read-only, and then the key is created
    // there first. oldServer is read from that same layer so it can be restored.
    const QString key = rgVelmKey();
    const QString machineFile = Registry::FileName(RegRoot::MachineFile);
    if (!Registry().KeyExists(key))
        throw LxError(FormatText(LxTr("Параметры подключения не сохранены: в реестре \"%s\" нет "
                                      "раздела \"%s\" (его создаёт установка программы)."),
                                 {machineFile, key}));
    const QFileInfo file(machineFile);
    const bool forUser = file.exists() && !file.isWritable();
    Registry registry(forUser ? RegRoot::UserLayer : RegRoot::MachineFile);
    const QString fileName = registry.FileName();
    const QString oldServer = registry.Value(key, QStringLiteral("ServerName"));
    // A blank server is stored as "$Personal"; any other value is stored untrimmed.
    const QString server
            = ServerValue().trimmed().isEmpty() ? QString::fromLatin1(kPersonal) : ServerValue();
    try {
        if (forUser)
            registry.CreateKey(key);
        registry.SetValue(key, QStringLiteral("ServerName"), server);
        try {
            registry.SetValue(key, QStringLiteral("DBName"), m_dbName->text());
        } catch (...) {
            try {
                registry.SetValue(key, QStringLiteral("ServerName"), oldServer);
            } catch (...) {
            }
            throw;
        }
    } catch (const LxError &error) {
        throw LxError(FormatText(LxTr("Параметры подключения не сохранены в реестре \"%s\": %s"),
                                 {fileName, error.message()}));
    }
    // The log notes that the settings went to the user's layer, so the user knows the machine file
    // was left unchanged.
    if (forUser)
        addLine(FormatText(LxTr("Файл реестра компьютера \"%s\" доступен только для чтения: "
                                "параметры подключения сохранены для текущего пользователя."),
                           {machineFile}));
}

// Chooses the layer the same way store does and writes the chosen item's code, for example "ua"
// for the second entry.
void TfmConnectParams::storeLanguage(int index)
{
    const QString key = rgVelmKey();
    const QString machineFile = Registry::FileName(RegRoot::MachineFile);
    const QFileInfo file(machineFile);
    const bool forUser = file.exists() && !file.isWritable();
    Registry registry(forUser ? RegRoot::UserLayer : RegRoot::MachineFile);
    try {
        if (forUser)
            registry.CreateKey(key);
        registry.SetValue(key, QStringLiteral("Language"), m_language->itemData(index).toString());
    } catch (const LxError &error) {
        throw LxError(FormatText(LxTr("Язык интерфейса не сохранён в реестре \"%s\": %s"),
                                 {registry.FileName(), error.message()}));
    }
}

// The user name comes prefilled and focus starts in the password field. On cancel, user and
// password keep the values they came in with.
bool TfmConnectParams::defaultPrompt(QString &user, QString &password)
{
    QDialog dialog(this);
    dialog.setWindowTitle(LxTr("Вход в базу данных"));
    auto *userEdit = new QLineEdit(user, &dialog);
    auto *passwordEdit = new QLineEdit(&dialog);
    passwordEdit->setEchoMode(QLineEdit::Password);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Cancel)->setText(LxTr("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QFormLayout(&dialog);
    layout->addRow(LxTr("Пользователь"), userEdit);
    layout->addRow(LxTr("Пароль"), passwordEdit);
    layout->addRow(buttons);
    passwordEdit->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    user = userEdit->text();
    password = passwordEdit->text();
    return true;
}

// Escape goes through close(), so the unsaved-changes question in closeEvent still applies.
void TfmConnectParams::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

// When there are unsaved changes, Yes tests and stores, and the window closes only if that
// succeeded. No closes and drops the changes. Cancel keeps the window open. Every close
// disconnects the database first.
void TfmConnectParams::closeEvent(QCloseEvent *event)
{
    if (Modified()) {
        const QString text = LxTr("Параметры подключения изменены и не сохранены.\r\n"
                                  "Проверить подключение и сохранить их?");
        switch (m_question ? m_question(text) : MsgConfirmation(text, true)) {
        case MsgButton::Yes:
            if (!TestConnection()) {
                event->ignore();
                return;
            }
            break;
        case MsgButton::No:
            break;
        case MsgButton::Cancel:
            event->ignore();
            return;
        }
    }
    m_database->disconnect();
    QWidget::closeEvent(event);
}
