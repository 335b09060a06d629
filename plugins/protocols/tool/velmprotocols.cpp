// velmprotocols: ranking protocols from the command line.
//   velmprotocols create [-U user] [-P password] [--options DIR] DATABASE EDUYEAR SEMESTER
//       DISCIPLINEID SPECIALITYID [--department ID] [--absolute] [--parent PROTOCOLID]
//       [--date dd.mm.yyyy]
// Runs protocol.pass as the master runs it and commits the protocol; the last line written is
// "PROTOCOLID=<key>". A failure prints its message on stderr, exits non-zero and writes nothing.
#include "protocolmaster.h"

#include <lxlib/lxerror.h>
#include <velmfb/database.h>

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <cstdio>

namespace {

// Reports misuse by throwing: main catches the LxError, prints the usage text on stderr and exits
// with 1, so nothing reaches stdout.
[[noreturn]] void usage()
{
    throw LxError(QStringLiteral(
            "usage:\n"
            "  velmprotocols create [-U user] [-P password] [--options DIR] DATABASE EDUYEAR "
            "SEMESTER DISCIPLINEID SPECIALITYID [--department ID] [--absolute] [--parent "
            "PROTOCOLID] [--date dd.mm.yyyy]"));
}

// Parses a whole command-line value, and `what` names the argument in the error. For example, text
// "2024x" for EDUYEAR throws "EDUYEAR is not a whole number: 2024x". Empty text also fails the
// parse and throws.
qlonglong number(const QString &text, const char *what)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok)
        throw LxError(QStringLiteral("%1 is not a whole number: %2")
                              .arg(QString::fromLatin1(what), text));
    return value;
}

// Takes "--name value" out of the arguments; empty when absent.
QString take(QStringList &args, const char *name)
{
    // Only the first occurrence is taken. A repeated option leaves its second copy and value in
    // args, which then breaks the count of five positional arguments.
    const qsizetype i = args.indexOf(QLatin1String(name));
    if (i < 0)
        return {};
    // An option given as the last argument, with no value after it, is a usage error.
    if (i + 1 >= args.size())
        usage();
    const QString value = args[i + 1];
    args.remove(i, 2);
    return value;
}

// Every named option is taken out before the positional count is checked. args[0] is then the
// database and args[1..4] are the numbers, in the order the usage text gives.
int runCreate(QStringList args)
{
    QString user = take(args, "-U");
    QString password = take(args, "-P");
    // An empty -P value counts as absent. The password then comes from ISC_PASSWORD if that
    // variable is set, and otherwise from the built-in default.
    if (user.isEmpty())
        user = QStringLiteral("SYSDBA");
    if (password.isEmpty())
        password = qEnvironmentVariableIsSet("ISC_PASSWORD") ? qEnvironmentVariable("ISC_PASSWORD")
                                                             : QStringLiteral("masterkey");
    const QString options = take(args, "--options");
    const QString department = take(args, "--department");
    const QString parent = take(args, "--parent");
    const QString date = take(args, "--date");
    // removeAll drops every "--absolute", so giving it twice still sets the flag once and leaves
    // the count intact.
    const bool absolute = args.removeAll(QStringLiteral("--absolute")) > 0;
    // For example, "db.fdb 2024 1 10 20 --absolute" leaves exactly [db.fdb, 2024, 1, 10, 20] here.
    if (args.size() != 5)
        usage();

    TProtocolMasterArgs masterArgs;
    masterArgs.EduYear = number(args[1], "EDUYEAR");
    masterArgs.Semester = number(args[2], "SEMESTER");
    masterArgs.DisciplineID = number(args[3], "DISCIPLINEID");
    masterArgs.SpecialityID = number(args[4], "SPECIALITYID");
    if (!department.isEmpty())
        masterArgs.DepartmentID = number(department, "--department");
    if (!parent.isEmpty())
        masterArgs.ParentProtocolID = number(parent, "--parent");
    QDate createDate;
    if (!date.isEmpty()) {
        // Text that does not parse with this format, or that names a day that does not exist such
        // as 31.02.2024, gives an invalid date and is rejected.
        createDate = QDate::fromString(date, QStringLiteral("dd.MM.yyyy"));
        if (!createDate.isValid())
            throw LxError(QStringLiteral("not a date (dd.mm.yyyy): %1").arg(date));
    }

    fb::Database db;
    fb::ConnectParams params;
    params.databaseName = args[0];
    params.userName = user;
    params.password = password;
    db.connect(params);

    TProtocolMaster master(db, nullptr, masterArgs);
    QString informed;
    // Keeps only the last message passed through Inform. It is read after SetCreateDate to learn
    // whether the date was refused.
    master.Inform = [&informed](const QString &text) { informed = text; };
    // When the master reports it is dependent, its year, semester, discipline and speciality must
    // equal the command-line values. Any difference stops the run before any step is taken.
    if (master.IsDependent()) {
        if (master.EduYear() != masterArgs.EduYear.toInt()
            || master.Semester() != masterArgs.Semester.toInt()
            || master.DisciplineID() != masterArgs.DisciplineID.toInt()
            || master.SpecialityID() != masterArgs.SpecialityID.toInt())
            throw LxError(QStringLiteral("The parent protocol is of another year, semester, "
                                         "discipline or speciality"));
    } else {
        // Without --department the inputs are per speciality, and with it per faculty. The ranking
        // type is 1 with --absolute and 0 without it.
        master.SetProtocolFor(department.isEmpty() ? TProtocolInputs::Speciality
                                                   : TProtocolInputs::Faculty);
        master.SetRankingType(absolute ? 1 : 0);
        master.SetEctsFromProtocol(false);
    }
    // SetCreateDate reports a refusal through Inform rather than by throwing, so any message
    // captured by this point becomes the error.
    if (createDate.isValid()) {
        master.SetCreateDate(createDate);
        if (!informed.isEmpty())
            throw LxError(informed);
    }
    // Without --options the master's own script file is used.
    if (!options.isEmpty())
        master.SetScriptFile(QDir(options).filePath(QStringLiteral("protocol.pass")));

    QTextStream out(stdout);
    // Runs every step the master allows. The outcome is judged afterwards from CurrentState rather
    // than from each step.
    while (master.CanNext())
        master.Next();
    // The state check does not change inside the loop, so either the whole log is printed on
    // success or none of it is.
    for (const auto &line : master.Log())
        if (master.CurrentState() == TProtocolMaster::State::Created)
            out << line.Text.trimmed() << '\n';
    // On failure the log becomes the error text on stderr, and stdout gets nothing.
    if (master.CurrentState() != TProtocolMaster::State::Created) {
        QStringList lines;
        for (const auto &line : master.Log())
            lines << line.Text.trimmed();
        throw LxError(lines.isEmpty() ? QStringLiteral("The protocol was not created")
                                      : lines.join(QLatin1Char('\n')));
    }
    // Finish runs before the ID is printed. If Finish throws, no PROTOCOLID line is written and
    // the exit code is 1.
    master.Finish();
    out << "PROTOCOLID=" << master.ProtocolID().toString() << '\n';
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // The application object is made first because the arguments are read through it. mid(1) drops
    // the program name.
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    try {
        if (args.isEmpty() || args[0] != QLatin1String("create"))
            usage();
        return runCreate(args.mid(1));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", ErrorMessage(e).toLocal8Bit().constData());
        return 1;
    }
}
