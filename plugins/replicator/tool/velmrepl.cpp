// velmrepl: the data exchange from the command line.
//   velmrepl [-U user] [-P password] DATABASE (export|import) SCRIPT PACKAGE
//   velmrepl [-U user] [-P password] DATABASE sql2xml SQL FILE
//   velmrepl [-U user] [-P password] DATABASE xml2table FILE TABLE [METHOD]
// The user logs in as in the program and needs the job's right. A job runs with the options
// its script offers, its messages on standard output, questions answered No. A failure
// prints its message on standard error, exits non-zero and leaves the database unchanged.
#include "dmrepl.h"
#include "repljob.h"

#include <lxlib/lxerror.h>
#include <velmdm/requireright.h>
#include <velmdm/tdm.h>
#include <velmfb/database.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmpacket/ds2xml.h>
#include <velmpacket/fibimport.h>
#include <velmpacket/querypacketsource.h>

#include "replconsole.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {

// Exit codes returned by main: 0 on success, 1 when a job fails or throws, 2 for wrong arguments
// including an unknown METHOD, and 3 when the login is refused.
enum ExitCode { Success = 0, Failure = 1, UsageError = 2, LoginFailed = 3 };

const char Usage[] = "usage:\n"
                     "  velmrepl [-U user] [-P password] DATABASE (export|import) SCRIPT PACKAGE\n"
                     "  velmrepl [-U user] [-P password] DATABASE sql2xml SQL FILE\n"
                     "  velmrepl [-U user] [-P password] DATABASE xml2table FILE TABLE [METHOD]\n"
                     "METHOD: umFirstUpdate, umFirstInsert, umExists (default), umOnlyUpdate, "
                     "umOnlyInsert\n";

// methodOf throws this for an unknown METHOD. main catches it separately from other exceptions, so
// it prints the usage text and returns UsageError instead of Failure.
struct UsageFault
{};

// The console on standard output; red messages (errors) on standard error.
class StdoutConsole : public IReplConsole
{
public:
    void Clear() override {}
    // Carriage returns become newlines, with "\r\n" handled before a lone '\r', so "a\r\nb" gives
    // "a\nb" and not "a\n\nb". Each message opens a fresh stream, which goes to stderr only for
    // ReplColor::Red; the two trailing ints are ignored.
    void OutMessage(const QString &text, int color, int, int) override
    {
        QString plain = text;
        plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        QTextStream stream(color == ReplColor::Red ? stderr : stdout);
        stream << plain;
        stream.flush();
    }
    // Progress goes through one static stdout stream and is flushed every time, so " ... 0% 10%
    // 20%" grows on one line while the job runs; runJob ends that line.
    void StartProgress() override { out() << " ... 0%" << Qt::flush; }
    void ShowPercent(int percent) override { out() << ' ' << percent << '%' << Qt::flush; }

private:
    static QTextStream &out()
    {
        static QTextStream stream(stdout);
        return stream;
    }
};

// Matches the five names case-insensitively and casts the index to TUpdateMethod, so the array
// order must follow the enum: "umexists" gives index 2, TUpdateMethod(2).
TUpdateMethod methodOf(const QString &name)
{
    const char *names[]
            = {"umFirstUpdate", "umFirstInsert", "umExists", "umOnlyUpdate", "umOnlyInsert"};
    for (int i = 0; i < 5; ++i)
        if (name.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return TUpdateMethod(i);
    // Any other name, including one with extra spaces, ends the run as a usage error.
    throw UsageFault{};
}

int runJob(bool import, const QString &script, const QString &package, const QString &tempRoot)
{
    TReplJob job;
    job.import = import;
    job.script = QFileInfo(script).absoluteFilePath();
    // Starts from a default right for the direction. It is then replaced by the right of a known
    // job whose direction matches and whose script file name matches case-insensitively; a script
    // with any other name keeps the default.
    job.right = import ? QStringLiteral("actReplicatorImport")
                       : QStringLiteral("actReplicatorExportStudents");
    const QString name = QFileInfo(script).fileName();
    for (const char *action : {"rpImport",
                               "rpExportStudents",
                               "rpExportPlans",
                               "rpExportECTSPlans",
                               "rpExportGuides",
                               "rpExportPlacePlan"}) {
        const TReplJob *known = TReplJob::Find(QLatin1String(action));
        if (known->import == import && known->script.compare(name, Qt::CaseInsensitive) == 0)
            job.right = known->right;
    }
    // Checked before anything is compiled or run, so a user without the right changes nothing.
    RequireRight(job.right);

    TReplEnvironment env;
    env.hostDatabase = DM->DB();
    env.userName = DM->UserName();
    env.tempRoot = tempRoot;
    env.journalId = DM->JournalID();
    // Each question the script asks is echoed with "-> No" and answered false.
    env.confirm = [](const QString &question) {
        QTextStream(stdout) << question << " -> No\n";
        return false;
    };
    env.hasRight = [](const QString &right) { return DM->HasRight(right); };
    StdoutConsole console;
    TDMRepl repl(job, env, console);
    // Compile comes before RunMain and GetOptions. An import sets the archive name before RunMain
    // so the script's main part can see the package; an export also validates the options before
    // writing.
    repl.Compile();
    bool completed;
    if (import) {
        repl.SetArchFileName(QFileInfo(package).absoluteFilePath());
        repl.RunMain();
        repl.GetOptions();
        completed = repl.ImportPackage(QFileInfo(package).absoluteFilePath());
    } else {
        repl.RunMain();
        repl.GetOptions();
        repl.ValidateOptions();
        completed = repl.Export(QFileInfo(package).absoluteFilePath());
    }
    // Ends the progress line that the console left open.
    QTextStream(stdout) << '\n';
    return completed ? Success : Failure;
}

// The transaction is rolled back after the rows are written, so anything the statement changed is
// discarded. Only the row count from DS2XML is printed.
int runSql2Xml(const QString &sql, const QString &file)
{
    RequireRight(QStringLiteral("actReplicatorExportStudents"));
    fb::Transaction tran(*DM->DB());
    tran.start();
    fb::Query query(tran, sql);
    query.execute();
    TQueryPacketSource source(query);
    const int rows = DS2XML(source, file);
    query.close();
    tran.rollback();
    QTextStream(stdout) << rows << " rows\n";
    return Success;
}

// Errors reported through OnError are kept in error. When Execute fails, an active transaction is
// rolled back and that text is thrown as LxError; on success an active transaction is committed.
int runXml2Table(const QString &file, const QString &table, const QString &method)
{
    RequireRight(QStringLiteral("actReplicatorImport"));
    fb::Transaction tran(*DM->DB());
    TFIBImport import(DM->DB(), &tran);
    import.SetTableName(table);
    // With four arguments METHOD is empty, and TFIBImport keeps its own default method.
    if (!method.isEmpty())
        import.SetUpdateMethod(methodOf(method));
    QString error;
    import.OnError = [&](const QString &message) { error = message;
};
if (!import.Execute(file, 0)) {
    if (tran.isActive())
        tran.rollback();
    throw LxError(error);
}
if (tran.isActive())
    tran.commit();
QTextStream(stdout) << import.Inserted() << " inserted, " << import.Updated() << " updated\n";
return Success;
} // namespace

} // namespace

int main(int argc, char *argv[])
{
    // Widgets' classes for the data module; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QStringList args = application.arguments().mid(1);
    QString user = QStringLiteral("SYSDBA");
    // Without -U the user is SYSDBA. Without -P the password comes from ISC_PASSWORD, or else from
    // a built-in default.
    QString password = qEnvironmentVariable("ISC_PASSWORD", QStringLiteral("masterkey"));
    QStringList rest;
    // -U and -P may appear anywhere and take the next argument, and a later one wins. A trailing
    // -U or -P with nothing after it is kept as a positional argument.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if ((args[i] == QLatin1String("-U") || args[i] == QLatin1String("-P"))
            && i + 1 < args.size()) {
            (args[i] == QLatin1String("-U") ? user : password) = args[i + 1];
            ++i;
        } else {
            rest << args[i];
        }
    }
    QTextStream err(stderr);
    // rest[0] is the database and rest[1] the command, matched case-insensitively. "db XML2TABLE
    // a.xml T" has four items and passes, while "db export s" has three and prints usage; an
    // absent command is empty and also prints usage.
    const QString command = rest.value(1).toLower();
    const bool jobCommand = command == u"export" || command == u"import";
    if ((jobCommand && rest.size() != 4) || (command == u"sql2xml" && rest.size() != 4)
        || (command == u"xml2table" && rest.size() != 4 && rest.size() != 5)
        || (!jobCommand && command != u"sql2xml" && command != u"xml2table")) {
        err << Usage;
        return UsageError;
    }

    // The temporary directory lives until main returns and is removed then. The data module and
    // the job both use its path.
    QTemporaryDir tempDir;
    CreateDM();
    DM->SetTempDir(tempDir.path());
    DM->SetDatabaseName(rest[0]);
    // With no window shown, the data module's error boxes are written to stderr.
    TDM::SetErrorBox([&err](const QString &message) { err << message << '\n' << Qt::flush; });
    int code = Failure;
    // The user name is upper-cased before login. A refused login returns 3 after destroying the
    // data module, without printing usage.
    if (!DM->Login(user.toUpper(), password, false)) {
        DestroyDM();
        return LoginFailed;
    }
    try {
        if (jobCommand)
            code = runJob(command == u"import", rest[2], rest[3], tempDir.path());
        else if (command == u"sql2xml")
            code = runSql2Xml(rest[2], rest[3]);
        else
            code = runXml2Table(rest[2], rest[3], rest.value(4));
    } catch (const UsageFault &) {
        err << Usage;
        code = UsageError;
    } catch (const std::exception &e) {
        err << "velmrepl: " << ErrorMessage(e) << '\n';
        code = Failure;
    }
    // A failed logout is reported on stderr but does not change the exit code.
    try {
        DM->Logout();
    } catch (const std::exception &e) {
        err << "velmrepl: " << ErrorMessage(e) << '\n';
    }
    DestroyDM();
    return code;
}
