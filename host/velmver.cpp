/*
 * Decides at start whether this client build may run against the database, and hands over newer
 * updaters and packages from it. TVersionCheck::Run repeats pass until a pass decides. Each pass
 * compares the registry build with the newest CLIENT_UPDATES row, writes at most one updater row
 * above m_bound into the updater folder and the user's registry layer, and then asks for another
 * pass; when no updater row is waiting, it starts velmupdate and stops. ExecNewerClientCopy
 * switches to a newer copy of the client named by the user's layer. OutdatedSchemaMessage and
 * CheckSchema compare the database's recorded schema scripts with the ones built into this
 * program.
 */
#include "velmver.h"

#include "commandline.h"
#include "velminit.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <lxlib/lxutils.h>
#include <lxlib/registry.h>
#include <velmdm/tdm.h>
#include <velmfb/database.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmlib/velmutils.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

#include <unistd.h>

namespace {

// One name for the updater, both where it is written and where it is looked up.
const char kUpdaterProgram[] = "velmupdate";

TVersionCheck::Hooks defaultHooks()
{
    TVersionCheck::Hooks hooks;
    hooks.ask = [](const QString &question) { return MsgConfirmation(question); };
    hooks.error = [](const QString &message) { MsgErrorAnywhere(message); };
    hooks.start = [](const QString &program,
                     const QStringList &arguments,
                     const QProcessEnvironment &environment) {
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        process.setProcessEnvironment(environment);
        // startDetached leaves the updater running after this process ends.
        return process.startDetached();
    };
    return hooks;
}

QString installedVersion()
{
    return GetRegValue(rgVelmKey(), QStringLiteral("Version"));
}

} // namespace

TVersionCheck::TVersionCheck(fb::Database &database, fb::Transaction &transaction)
    : m_database(database)
    , m_transaction(transaction)
    , m_updaterDir(UserClientDir())
    , m_hooks(defaultHooks())
{}

void TVersionCheck::SetCredentials(const QString &user, const QString &password)
{
    m_user = user;
    m_password = password;
}

void TVersionCheck::SetHooks(const Hooks &hooks)
{
    // A hook left empty falls back to its default, so a caller may replace only ask and keep the
    // real error box and process start.
    const Hooks defaults = defaultHooks();
    m_hooks.ask = hooks.ask ? hooks.ask : defaults.ask;
    m_hooks.error = hooks.error ? hooks.error : defaults.error;
    m_hooks.start = hooks.start ? hooks.start : defaults.start;
}

bool TVersionCheck::Run()
{
    // Reset here, so a repeated Run does not report an earlier failure.
    m_failed = false;
    try {
        bool repeated = false;
        for (;;) {
            switch (pass(repeated)) {
            case Step::GoOn:
                return true;
            case Step::Stop:
                return false;
            case Step::Again:
                // Later passes skip the question, so the user is asked at most once per Run.
                repeated = true;
                break;
            }
        }
    } catch (const std::exception &error) {
        // Any std::exception from the database, registry or file work ends the check as failed and
        // is shown once through the error hook.
        const QString message = ErrorMessage(error);
        Log(message, elAppException);
        m_failed = true;
        m_hooks.error(message);
    }
    return false;
}

TVersionCheck::Step TVersionCheck::pass(bool repeated)
{
    const QString version = installedVersion();
    const int curBuild = BuildNumber(version);

    m_transaction.ensureStarted();
    fb::Query newest(m_transaction,
                     QStringLiteral("select first 1 UPD_BUILD, UPD_VERSION from CLIENT_UPDATES "
                                    "order by UPD_BUILD desc"));
    newest.execute();
    // An empty table, or a null build on its newest row, lets the start go on.
    if (!newest.next() || newest.isNull(0))
        return Step::GoOn;
    const int dbBuild = newest.value(0).toInt();
    const QString dbVersion = newest.value(1).toString();
    newest.close();

    // For installed build 120: a newest row of 120 goes on, 118 means this program is newer than
    // the database and the start fails, and 125 leads to the update below.
    if (dbBuild == curBuild)
        return Step::GoOn;
    if (dbBuild < curBuild) {
        m_hooks.error(FormatText(LxTr("Ошибка запуска программы!\r\nТекущая версия программы: "
                                      "%s.\r\nВерсия БД: %s.\r\n"),
                                 {version, dbVersion}));
        m_failed = true;
        return Step::Stop;
    }
    // A refusal ends the start without marking it failed, so CheckVersion answers End.
    if (m_ask && !repeated
        && !m_hooks.ask(FormatText(LxTr("Внимание! \r\nТекущая версия программы: %s.\r\n"
                                        "Доступна версия: %s.\r\nХотите установить обновления?"),
                                   {version, dbVersion})))
        return Step::Stop;

    // Rows already handed over in this run are passed by even when the version text that an
    // updater row wrote into the registry names an older build, so the passes always end.
    int updaterBuild = 0;
    // m_bound starts at -1, so the first pass looks above the installed build. For example, with
    // build 120 installed, updater rows 122 and 124 and a package at 125, the passes write 122,
    // then 124, and then find that 125 is not an updater and start velmupdate.
    if (updateUpdater(std::max(curBuild, m_bound), updaterBuild)) {
        m_bound = updaterBuild;
        return Step::Again;
    }
    // Stop is returned whether or not the updater started, and m_failed stays false in both cases.
    startUpdater();
    return Step::Stop;
}

bool TVersionCheck::updateUpdater(int newerThan, int &updaterBuild)
{
    fb::Query next(m_transaction,
                   QStringLiteral("select first 1 UPD_FILE, UPD_VERSION, UPD_ISUPDATER, UPD_BUILD "
                                  "from CLIENT_UPDATES where UPD_BUILD > ?CurBuild "
                                  "order by UPD_BUILD"));
    next.setParam(QStringLiteral("CurBuild"), newerThan);
    next.execute();
    // Only an updater row, with UPD_ISUPDATER non-zero, is written here; no row above the bound,
    // or a package row, ends the writing.
    if (!next.next() || next.isNull(2) || next.value(2).toInt() == 0)
        return false;

    const QByteArray program = next.value(0).toByteArray();
    const QString updVersion = next.value(1).toString();
    updaterBuild = next.value(3).toInt();
    next.close();

    const QString fileName = QDir(m_updaterDir).filePath(QLatin1String(kUpdaterProgram));
    if (program.isEmpty())
        throw LxError(FormatText(LxTr("Программа обновления версии %s в базе данных пуста."),
                                 {updVersion}));
    // QSaveFile writes to a temporary file and gives it the final name only on commit. With the
    // direct-write fallback off, a folder where that cannot be done fails instead of being written
    // in place, so a half-written file never carries the updater's name.
    QDir().mkpath(m_updaterDir);
    QSaveFile file(fileName);
    file.setDirectWriteFallback(false);
    // The permissions read rwxr-xr-x; any failed step raises with the file's error text.
    if (!file.open(QIODevice::WriteOnly) || file.write(program) != program.size()
        || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                | QFile::ExeOther)
        || !file.commit())
        throw LxError(FormatText(LxTr("Не удалось записать файл \"%s\": %s"),
                                 {fileName, file.errorString()}));
    Log(QStringLiteral("Updater %1 written to %2").arg(updVersion, fileName), elInfo);
    // The machine's installation is not the user's to change: the version goes to the layer.
    Registry layer(RegRoot::UserLayer);
    layer.CreateKey(rgVelmKey());
    layer.SetValue(rgVelmKey(), QStringLiteral("Version"), updVersion);
    return true;
}

bool TVersionCheck::startUpdater()
{
    // An updater written from the database wins over the one the installation came with.
    const QString written = QDir(m_updaterDir).filePath(QLatin1String(kUpdaterProgram));
    // Checks only that the file is executable; a missing file falls back to the updater under
    // BinPath.
    const QString program
            = QFileInfo(written).isExecutable()
                      ? written
                      : GetFullFileName(QStringLiteral("BinPath"), QLatin1String(kUpdaterProgram));
    const QFileInfo info(program);
    // isFile rejects a directory that happens to carry the name.
    if (!info.isFile() || !info.isExecutable()) {
        m_hooks.error(FormatText(LxTr("Программа обновления \"%s\" не найдена."), {program}));
        return false;
    }
    Log(QStringLiteral("Start updater ") + program, elInfo);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(CredentialsVariable), CredentialsText(m_user, m_password));
    // No arguments are passed; the credentials travel only in the environment.
    if (!m_hooks.start(program, {}, environment)) {
        m_hooks.error(
                FormatText(LxTr("Не удалось запустить программу обновления \"%s\"."), {program}));
        return false;
    }
    return true;
}

void ExecNewerClientCopy(int argc, char **argv)
{
    QStringList arguments;
    // argv[0] is skipped; only the switches are examined.
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const TCommandLine probe(arguments);
    // These starts always answer from this build and never switch to another copy.
    if (arguments.contains(QStringLiteral("--version")) || probe.HelpRequested()
        || probe.ServerRegistration() != TCommandLine::ServerAction::None)
        return;
    // A registry key given on the command line replaces the default key for both the layer and the
    // machine reads.
    const QString key = probe.HasRegKey() ? probe.RegKey() : rgVelmKey();
    if (!Registry::LayerInForce())
        return;
    const Registry layer(RegRoot::UserLayer);
    const QString version = QStringLiteral("Version");
    // A layer build of 130 against a machine build of 125 leads on; an equal or older layer build
    // keeps this program.
    if (BuildNumber(layer.Value(key, version))
        <= BuildNumber(Registry(RegRoot::MachineFile).Value(key, version)))
        return;
    const QString binPath = layer.Value(key, QStringLiteral("BinPath"));
    if (binPath.isEmpty())
        return;
    const QFileInfo copy(QDir(binPath).filePath(QStringLiteral("velmor")));
    // Comparing canonical paths with /proc/self/exe keeps the program from execing itself when
    // BinPath points at this very binary. execv returns only when it fails, and the caller then
    // continues with this build.
    if (!copy.isFile() || !copy.isExecutable()
        || copy.canonicalFilePath()
                   == QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath())
        return;
    ::execv(QFile::encodeName(copy.canonicalFilePath()).constData(), argv);
}

QStringList NeededSchemaScripts()
{
    // The comma-separated list is split with empty parts dropped, so a trailing comma adds no
    // script.
    return QStringLiteral(VELMOR_SCHEMA_SCRIPTS).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

QString OutdatedSchemaMessage(fb::Transaction &transaction,
                              const QStringList &needed,
                              const QString &databaseName)
{
    transaction.ensureStarted();
    QStringList missing = needed;
    // A database without the SCHEMA_SCRIPTS table has no row for it in RDB$RELATIONS, and then
    // every needed script counts as missing.
    const bool recorded = fb::Query::scalar(transaction,
                                            QStringLiteral("select count(*) from RDB$RELATIONS "
                                                           "where RDB$RELATION_NAME = "
                                                           "'SCHEMA_SCRIPTS'"))
                                  .toInt()
                          > 0;
    if (recorded) {
        fb::Query scripts(transaction, QStringLiteral("select NAME from SCHEMA_SCRIPTS"));
        scripts.execute();
        while (scripts.next())
            missing.removeAll(scripts.value(0).toString().trimmed());
    }
    // With a, b and c needed and only a and b recorded, c is missing: it is logged and the upgrade
    // message is returned.
    if (missing.isEmpty())
        return {};
    Log(QStringLiteral("The database lacks the schema scripts ") + missing.join(QLatin1Char(' ')),
        elError);
    return FormatText(LxTr("База данных создана более ранней версией программы. Обновите её "
                           "командой: velmor-install --upgrade %s"),
                      {databaseName});
}

bool CheckSchema()
{
    // Runs on the data module's own transaction and database name.
    const QString message = OutdatedSchemaMessage(
            *DM->Tran(), NeededSchemaScripts(), DM->DB()->params().databaseName);
    if (message.isEmpty())
        return true;
    MsgError(message);
    return false;
}

VersionCheck CheckVersion(bool askBeforeUpdate)
{
    TVersionCheck check(*DM->DB(), *DM->Tran());
    check.SetCredentials(DM->UserName(), DM->PasswordForUpdater());
    check.SetAskBeforeUpdate(askBeforeUpdate);
    if (check.Run())
        return VersionCheck::GoOn;
    // After a false Run, an error gives Failed, while a refusal or a started updater gives End.
    return check.Failed() ? VersionCheck::Failed : VersionCheck::End;
}
