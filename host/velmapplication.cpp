/*
 * Runs the application's lifetime around a global instance. The constructor makes a temporary
 * folder, an empty settings document and the data module. Prepare then loads the settings file
 * from that folder, falling back to the defaults, followed by the user options from the database,
 * the colours, the field repository, the plug-ins and the main window. Unprepare releases all of
 * that and saves the settings; the destructor adds the data module and the temporary folder.
 * Plug-ins and the data object are reference counted, created on first need and released through
 * std::exchange; SetVisible and the Save methods require a successful Login first.
 */
#include "velmapplication.h"

#include "colorsettings.h"
#include "commandline.h"
#include "fmsplash.h"
#include "fmstudentlist.h"
#include "studentgrid.h"
#include "studentregister.h"
#include "velmdata.h"
#include "velmplugins.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <lxlib/lxutils.h>
#include <lxlib/windows1251xml.h>
#include <lxlib/xmlinifile.h>
#include <velmdm/tdm.h>
#include <velmlib/colorgridutils.h>
#include <velmlib/fieldutils.h>
#include <velmlib/velmutils.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

// Set by the constructor and cleared by the destructor only while it still points at that
// instance.
TVelmApplication *VelmApplication = nullptr;

namespace {

const char kSettingsFile[] = "Velmor5.xml";
const char kUserColorSettingsFile[] = "UserColorSettings.xml";

// Each hook left empty gets its default (Ctrl key state, confirmation, information or error box),
// while given hooks are kept, so a caller can replace any subset.
TVelmApplication::SettingsHooks withDefaults(TVelmApplication::SettingsHooks hooks)
{
    if (!hooks.ctrlHeld)
        hooks.ctrlHeld = [] {
            return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
        };
    if (!hooks.ask)
        hooks.ask = [](const QString &question) { return MsgConfirmation(question); };
    if (!hooks.inform)
        hooks.inform = [](const QString &message) { MsgInformation(message); };
    if (!hooks.error)
        hooks.error = [](const QString &message) { MsgError(message); };
    return hooks;
}

// Copies the defaults over the settings file; raises naming the files when that fails.
void copyDefaults(const QString &defaultsFile, const QString &settingsFile)
{
    // Checked before anything is removed, so a missing defaults file leaves the old settings file
    // in place.
    if (!QFileInfo(defaultsFile).isFile())
        throw LxError(
                FormatText(LxTr("Файл настроек по умолчанию \"%s\" не найден."), {defaultsFile}));
    // QFile::copy fails when the target exists, so the old file must go first.
    QFile::remove(settingsFile);
    if (!QFile::copy(defaultsFile, settingsFile))
        throw LxError(QStringLiteral("%1 -> %2: %3")
                              .arg(defaultsFile,
                                   settingsFile,
                                   LxTr("Не удалось скопировать настройки по умолчанию")));
    // The copy is made writable by its owner so that Unprepare can save the settings over it.
    QFile::setPermissions(settingsFile, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

TVelmApplication::TVelmApplication(StartMode mode, QObject *parent)
    : QObject(parent)
    , m_mode(mode)
{
    VelmApplication = this;
    Initialize();
}

TVelmApplication::~TVelmApplication()
{
    ::Log(QStringLiteral("Start application destroying"), elInfo);
    // Unprepare can raise while saving or logging out; catching std::exception lets the data
    // module and the temporary folder still be released.
    try {
        Unprepare();
    } catch (const std::exception &error) {
        ::Log(ErrorMessage(error), elAppException);
    }
    DestroyDM();
    if (!m_tempDir.isEmpty())
        ClearDir(m_tempDir, true);
    ::Log(QStringLiteral("End application destroying. RefCount=") + QString::number(m_refCount),
          m_refCount != 0 ? elError : elInfo);
    // A second instance may have replaced the global; only the matching instance clears it.
    if (VelmApplication == this)
        VelmApplication = nullptr;
}

void TVelmApplication::Initialize()
{
    ::Log(QStringLiteral("Start application initializing"), elInfo);
    m_prepared = false;
    m_loggedIn = false;
    m_tempDir = CreateTempDir(QStringLiteral("velm"));
    m_userOptions = CoLxParams::Create();
    m_settings = EmptySettings();
    ::Log(QStringLiteral("Start datamodule initializing"), elInfo);
    // CreateDM must come first: the next line reaches the data module through DM.
    CreateDM();
    DM->SetTempDir(m_tempDir);
    ::Log(QStringLiteral("End datamodule initializing"), elInfo);
    ::Log(QStringLiteral("End application initializing"), elInfo);
}

// Holds the windows-1251 declaration and an empty Props root, and is replaced when Prepare loads
// the real file.
QDomDocument TVelmApplication::EmptySettings()
{
    QDomDocument document;
    document.appendChild(document.createProcessingInstruction(
            QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"windows-1251\"")));
    document.appendChild(document.createElement(QStringLiteral("Props")));
    return document;
}

bool TVelmApplication::Login(const QString &user, const QString &password, bool showLoginDialog)
{
    // A repeated call returns false without asking the data module again, so true means only that
    // this call logged in.
    if (m_loggedIn)
        return false;
    m_loggedIn = DM->Login(user, password, showLoginDialog);
    return m_loggedIn;
}

// For example, temporary folder "/tmp/velm1" gives "/tmp/velm1/Velmor5.xml".
QString TVelmApplication::SettingsFileName(const QString &tempDir)
{
    return QDir(tempDir).filePath(QLatin1String(kSettingsFile));
}

QString TVelmApplication::UserColorSettingsFileName(const QString &tempDir)
{
    return QDir(tempDir).filePath(QLatin1String(kUserColorSettingsFile));
}

void TVelmApplication::LoadSettings(QDomDocument &settings,
                                    const QString &tempDir,
                                    const QString &defaultsFile,
                                    const SettingsHooks &givenHooks)
{
    const SettingsHooks hooks = withDefaults(givenHooks);
    const QString settingsFile = SettingsFileName(tempDir);
    // Holding Ctrl during start offers the defaults; the splash is hidden so it cannot cover the
    // question.
    if (hooks.ctrlHeld()) {
        SplashVisible(false);
        if (hooks.ask(LxTr("Хотите использовать настройки по умолчанию?")))
            copyDefaults(defaultsFile, settingsFile);
        SplashVisible(true);
    }
    // A missing or broken file is logged and reported, then replaced by the defaults and loaded
    // again; a failing copy or second load raises out to Prepare.
    try {
        Windows1251Xml::load(settings, settingsFile);
    } catch (const LxError &error) {
        ::Log(error.message(), elAppException);
        // A stay-on-top splash would cover the box and the start would seem to hang.
        SplashVisible(false);
        hooks.inform(LxTr("Файл настроек отсутствует или повреждён. \r\n"
                          "Будут использованы настройки по умолчанию."));
        SplashVisible(true);
        copyDefaults(defaultsFile, settingsFile);
        Windows1251Xml::load(settings, settingsFile);
    }
}

void TVelmApplication::LoadUserOptions()
{
    m_userOptions->Clear();
    QByteArray blob = DM->UserOptionsBlob();
    // No stored blob leaves the options empty after the Clear above.
    if (blob.isEmpty())
        return;
    QBuffer stream(&blob);
    stream.open(QIODevice::ReadOnly);
    try {
        m_userOptions->LoadFromStream(stream);
    } catch (const LxError &error) {
        // The stored set stays in the database untouched; this run goes on without it.
        ::Log(QStringLiteral("User options: ") + error.message(), elAppException);
        m_userOptions->Clear();
    }
}

void TVelmApplication::Prepare()
{
    ::Log(QStringLiteral("Start application preparing"), elInfo);
    // Any failure below releases what was built and raises again, leaving m_prepared false so
    // Unprepare saves nothing.
    try {
        LoadSettings(m_settings,
                     m_tempDir,
                     GetFullFileName(QStringLiteral("OptionsPath"),
                                     QStringLiteral("DefaultSettings.xml")),
                     m_settingsHooks);
        SetAppSettings(m_settings);
        LoadUserOptions();
        LoadColorSettings(
                GetFullFileName(QStringLiteral("OptionsPath"), QStringLiteral("ColorSettings.xml")),
                UserColorSettingsFileName(m_tempDir));
        LoadFieldRepository();
        SplashStatus(QString::fromUtf8(LxTrNoop("Загрузка модулей")));
        CreatePlugins();
        // An existing main window is kept, so a repeated Prepare does not make a second one.
        if (!m_mainWindow) {
            SplashStatus(QString::fromUtf8(LxTrNoop("Создание главного окна")));
            m_mainWindow = new TfmStudentList(this);
        }
    } catch (...) {
        // What was made goes again, the plug-ins before the data module; the settings document
        // is not saved, so the user's record keeps what it had.
        ReleasePrepared();
        throw;
    }
    // A plug-in connected at start may have asked for the data object before the register
    // existed; it follows the register from now on.
    if (m_data && !m_data->Attached())
        m_data->Attach(m_mainWindow->Register());
    m_prepared = true;
    ::Log(QStringLiteral("End application preparing"), elInfo);
}

// Errors are shown but not raised, so Prepare goes on without the field repository.
void TVelmApplication::LoadFieldRepository()
{
    try {
        LoadFieldsRep(GetFullFileName(QStringLiteral("OptionsPath"), QStringLiteral("fields.xml")));
    } catch (const LxError &error) {
        // Without the fields the register cannot be built; the rest of the program still works.
        ::Log(error.message(), elAppException);
        SplashVisible(false);
        // m_settingsHooks may hold empty members, so defaults are filled in for this call.
        withDefaults(m_settingsHooks).error(error.message());
        SplashVisible(true);
    }
}

void TVelmApplication::Unprepare()
{
    // Only a completed Prepare is undone, so the settings file is never overwritten with the empty
    // document.
    if (!m_prepared)
        return;
    ::Log(QStringLiteral("Start application unpreparing"), elInfo);
    ReleasePrepared();
    // ReleasePrepared clears only the application-wide settings, so m_settings still holds what is
    // saved here.
    Windows1251Xml::save(m_settings, SettingsFileName(m_tempDir));
    if (DM)
        DM->Logout();
    m_prepared = false;
    ::Log(QStringLiteral("End application unpreparing"), elInfo);
}

// Releases in a fixed order: plug-ins, the data object's link to the register, the main window,
// fields, user options, the data object, and finally the application settings.
void TVelmApplication::ReleasePrepared()
{
    ReleasePlugins();
    // The register is torn down without raising the data object's events any more.
    if (m_data)
        m_data->Detach();
    delete m_mainWindow.data();
    FreeFieldsRep();
    m_userOptions->Clear();
    ReleaseData();
    SetAppSettings(QDomDocument());
}

// Both calls are queued, so they run once control returns to the event loop rather than inside the
// caller.
void TVelmApplication::Quit()
{
    if (m_mainWindow && m_mainWindow->isVisible())
        QMetaObject::invokeMethod(m_mainWindow.data(), &QWidget::close, Qt::QueuedConnection);
    if (QCoreApplication::instance())
        QMetaObject::invokeMethod(
                QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

void TVelmApplication::CreatePlugins()
{
    // Repeated calls keep the existing plug-ins; AddRef takes the reference that ReleasePlugins
    // gives back.
    if (m_plugins)
        return;
    m_plugins = new TVelmPlugins;
    m_plugins->AddRef();
    m_plugins->Init(this);
    m_plugins->Update();
}

void TVelmApplication::ReleasePlugins()
{
    // The member is cleared before Release, so a second call finds nothing and releases nothing
    // twice.
    if (TVelmPlugins *plugins = std::exchange(m_plugins, nullptr))
        plugins->Release();
}

void TVelmApplication::ReleaseData()
{
    if (TVelmData *data = std::exchange(m_data, nullptr)) {
        data->Detach();
        data->Release();
    }
}

// Raises instead of returning null, so callers may use the reference directly.
TfmStudentList &TVelmApplication::RequireMainWindow() const
{
    if (!m_mainWindow)
        throw LxError(LxTr("Главное окно программы не создано."));
    return *m_mainWindow;
}

bool TVelmApplication::Visible() const
{
    return m_mainWindow && m_mainWindow->isVisible();
}

void TVelmApplication::SetVisible(bool visible)
{
    // Raises even when there is no main window; after login, a missing window is silently ignored.
    if (!m_loggedIn)
        throw LxError(LxTr("Не произведен вход в программу."));
    if (m_mainWindow)
        m_mainWindow->setVisible(visible);
}

TfmStudentList *TVelmApplication::MainWindow() const
{
    return m_mainWindow;
}

bool TVelmApplication::PluginsAllowClose()
{
    // With no plug-ins loaded, closing is always allowed.
    return !m_plugins || m_plugins->BeforeApplClose();
}

IVelmPlugins *TVelmApplication::Plugins()
{
    return m_plugins;
}

// A level outside the range from elFatalError to elInfo is clamped to the nearer bound before
// logging.
void TVelmApplication::Log(const QString &message, int level)
{
    ::Log(message, TErrorLevels(qBound(int(elFatalError), level, int(elInfo))));
}

QString TVelmApplication::TempDir() const
{
    // Adds a trailing slash, so "/tmp/velm1" becomes "/tmp/velm1/"; an empty value stays empty.
    if (m_tempDir.isEmpty() || m_tempDir.endsWith(QLatin1Char('/')))
        return m_tempDir;
    return m_tempDir + QLatin1Char('/');
}

IVelmData *TVelmApplication::Data()
{
    // Created once on first request, with one reference held by the application until ReleaseData.
    if (!m_data) {
        m_data = new TVelmData;
        m_data->AddRef();
    }
    // Plug-ins connected at start may ask before the register exists; it attaches later.
    if (!m_data->Attached() && m_mainWindow)
        m_data->Attach(m_mainWindow->Register());
    return m_data;
}

void TVelmApplication::Journal(const QString &msg,
                               const QVariant &mname,
                               const QVariant &action,
                               int transactionHandle,
                               int parentId)
{
    // DM is null when the data module is missing, and the journal needs it.
    if (!DM)
        throw LxError(LxTr("Не произведен вход в программу."));
    DM->Journal(msg, mname, action, transactionHandle, parentId);
}

QDate TVelmApplication::CurrentDate() const
{
    // Raises when there is no main window, or when the window has no open register.
    const TStudentRegister *studentRegister = RequireMainWindow().Register();
    if (!studentRegister)
        throw LxError(LxTr("Список студентов не открыт."));
    return studentRegister->CurrentDate();
}

void TVelmApplication::SetCurrentDate(const QDate &date)
{
    TStudentRegister *studentRegister = RequireMainWindow().Register();
    if (!studentRegister)
        throw LxError(LxTr("Список студентов не открыт."));
    studentRegister->SetStatusDate(date);
}

void TVelmApplication::SaveUserOptions()
{
    if (!DM || !m_loggedIn)
        throw LxError(LxTr("Не произведен вход в программу."));
    // The options are stored in the database as a byte blob, and LoadUserOptions reads that blob
    // back on the next Prepare.
    DM->SaveUserOptionsBlob(m_userOptions->SaveToBytes());
}

void TVelmApplication::SaveUserColorSettings()
{
    if (!DM || !m_loggedIn)
        throw LxError(LxTr("Не произведен вход в программу."));
    // The stored text is read back as the windows-1251 its declaration names.
    DM->SaveUserColorSettingsBlob(Windows1251Xml::toBytes(XmlUserColorSettings));
}

void TVelmApplication::ScreenRefresh()
{
    if (!m_mainWindow)
        return;
    // The grid repaints at once, and processEvents then handles other pending events, so a long
    // operation still shows progress.
    if (TStudentGrid *grid = m_mainWindow->Grid())
        grid->viewport()->repaint();
    QCoreApplication::processEvents();
}
