// velmor-install: creates a Velmor database from the schema scripts, with the administrator,
// optional demo students and the registry of a personal installation, or brings an existing
// database up to date (--upgrade).

#include "installer.h"
#include "schemascripts.h"

#include <lxlib/lxerror.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// ChangedScript: the upgrade refused a database whose applied script was changed since.
enum ExitCode { Success = 0, Failure = 1, UsageError = 2, ChangedScriptRefused = 3 };

// Writes to standard error in the local 8-bit encoding and flushes at once, so the progress line,
// which is rewritten with a carriage return, shows while the install runs.
void print(const QString &text)
{
    std::fprintf(stderr, "%s", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

// The installed data folder's sub-folder when this program runs from an installation, else the
// sources of the build tree.
QString dataFolder(const QString &appDir, const QString &installed, const QString &sources)
{
    // The data directory is relative to the program's own folder, and cleanPath folds any .. in
    // the joined path. When that folder does not exist, as in a build tree, the sources path fixed
    // at build time is used instead.
    const QString folder = QDir::cleanPath(
            appDir + u"/"_s + QStringLiteral(VELMOR_INSTALLED_DATA_DIR) + u"/"_s + installed);
    return QFileInfo(folder).isDir() ? folder : sources;
}

// valid is false when the command line was rejected; options may then be partly filled and must
// not be used.
struct Arguments
{
    InstallOptions options;
    bool valid = false;
};

// Declares the options with their defaults and lets Qt handle --help and unknown options. It then
// converts the numeric values and prints a usage line itself for a wrong argument count or a
// non-numeric or negative value.
Arguments parse(const QCoreApplication &application)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Creates a Velmor database: the schema, the administrator "
                                     "SYSDBA with the group of administrators and, on request, "
                                     "demo students."_s);
    parser.addHelpOption();
    parser.addPositionalArgument(u"database"_s,
                                 u"A file path (embedded engine) or host:path on a server."_s);
    // Used both to find the installed data and as the default BinPath.
    const QString appDir = QCoreApplication::applicationDirPath();
    const QCommandLineOption replace(u"replace"_s, u"Overwrite an existing database."_s);
    const QCommandLineOption upgrade(u"upgrade"_s,
                                     u"Apply to an existing database the scripts it has not "
                                     "run yet."_s);
    const QCommandLineOption user(
            u"user"_s, u"Administrator's name (SYSDBA)."_s, u"name"_s, u"SYSDBA"_s);
    // A password on the command line shows in every user's process list; VELMOR_PASSWORD
    // carries it from another program.
    const QString environmentPassword = qEnvironmentVariable("VELMOR_PASSWORD");
    // Defaults to the environment value when that is set and non-empty, otherwise to the built-in
    // administrator password; an explicit --password overrides both.
    const QCommandLineOption password(u"password"_s,
                                      u"Administrator's password ($VELMOR_PASSWORD, else "
                                      "masterkey); in personal mode the program's login "
                                      "checks it."_s,
                                      u"password"_s,
                                      environmentPassword.isEmpty() ? u"masterkey"_s
                                                                    : environmentPassword);
    const QCommandLineOption scripts(u"scripts"_s,
                                     u"Folder of the *.sql scripts."_s,
                                     u"dir"_s,
                                     dataFolder(appDir,
                                                u"sql"_s,
                                                QStringLiteral(VELMOR_INSTALL_SQL_DIR)));
    const QCommandLineOption options(u"options"_s,
                                     u"Folder of the options sources (rights.xml, "
                                     "DefaultSettings.xml)."_s,
                                     u"dir"_s,
                                     dataFolder(appDir,
                                                u"install"_s,
                                                QStringLiteral(VELMOR_INSTALL_OPTIONS_DIR)));
    const QCommandLineOption students(
            u"demo-students"_s, u"Add N demo students."_s, u"N"_s, u"0"_s);
    // Has no default, so an empty string reaches InstallOptions when the option is absent. Its
    // two-digit form is not checked here.
    const QCommandLineOption dbCode(u"db-code"_s,
                                    u"Two-digit code of the database, the prefix of its new keys "
                                    "(a demo gets 01)."_s,
                                    u"NN"_s);
    const QCommandLineOption seed(u"seed"_s, u"Seed of the demo data (1)."_s, u"N"_s, u"1"_s);
    // Defaults to 0; parse only checks that the value is an integer.
    const QCommandLineOption year(u"demo-year"_s,
                                  u"Academic year the demo data describe (the current one)."_s,
                                  u"year"_s,
                                  u"0"_s);
    const QCommandLineOption pageSize(
            u"page-size"_s, u"Database page size (8192)."_s, u"bytes"_s, u"8192"_s);
    const QCommandLineOption registry(
            u"registry"_s, u"Write the registry of the installation to this file."_s, u"file"_s);
    const QCommandLineOption registryOnly(
            u"registry-only"_s,
            u"Only write the registry (--registry) for an existing database."_s);
    const QCommandLineOption optionsPath(
            u"options-path"_s, u"OptionsPath to register (the --options folder)."_s, u"dir"_s);
    const QCommandLineOption binPath(
            u"bin-path"_s, u"BinPath to register (this program's folder)."_s, u"dir"_s, appDir);
    const QCommandLineOption version(
            u"version"_s, u"Version to register (5.0.0.0)."_s, u"text"_s, u"5.0.0.0"_s);
    parser.addOptions({replace,
                       upgrade,
                       user,
                       password,
                       scripts,
                       options,
                       students,
                       dbCode,
                       seed,
                       year,
                       pageSize,
                       registry,
                       registryOnly,
                       optionsPath,
                       binPath,
                       version});
    // Exits the process itself for --help and for unknown options or missing option values, so the
    // code below sees only known options.
    parser.process(application);

    Arguments result;
    const QStringList positional = parser.positionalArguments();
    bool studentsValid = false, seedValid = false, yearValid = false, pageValid = false;
    InstallOptions &o = result.options;
    o.demo.students = parser.value(students).toInt(&studentsValid);
    o.demo.seed = parser.value(seed).toULongLong(&seedValid);
    o.demo.year = parser.value(year).toInt(&yearValid);
    o.pageSize = parser.value(pageSize).toInt(&pageValid);
    // Accepts exactly one database. For example, --demo-students -3 or --seed x fails here, while
    // --page-size is only checked for being an integer.
    if (positional.size() != 1 || !studentsValid || o.demo.students < 0 || !seedValid || !yearValid
        || !pageValid) {
        print(u"usage: velmor-install [options] DATABASE (see --help)\n"_s);
        return result;
    }
    o.database = positional.front();
    o.replace = parser.isSet(replace);
    o.upgrade = parser.isSet(upgrade);
    // User names are stored in upper case, so --user admin becomes ADMIN.
    o.userName = parser.value(user).toUpper();
    o.password = parser.value(password);
    o.scriptsDir = parser.value(scripts);
    o.optionsDir = parser.value(options);
    o.registryFile = parser.value(registry);
    o.registryOnly = parser.isSet(registryOnly);
    o.optionsPath = parser.value(optionsPath);
    o.binPath = parser.value(binPath);
    o.version = parser.value(version);
    o.dbCode = parser.value(dbCode);
    result.valid = true;
    return result;
}

} // namespace

// Exit codes follow ExitCode: 2 for a rejected command line, 3 when the upgrade meets a changed
// script, 1 for any other LxError and 0 on success.
int main(int argc, char *argv[])
{
    // A GUI application for the fonts of the demo photographs; it needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QT_QPA_PLATFORM must be set before this constructor, which chooses the platform; a value the
    // user already set is kept.
    QGuiApplication application(argc, argv);
    const Arguments arguments = parse(application);
    if (!arguments.valid)
        return UsageError;

    // Timing starts after the arguments are parsed, so the Done line covers only the installer's
    // work.
    QElapsedTimer timer;
    timer.start();
    Installer installer(arguments.options);
    installer.setReport([](const QString &message) { print(message + u'\n'); });
    // The \r returns to the start of the line, so each count overwrites the last, e.g. "  3 of 10
    // students"; a newline is added only when done equals total.
    installer.setProgress([](int done, int total) {
        print(u"\r  %1 of %2 students"_s.arg(done).arg(total)
              + (done == total ? u"\n"_s : QString()));
    });
    // ChangedScript derives from LxError, so its handler must come first, or that case would exit
    // with Failure. Exceptions of other types are not caught here.
    try {
        installer.run();
    } catch (const SchemaScripts::ChangedScript &error) {
        print(u"velmor-install: %1\n"_s.arg(error.message()));
        return ChangedScriptRefused;
    } catch (const LxError &error) {
        print(u"velmor-install: %1\n"_s.arg(error.message()));
        return Failure;
    }
    // Converts milliseconds to seconds with one decimal, so 12345 ms prints "Done in 12.3 s".
    print(u"Done in %1 s\n"_s.arg(double(timer.elapsed()) / 1000.0, 0, 'f', 1));
    return Success;
}
