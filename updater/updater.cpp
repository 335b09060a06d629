/*
 * Runs one update session. Run loads the updater.pass settings script, which names the program,
 * database and installed version, then checks the program's mutex and settles the database user
 * and password. It then either applies each CLIENT_UPDATES package newer than the installed build
 * or, with -dbupdate, one package file. Each package is a zip unpacked to a temporary folder,
 * whose update.pass runs in a script engine given the shared database objects and UI functions.
 * User interaction goes through IUpdaterUi. Exceptions become an error box, except SilentEnd,
 * which ends quietly.
 */
#include "updater.h"

#include "updatertr.h"

#include "updaterui.h"

#include <lxlib/credentials.h>
#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <lxlib/lxutils.h>
#include <lxlib/namedmutex.h>
#include <lxlib/registry.h>
#include <lxlib/userclient.h>
#include <lxlib/zipextract.h>
#include <velmfb/database.h>
#include <velmfb/error.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmscript/engine.h>
#include <velmscriptdb/databaseclasses.h>
#include <velmscriptdb/filefunctions.h>
#include <velmscriptdb/scriptdatabase.h>
#include <velmscriptdb/scripttransaction.h>
#include <velmscriptdb/sqlscripter.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QSettings>
#include <QThread>

namespace {

// The package script's name inside each extracted zip: applyPackage requires the file and
// runUpdateScript compiles it.
const char kScriptName[] = "update.pass";

// Ends the run without an error box: a cancelled password dialog, the script's Abort.
struct SilentEnd
{
    // The reason is only written to the log, never shown.
    QString why;
};

QString describe(const script::ScriptError &error)
{
    return error.message + QStringLiteral(" at ") + error.pos.text();
}

} // namespace

// Holds one connection and its single transaction for the whole run. The script wrappers refer to
// these same objects, so what a package script does through DB, Tran and SQLScript lands on the
// transaction the updater commits or rolls back. Members are built in declaration order, each from
// the ones above it, so the order cannot change.
class TUpdater::Data
{
public:
    fb::Database database;
    fb::Transaction transaction{database};
    scriptdb::TScriptDatabase scriptDatabase{database};
    scriptdb::TScriptTransaction scriptTransaction{transaction};
    scriptdb::TSqlScripter scripter{transaction};
};

// Later code joins file names straight onto m_updaterDir. arguments[0] is the program name, and
// option scanning starts at index 1.
TUpdater::TUpdater(IUpdaterUi &ui, const QString &updaterDir, const QStringList &arguments)
    : m_ui(ui)
    , m_updaterDir(AddSlash2(updaterDir))
    , m_arguments(arguments)
{}

TUpdater::~TUpdater() = default;

// The settings used when updater.pass is absent, and the text written out as that file when the
// folder allows it. The mutex name, caption, URL and client library are fixed; the other functions
// read the product key in the registry.
QString TUpdater::DefaultSettingsScript()
{
    // NOTR: a script; the program's caption in it is the product's name
    return QStringLiteral(R"(// Settings of the updater: what it updates and where the database is.

function GetAppMutexName: string;
begin
  Result := 'Velmor5_mutex';
end;

function GetAppCaption: string;
begin
  Result := 'Велмор 5';
end;

function GetAppURL: string;
begin
  Result := 'https://velmor.example/';
end;

function GetAppExeName: string;
begin
  Result := AddSlash2(GetRegValue(rgVelmKey, rgBinPath)) + 'velmor';
end;

function GetServerName: string;
begin
  Result := GetRegValue(rgVelmKey, rgServerName);
end;

function GetDBName: string;
begin
  Result := GetRegValue(rgVelmKey, rgDBName);
end;

function GetLang: string;
begin
  Result := GetRegValue(rgVelmKey, rgLang);
end;

function GetAppVersion: string;
begin
  Result := GetRegValue(rgVelmKey, rgVersion);
end;

function GetLibraryName: string;
begin
  Result := 'libfbclient.so.2';
end;

begin
end.
)");
}

int TUpdater::Run()
{
    // Any argument after the program name that equals debug or -debug, in any case, turns debug on
    // and raises DebugLevel from 3 to 5.
    const bool debug
            = std::any_of(m_arguments.begin() + 1, m_arguments.end(), [](const QString &a) {
                  return a.compare(QLatin1String("debug"), Qt::CaseInsensitive) == 0
                         || a.compare(QLatin1String("-debug"), Qt::CaseInsensitive) == 0;
              });
    DebugLevel = debug ? 5 : 3;
    Warninglevel = 0;
    // The machine's installation is not the user's: what the updater and the programs it runs
    // record goes to the user's layer of the registry.
    qputenv("VELMOR_REGISTRY_LAYER", "user");
    try {
        // Settings come first because the mutex name and everything after depend on them. A
        // failure here shows an error and returns 1.
        loadSettings();
    } catch (const std::exception &error) {
        const QString message = ErrorMessage(error);
        Log(message, elAppException);
        m_ui.ShowError(message);
        return 1;
    }
    Log(QStringLiteral("Begin update"), elInfo);
    // When another run holds the mutex, checkMutex has already shown the error, so Run only
    // returns 1.
    if (!checkMutex())
        return 1;
    // Credentials are settled into m_user and m_password now; connect reads them later.
    readCommandLine();

    int code = 0;
    try {
        // Data is built inside the try, so a failure to construct it ends in an error box like any
        // other.
        m_data = std::make_unique<Data>();
        // Runs before each scripted SQL statement. If a progress bar is shown (position 0 or
        // more), the statement is logged with the position and the bar moves one step, so
        // ShowProgress(Max) with Max equal to the statement count fills the bar. Otherwise only
        // the text is logged.
        m_data->scripter.SetBeforeStatement([this](const fb::ScriptStatement &statement) {
            const int position = m_ui.ProgressPosition();
            if (position >= 0) {
                Log(QStringLiteral("Pos = %1; Execute SQL:\r\n%2")
                            .arg(position)
                            .arg(statement.text),
                    elInfo);
                m_ui.StepProgress();
            } else {
                Log(QStringLiteral("Execute SQL:\r\n") + statement.text, elInfo);
            }
        });
        // Every failed statement is logged and raised to the script. Unless the script handles it,
        // runMain then fails and runUpdateScript rolls back.
        m_data->scripter.SetOnError(
                [](const fb::ScriptStatement &statement, const fb::Error &error) {
                    Log(QStringLiteral("Execute:\r\n") + statement.text
                                + QStringLiteral("\r\nError:\r\n") + error.message(),
                        elAppException);
                    return fb::ScriptRunner::ErrorAction::Raise;
                });
        QString packageFile;
        // The value follows the option, so the last argument is never read as an option; with
        // several -dbupdate options the last wins. Example: -dbupdate /tmp/p.zip sets packageFile
        // to /tmp/p.zip.
        for (int i = 1; i + 1 < m_arguments.size(); ++i) {
            if (m_arguments.at(i).compare(QLatin1String("-dbupdate"), Qt::CaseInsensitive) == 0)
                packageFile = m_arguments.at(i + 1);
        }
        if (packageFile.isEmpty())
            clientUpdate();
        else
            databaseUpdate(packageFile);
        Log(QStringLiteral("End update"), elInfo);
    } catch (const SilentEnd &end) {
        Log(QStringLiteral("Silent abort: ") + end.why, elInfo);
        code = 1;
    } catch (const std::exception &error) {
        const QString message = ErrorMessage(error);
        Log(message, elAppException);
        m_ui.ShowError(message);
        code = 1;
    }
    // This cleanup runs on every path out of the try. m_data is null when Data's construction
    // threw, hence the check.
    m_ui.HideProgress();
    m_ui.CloseUpdateWindow();
    if (m_data && m_data->database.isConnected())
        m_data->database.disconnect();
    return code;
}

void TUpdater::loadSettings()
{
    // When this file is absent, the default script is saved there and later runs compile that file
    // instead.
    const QString fileName = m_updaterDir + QStringLiteral("updater.pass");
    bool fromFile = true;
    if (!QFileInfo::exists(fileName)) {
        // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves
        // no partial updater.pass.
        QSaveFile file(fileName);
        const QByteArray text = DefaultSettingsScript().toUtf8();
        // An installed updater's folder is not the user's to write: the default serves then.
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
            Log(QStringLiteral("Cannot write %1 (%2); the default settings are used")
                        .arg(fileName, file.errorString()),
                elWarning);
            fromFile = false;
        }
    }
    // Passing false keeps out DB, Tran, SQLScript and TempDir, which live in m_data, and m_data is
    // not yet created when settings load.
    m_settings = std::make_unique<script::Engine>();
    installEnvironment(*m_settings, false);
    // The fallback compiles the built-in text under the same name, so its errors read the same as
    // the file's.
    if (fromFile ? !m_settings->compileFile(fileName)
                 : !m_settings->compile(DefaultSettingsScript(), QStringLiteral("updater.pass")))
        throw LxError(QStringLiteral("updater.pass: ") + describe(m_settings->compileError()));
    // runMain executes only the script's main block; the settings functions are called later, one
    // at a time, through setting.
    if (m_settings->runMain() != script::Status::Ok)
        throw LxError(QStringLiteral("updater.pass: ") + m_settings->runtimeError().text());
    // GetLang is optional. A non-empty result sets LANGUAGE before LxBindDomain binds the
    // updater's translations; an empty one keeps the inherited value.
    if (m_settings->hasFunction(QStringLiteral("GetLang"))) {
        const QString language = setting(QStringLiteral("GetLang"));
        if (!language.isEmpty())
            qputenv("LANGUAGE", language.toUtf8());
    }
    LxBindDomain(UpdaterDomain);
}

// Calls one settings function with no arguments and returns its result as text. A missing function
// or a runtime error becomes an LxError that carries the function's name.
QString TUpdater::setting(const QString &function) const
{
    if (!m_settings->hasFunction(function))
        throw LxError(FormatText(UpdTr("В файле updater.pass нет функции %s."), {function}));
    script::Value result;
    if (m_settings->call(function, {}, &result) != script::Status::Ok)
        throw LxError(QStringLiteral("updater.pass, ") + function + QStringLiteral(": ")
                      + m_settings->runtimeError().text());
    return result.toString();
}

bool TUpdater::checkMutex()
{
    // Without GetAppMutexName, a fixed fallback name is used.
    const QString name = m_settings->hasFunction(QStringLiteral("GetAppMutexName"))
                                 ? setting(QStringLiteral("GetAppMutexName"))
                                 : QStringLiteral("LxUpdater_mutex");
    NamedMutex mutex(name);
    QElapsedTimer timer;
    timer.start();
    // Polls every 50 ms until m_mutexWait milliseconds pass; with 200 that is about five tries.
    bool locked = mutex.tryLock();
    while (!locked && timer.elapsed() < m_mutexWait) {
        QThread::msleep(50);
        locked = mutex.tryLock();
    }
    // The codes of a wait on a mutex: 0 taken, 258 timed out.
    Log(QStringLiteral("Result of WaitForSingleObject: %1").arg(locked ? 0 : 258), elInfo);
    // The mutex is only tested, not held: it is unlocked at once, so the run does not block the
    // program it later starts.
    if (locked) {
        mutex.unlock();
        return true;
    }
    Log(QStringLiteral("Mutex error"), elError);
    // The caption is optional in the message: if GetAppCaption fails, the error shows an empty
    // name instead of raising a second error.
    QString caption;
    try {
        caption = setting(QStringLiteral("GetAppCaption"));
    } catch (const std::exception &) {
    }
    m_ui.ShowError(FormatText(UpdTr("Необходимо завершить программу \"%s\" или другие обновления."),
                              {caption}));
    return false;
}

void TUpdater::readCommandLine()
{
    QString user;
    QString password;
    bool userGiven = false;
    bool passwordGiven = false;
    // Each -U or -P, in any case, takes the argument after it, and a later one overrides an
    // earlier one.
    for (int i = 1; i + 1 < m_arguments.size(); ++i) {
        const QString &option = m_arguments.at(i);
        if (option.compare(QLatin1String("-U"), Qt::CaseInsensitive) == 0) {
            user = m_arguments.at(i + 1);
            userGiven = true;
        } else if (option.compare(QLatin1String("-P"), Qt::CaseInsensitive) == 0) {
            password = m_arguments.at(i + 1);
            passwordGiven = true;
        }
    }
    QString inheritedUser;
    QString inheritedPassword;
    // Inherited credentials fill what the command line left out. An absent user becomes the
    // inherited one, or SYSDBA when none was inherited.
    const bool inherited = TakeInheritedCredentials(inheritedUser, inheritedPassword);
    if (!userGiven)
        user = inherited ? inheritedUser : QStringLiteral("SYSDBA");
    // The inherited password is used only when no user was given or the given user matches the
    // inherited one. Example: -U ADMIN with inherited user OPER gets DefaultPassword, not OPER's
    // password.
    if (!passwordGiven)
        password = inherited && (!userGiven || user == inheritedUser)
                           ? inheritedPassword
                           : QString::fromLatin1(DefaultPassword);
    m_user = user;
    m_password = password;
}

void TUpdater::prepareConnection()
{
    const QString server = setting(QStringLiteral("GetServerName"));
    const QString path = setting(QStringLiteral("GetDBName"));
    const QString library = setting(QStringLiteral("GetLibraryName"));
    // When the library setting is a path, the working directory moves to its folder; a bare file
    // name leaves it alone.
    const QString libraryDir = QFileInfo(library).path();
    if (library.contains(QLatin1Char('/')) && !libraryDir.isEmpty())
        QDir::setCurrent(libraryDir);
    // An empty server, or $Personal in any case, means a personal database named by its bare path.
    // Otherwise the name is server:path.
    m_personal = server.isEmpty()
                 || server.compare(QLatin1String("$Personal"), Qt::CaseInsensitive) == 0;
    fb::ConnectParams params;
    params.databaseName = m_personal ? path : server + QLatin1Char(':') + path;
    params.charset = QStringLiteral("WIN1251");
    params.dialect = 3;
    params.role = QStringLiteral("VELMOR_OPERATOR");
    params.userName = m_user;
    params.password = m_password;
    m_data->database.setParams(params);
}

// Makes up to ConnectAttempts tries. An empty user or password opens the dialog, and Cancel there
// returns false. A failed try clears the password so the next one asks again. For a personal
// database it then waits a second instead of showing the error; for a server it shows each error.
bool TUpdater::connect()
{
    fb::Database &database = m_data->database;
    for (int attempt = 1; attempt <= ConnectAttempts; ++attempt) {
        Log(QStringLiteral("TryDBConnect(%1)").arg(attempt), elInfo);
        const fb::ConnectParams &params = database.params();
        // The password stays out of the log, which outlives the run.
        Log(QStringLiteral("DBParams:\r\nuser_name=%1\r\nsql_role_name=%2\r\nlc_ctype=%3\r\n"
                           "database=%4")
                    .arg(params.userName, params.role, params.charset, params.databaseName),
            elInfo);
        Log(QStringLiteral("Begin DBBeforeConnect"), elInfo);
        if (m_user.isEmpty() || m_password.isEmpty()) {
            if (!m_ui.AskPassword(m_user, m_password)) {
                Log(QStringLiteral("DBBeforeConnect canceled"), elInfo);
                return false;
            }
        }
        Log(QStringLiteral("End DBBeforeConnect. UserName=%1  Password=%2")
                    .arg(m_user, m_password.isEmpty() ? QString() : QStringLiteral("***")),
            elInfo);
        // The dialog may have changed both, so the params are refreshed before each connect.
        database.params().userName = m_user;
        database.params().password = m_password;
        try {
            database.connect();
            return true;
        } catch (const std::exception &error) {
            const QString message = ErrorMessage(error);
            Log(message, elAppException);
            m_password.clear();
            if (m_personal)
                m_ui.Wait(1000);
            else
                m_ui.ShowError(message);
        }
    }
    return false;
}

// One CLIENT_UPDATES row as the client loop uses it: version text, build number, updater flag and
// zip bytes.
struct TUpdater::Package
{
    QString version;
    int build = 0;
    bool isUpdater = false;
    QByteArray file;
};

void TUpdater::clientUpdate()
{
    Log(QStringLiteral("Begin client update"), elInfo);
    // A cancelled or failed connection ends silently; connect has already shown any server error.
    prepareConnection();
    if (!connect())
        throw SilentEnd{QStringLiteral("no connection")};

    const QString installed = setting(QStringLiteral("GetAppVersion"));
    std::vector<Package> packages;
    {
        fb::Transaction &tran = m_data->transaction;
        tran.ensureStarted();
        // The installed version's build number bounds the query, and rows come back in build
        // order, which is the order packages are applied.
        fb::Query query(tran,
                        QStringLiteral("SELECT UPD_VERSION, UPD_DATE, UPD_FILE, UPD_ISUPDATER, "
                                       "UPD_BUILD FROM CLIENT_UPDATES where UPD_BUILD > %1 "
                                       "order by UPD_BUILD")
                                .arg(BuildNumber(installed)));
        query.execute();
        while (query.next()) {
            Package package;
            package.version = query.value(0).toString();
            package.file = query.value(2).toByteArray();
            package.isUpdater = !query.isNull(3) && query.value(3).toInt() != 0;
            package.build = query.value(4).toInt();
            packages.push_back(std::move(package));
        }
        query.close();
        // Committing ends the read, so the shared transaction is not left open when package
        // scripts start.
        tran.commit();
    }

    if (!packages.empty()) {
        const QString caption = setting(QStringLiteral("GetAppCaption"));
        QStringList stages;
        QString previous = installed;
        for (const Package &package : packages) {
            if (package.isUpdater)
                break;
            stages << FormatText(UpdTr("Обновление версии %s до версии %s"),
                                 {previous, package.version});
            previous = package.version;
        }
        m_ui.PrepareUpdateWindow(caption, stages);
        // Stage 0 marks the first package as running. After each package the next index is set, so
        // the final index equals the number of packages applied.
        m_ui.SetRunningStage(0);

        const Package *last = nullptr;
        bool exhausted = true;
        // Before each package the window is shown if it is not visible, including when something
        // closed it, and the UI waits m_packagePause.
        for (size_t i = 0; i < packages.size(); ++i) {
            const Package &package = packages[i];
            if (package.isUpdater) {
                exhausted = false;
                break;
            }
            if (!m_ui.UpdateWindowVisible())
                m_ui.ShowUpdateWindow();
            m_ui.Wait(m_packagePause);
            applyPackage(package.version, package.file, QStringLiteral("Vlm"));
            last = &package;
            m_ui.SetRunningStage(int(i) + 1);
        }
        // A package whose script records no version would bring the host back here forever.
        if (last && BuildNumber(setting(QStringLiteral("GetAppVersion"))) < last->build)
            throw LxError(FormatText(UpdTr("Обновление до версии %s не записало новую версию "
                                           "программы (значение Version)."),
                                     {last->version}));
        // The success message appears only when packages were applied and no updater row stopped
        // the loop.
        if (exhausted && last)
            m_ui.ShowInformation(UpdTr("Обновление установлено успешно."));
    }
    // The host starts whether or not any package was applied.
    startHost();
    Log(QStringLiteral("End client update"), elInfo);
    m_ui.CloseUpdateWindow();
}

// Applies one package file and starts no host. Unlike clientUpdate it only sets the connection
// parameters, leaving any connection to the package script through DB.
void TUpdater::databaseUpdate(const QString &packageFile)
{
    Log(QStringLiteral("Begin database update"), elInfo);
    prepareConnection();
    QFile file(packageFile);
    if (!file.open(QIODevice::ReadOnly))
        throw LxError(FormatText(UpdTr("Не удалось открыть файл \"%s\": %s"),
                                 {packageFile, file.errorString()}));
    const QByteArray zip = file.readAll();
    file.close();
    // The file name serves as the version, so /tmp/p.zip runs with NewVersion p.zip, and its
    // temporary folder uses the LxUpdater prefix.
    applyPackage(QFileInfo(packageFile).fileName(), zip, QStringLiteral("LxUpdater"));
    Log(QStringLiteral("End database update"), elInfo);
    if (m_data->database.isConnected())
        m_data->database.disconnect();
}

void TUpdater::applyPackage(const QString &version,
                            const QByteArray &zip,
                            const QString &tempPrefix)
{
    // m_tempDir and m_newVersion are set before the script engine is built, because
    // installEnvironment reads them for TempDir and NewVersion.
    const QString dir = CreateTempDir(tempPrefix);
    m_tempDir = dir;
    Log(QStringLiteral("Begin update to version: ") + version, elInfo);
    m_newVersion = version;
    try {
        QBuffer buffer;
        buffer.setData(zip);
        buffer.open(QIODevice::ReadOnly);
        TZipExtractor().Extract(buffer, version, dir);
        if (!QFileInfo(dir + QLatin1String(kScriptName)).isFile())
            throw LxError(FormatText(UpdTr("Пакет \"%s\" не содержит файла %s."),
                                     {version, QLatin1String(kScriptName)}));
        runUpdateScript(dir, version);
    } catch (...) {
        m_ui.HideProgress();
        QDir(dir).removeRecursively();
        throw;
    }
    QDir(dir).removeRecursively();
    Log(QStringLiteral("End update to version: ") + version, elInfo);
    // m_applied gains each version whose script finished.
    m_applied << version;
}

void TUpdater::runUpdateScript(const QString &dir, const QString &version)
{
    // A fresh engine per package, so nothing a script defines carries into the next; the database
    // objects in m_data are shared across packages.
    script::Engine engine;
    installEnvironment(engine, true);
    fb::Transaction &tran = m_data->transaction;
    const QString fileName = dir + QLatin1String(kScriptName);
    if (!engine.compileFile(fileName))
        throw LxError(
                FormatText(UpdTr("Пакет \"%s\", %s: %s"),
                           {version, QLatin1String(kScriptName), describe(engine.compileError())}));
    const script::Status status = engine.runMain();
    // A failed or aborted script rolls back whatever it left open on the shared transaction. Abort
    // then ends quietly, and any other runtime error is shown with the package and script names.
    if (status != script::Status::Ok) {
        if (tran.isActive())
            tran.rollback();
        if (status == script::Status::Aborted)
            throw SilentEnd{QStringLiteral("Abort in ") + QLatin1String(kScriptName)
                            + QLatin1Char(' ') + version};
        throw LxError(
                FormatText(UpdTr("Пакет \"%s\", %s: %s"),
                           {version, QLatin1String(kScriptName), engine.runtimeError().text()}));
    }
    // What the script did not end stands: it ran to its end.
    if (tran.isActive())
        tran.commit();
}

void TUpdater::startHost()
{
    // The host gets the session's user and password through an environment variable, and -UPD as
    // its only argument.
    const QString program = setting(QStringLiteral("GetAppExeName"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(CredentialsVariable), CredentialsText(m_user, m_password));
    // The host writes the machine's registry as it always does.
    environment.remove(QStringLiteral("VELMOR_REGISTRY_LAYER"));
    Log(QStringLiteral("Start ") + program, elInfo);
    // A failed start shows an error but does not fail the run, and m_hostStarted stays false.
    if (!m_ui.StartProgram(program, {QStringLiteral("-UPD")}, environment)) {
        m_ui.ShowError(FormatText(UpdTr("Не удалось запустить программу \"%s\"."), {program}));
        return;
    }
    m_hostStarted = true;
}

// Defines the names both kinds of script see: the registry key constants, UpdaterDir, NewVersion,
// UserClientDir and the helper functions. With updateScript set, it also exposes the shared
// database objects and TempDir.
void TUpdater::installEnvironment(script::Engine &engine, bool updateScript)
{
    using script::Args;
    using script::Value;
    scriptdb::RegisterDatabaseClasses(engine);

    // These are the value names the scripts pass to GetRegValue and SetRegValue; note that rgLang
    // maps to Language.
    engine.addConstant(QStringLiteral("rgVelmKey"), Value(rgVelmKey()));
    engine.addConstant(QStringLiteral("rgAppPath"), Value("AppPath"));
    engine.addConstant(QStringLiteral("rgBinPath"), Value("BinPath"));
    engine.addConstant(QStringLiteral("rgOptionsPath"), Value("OptionsPath"));
    engine.addConstant(QStringLiteral("rgVersion"), Value("Version"));
    engine.addConstant(QStringLiteral("rgServerName"), Value("ServerName"));
    engine.addConstant(QStringLiteral("rgDBName"), Value("DBName"));
    engine.addConstant(QStringLiteral("rgLang"), Value("Language"));
    engine.addVariable(QStringLiteral("UpdaterDir"), QStringLiteral("string"), Value(m_updaterDir));
    engine.addVariable(QStringLiteral("NewVersion"), QStringLiteral("string"), Value(m_newVersion));
    engine.addVariable(
            QStringLiteral("UserClientDir"), QStringLiteral("string"), Value(UserClientDir()));
    if (updateScript) {
        engine.addObject(
                QStringLiteral("DB"), QStringLiteral("TpFIBDatabase"), &m_data->scriptDatabase);
        engine.addObject(QStringLiteral("Tran"),
                         QStringLiteral("TpFIBTransaction"),
                         &m_data->scriptTransaction);
        engine.addObject(
                QStringLiteral("SQLScript"), QStringLiteral("TpFIBScripter"), &m_data->scripter);
        engine.addVariable(QStringLiteral("TempDir"), QStringLiteral("string"), Value(m_tempDir));
    }

    scriptdb::RegisterFileFunctions(engine);
    // Runs the command through /bin/sh -c, and Visibility is not read. Without Wait it starts
    // detached and returns 0 if the start worked, 1 otherwise. With Wait it returns the exit code,
    // or 1 if the shell did not start or crashed.
    engine.addFunction(
            QStringLiteral("function ExecuteProcess(FileName: string; Visibility: integer; Wait: "
                           "Boolean) : integer"),
            [](Args &a) {
                const QString command = a[0].toString();
                Log(QStringLiteral("ExecuteProcess: ") + command, elInfo);
                if (!a[2].toBool())
                    return Value(QProcess::startDetached(QStringLiteral("/bin/sh"),
                                                         {QStringLiteral("-c"), command})
                                         ? 0
                                         : 1);
                QProcess process;
                process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
                if (!process.waitForStarted())
                    return Value(1);
                process.waitForFinished(-1);
                return Value(process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 1);
            });
    // Abort throws ScriptAbort; runUpdateScript treats Status::Aborted as a silent end.
    engine.addFunction(QStringLiteral("procedure Abort"),
                       [](Args &) -> Value { throw script::ScriptAbort{}; });
    engine.addFunction(QStringLiteral("function ShowReadme(FileName: string): Boolean"),
                       [this](Args &a) {
                           // Caption and URL are read from the settings on each call, so a missing
                           // settings function throws from inside the script call.
                           return Value(m_ui.ShowReadme(setting(QStringLiteral("GetAppCaption")),
                                                        m_newVersion,
                                                        setting(QStringLiteral("GetAppURL")),
                                                        a[0].toString()));
                       });
    engine.addFunction(QStringLiteral("procedure Log(s: string)"), [](Args &a) {
        Log(a[0].toString(), elInfo);
        return Value();
    });
    engine.addFunction(QStringLiteral("procedure ShowProgress(Max: integer)"), [this](Args &a) {
        m_ui.ShowProgress(int(a[0].toInt()));
        return Value();
    });
    engine.addFunction(QStringLiteral("procedure HideProgress"), [this](Args &) {
        m_ui.HideProgress();
        return Value();
    });
    // The step is logged only while a bar is shown; the script gets nothing back.
    engine.addFunction(QStringLiteral("procedure StepProgress"), [this](Args &) {
        const int position = m_ui.StepProgress();
        if (position >= 0)
            Log(QStringLiteral("Execute STEPPROGRESS from script; Pos = %1").arg(position), elInfo);
        return Value();
    });
    engine.addFunction(QStringLiteral("function ReadIniString(const IniFile, IniSection, Ident, "
                                      "DefValue: string): string"),
                       [](Args &a) {
                           // Section and key join as Section/Key, so section Main and key Path
                           // read Main/Path, falling back to DefValue.
                           QSettings ini(a[0].toString(), QSettings::IniFormat);
                           return Value(
                                   ini.value(a[1].toString() + QLatin1Char('/') + a[2].toString(),
                                             a[3].toString())
                                           .toString());
                       });
    engine.addFunction(
            QStringLiteral(
                    "procedure WriteIniString(const IniFile, IniSection, Ident, Value: string)"),
            [](Args &a) {
                QSettings ini(a[0].toString(), QSettings::IniFormat);
                ini.setValue(a[1].toString() + QLatin1Char('/') + a[2].toString(), a[3].toString());
                // sync forces the write now, so a failure shows up in status and becomes a script
                // error.
                ini.sync();
                if (ini.status() != QSettings::NoError)
                    throw LxError(FormatText(UpdTr("Не удалось записать файл \"%s\"."),
                                             {a[0].toString()}));
                return Value();
            });
    engine.addFunction(QStringLiteral("function DeleteFile(FileName: string): Boolean"),
                       [](Args &a) { return Value(QFile::remove(a[0].toString())); });
    engine.addFunction(
            QStringLiteral("function RenameFile(OldName, NewName: string): Boolean"),
            [](Args &a) { return Value(QFile::rename(a[0].toString(), a[1].toString())); });
    // ParamCount excludes the program name. ParamStr(0) is the program name, and any index out of
    // range gives an empty string.
    engine.addFunction(QStringLiteral("function ParamCount: Integer"),
                       [this](Args &) { return Value(int64_t(m_arguments.size() - 1)); });
    engine.addFunction(QStringLiteral("function ParamStr(i: Integer): string"), [this](Args &a) {
        const int64_t i = a[0].toInt();
        return Value(i >= 0 && i < m_arguments.size() ? m_arguments.at(int(i)) : QString());
    });
}
