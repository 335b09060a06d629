// velmminstat: statistics packages from the command line.
//   velmminstat new [-U user] [-P password] DATABASE FROM TO [--only-new] OUT.pkg
//   velmminstat new-rasp [-U user] [-P password] DATABASE YEAR OUT.pkg   (distribution)
//   velmminstat merge [-U user] [-P password] DATABASE (--replace|--skip) TARGET.pkg SOURCE.pkg...
//   velmminstat summary PKG [--form F] [--basis B] [--citizens C] [--department N] [--workplace
//   CODE]
// A failure prints its message on stderr, exits non-zero and writes nothing.
#include "minstatpackage.h"
#include "statsummary.h"

#include <lxlib/lxerror.h>
#include <velmfb/database.h>

#include <QCoreApplication>
#include <QDate>
#include <QTextStream>

#include <cstdio>

namespace {

// Thrown rather than printed, so main writes it to stderr with the tool prefix and exits 1, like
// any other error.
[[noreturn]] void usage()
{
    throw LxError(QStringLiteral(
            "usage:\n"
            "  velmminstat new [-U user] [-P password] DATABASE FROM TO [--only-new] OUT.pkg\n"
            "  velmminstat new-rasp [-U user] [-P password] DATABASE YEAR OUT.pkg\n"
            "  velmminstat merge [-U user] [-P password] DATABASE (--replace|--skip) TARGET.pkg "
            "SOURCE.pkg...\n"
            "  velmminstat summary PKG [--form F] [--basis B] [--citizens C] [--department N] "
            "[--workplace CODE] [--packet DATA.xml]\n"
            "dates as dd.mm.yyyy"));
}

QDate parseDate(const QString &text)
{
    // Text that forms no real date, such as 31.02.2025, gives an invalid QDate and is refused.
    const QDate date = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    if (!date.isValid())
        throw LxError(QStringLiteral("not a date (dd.mm.yyyy): %1").arg(text));
    return date;
}

// -U/-P and the rest, in order.
struct Login
{
    // Used when no -U is given.
    QString user = QStringLiteral("SYSDBA");
    // Replaced by -P, or, when -P is absent, by ISC_PASSWORD.
    QString password = QStringLiteral("masterkey");
    // Every other argument, in its original order.
    QStringList rest;
};

// A -U or -P with nothing after it is kept in rest, where the caller's count check turns it into
// usage. For example, "db 01.09.2024 31.08.2025 out.pkg -U" leaves five items.
Login takeLogin(const QStringList &args)
{
    Login login;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if ((args[i] == QLatin1String("-U") || args[i] == QLatin1String("-P"))
            && i + 1 < args.size()) {
            (args[i] == QLatin1String("-U") ? login.user : login.password) = args[i + 1];
            ++i;
        } else {
            login.rest << args[i];
        }
    }
    // ISC_PASSWORD counts only when -P appears nowhere among the arguments.
    if (qEnvironmentVariableIsSet("ISC_PASSWORD") && !args.contains(QStringLiteral("-P")))
        login.password = qEnvironmentVariable("ISC_PASSWORD");
    return login;
}

void connect(fb::Database &db, const Login &login, const QString &database)
{
    fb::ConnectParams params;
    params.databaseName = database;
    params.userName = login.user;
    params.password = login.password;
    db.connect(params);
}

int runNew(const QStringList &args)
{
    Login login = takeLogin(args);
    // --only-new may stand anywhere; once it is removed, exactly DATABASE, FROM, TO and OUT must
    // remain.
    const bool onlyNew = login.rest.removeAll(QStringLiteral("--only-new")) > 0;
    if (login.rest.size() != 4)
        usage();
    // Both dates are checked before connecting, so a bad date fails without opening the database.
    TMinStatPackage package
            = TMinStatPackage::NewStat(parseDate(login.rest[1]), parseDate(login.rest[2]), onlyNew);
    // The package is saved only after the database read, so a failure at any earlier step writes
    // no file.
    fb::Database db;
    connect(db, login, login.rest[0]);
    package.AddFromDatabase(db, {});
    package.Save(login.rest[3], TWorkplace::FromDatabase(db));
    return 0;
}

int runNewRasp(const QStringList &args)
{
    const Login login = takeLogin(args);
    if (login.rest.size() != 3)
        usage();
    bool ok = false;
    // toInt fails on text such as "2025x", which counts as bad usage.
    const int year = login.rest[1].toInt(&ok);
    if (!ok)
        usage();
    TMinStatPackage package = TMinStatPackage::NewRasp(year);
    fb::Database db;
    connect(db, login, login.rest[0]);
    package.AddFromDatabase(db, {}, {});
    package.Save(login.rest[2], TWorkplace::FromDatabase(db));
    return 0;
}

int runMerge(const QStringList &args)
{
    Login login = takeLogin(args);
    // Both flags are removed wherever they stand. replace == skip rejects both-given and
    // neither-given, and at least one source must remain after DATABASE and TARGET.
    const bool replace = login.rest.removeAll(QStringLiteral("--replace")) > 0;
    const bool skip = login.rest.removeAll(QStringLiteral("--skip")) > 0;
    if (replace == skip || login.rest.size() < 3)
        usage();
    fb::Database db;
    connect(db, login, login.rest[0]);
    // This database's workplace is read before the merge, and the merged package overwrites the
    // target file with it.
    const TWorkplace self = TWorkplace::FromDatabase(db);
    TMinStatPackage package = TMinStatPackage::Open(login.rest[1]);
    QTextStream err(stderr);
    package.Merge(
            login.rest.mid(2),
            [&](const TPackageArm &arm) {
                // Both the workplace question and the plan question are answered with the
                // --replace flag; a notice naming the workplace goes to stderr either way.
                err << (replace ? "replacing" : "skipping") << " the data of workplace "
                    << arm.dbCode << " \"" << arm.name << "\"\n";
                return replace;
            },
            [&] { return replace; });
    package.Save(login.rest[1], self);
    return 0;
}

QString csvField(const QVariant &value)
{
    // A null value gives an empty field. A field with ; or " or a newline is quoted and its quotes
    // are doubled, so a"b becomes "a""b".
    QString text = value.toString();
    if (text.contains(u';') || text.contains(u'"') || text.contains(u'\n')) {
        text.replace(u'"', QStringLiteral("\"\""));
        text = u'"' + text + u'"';
    }
    return text;
}

int runSummary(const QStringList &args)
{
    QStringList rest = args;
    TStatFilter filter;
    // Removes the option and its value from rest and returns the value. An absent option yields an
    // empty string, and an option with nothing after it is usage.
    const auto take = [&](const char *option) {
        const qsizetype i = rest.indexOf(QLatin1String(option));
        if (i < 0)
            return QString();
        if (i + 1 >= rest.size())
            usage();
        const QString value = rest[i + 1];
        rest.remove(i, 2);
        return value;
    };
    filter.eduForm = take("--form");
    filter.eduBasis = take("--basis");
    filter.countryType = take("--citizens");
    filter.dbCode = take("--workplace");
    const QString packet = take("--packet");
    const QString department = take("--department");
    // The department is parsed only when given; a non-number is usage.
    if (!department.isEmpty()) {
        bool ok = false;
        filter.departmentId = department.toInt(&ok);
        if (!ok)
            usage();
    }
    // After the options are taken out, only the package path may remain.
    if (rest.size() != 1)
        usage();
    const TMinStatPackage package = TMinStatPackage::Open(rest[0]);
    // Only statistics packages are summarised; a distribution package is refused.
    if (package.Kind() != TPackageInfo::Stat)
        throw LxError(QStringLiteral("%1: not a statistics package").arg(rest[0]));
    TStatSummary summary;
    summary.Build(package.Data(), filter);
    // --packet also writes the summary table as an XML data packet, besides the printed output.
    if (!packet.isEmpty())
        summary.Table().Save(packet);
    // A summary row stands for a speciality: the other keys of its first row would mislead.
    const TStatTable &table = summary.Table();
    // Output columns: the speciality, each count column of the package data, then the three
    // totals.
    QStringList columns{QStringLiteral("SPECIALITYID"), QStringLiteral("SPECIALITY")};
    columns << TStatSummary::CountColumns(package.Data())
            << QStringList{QStringLiteral("CSALL"),
                           QStringLiteral("CINALL"),
                           QStringLiteral("COUTALL")};
    QList<int> indexes;
    for (const QString &column : columns)
        indexes << table.ColumnIndex(column);
    QTextStream out(stdout);
    out << columns.join(u';') << '\n';
    for (int r = 0; r < table.RowCount(); ++r) {
        QStringList fields;
        for (const int c : indexes)
            fields << (c < 0 ? QString() : csvField(table.Value(r, c)));
        out << fields.join(u';') << '\n';
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    try {
        // The program name is dropped, and the first argument picks the command.
        QStringList args = application.arguments().mid(1);
        if (args.isEmpty())
            usage();
        const QString command = args.takeFirst();
        if (command == QLatin1String("new"))
            return runNew(args);
        if (command == QLatin1String("new-rasp"))
            return runNewRasp(args);
        if (command == QLatin1String("merge"))
            return runMerge(args);
        if (command == QLatin1String("summary"))
            return runSummary(args);
        // Unknown command.
        usage();
    } catch (const std::exception &error) {
        // Every failure, usage included, ends here as one line on stderr with the tool prefix and
        // exit code 1.
        QTextStream(stderr) << "velmminstat: " << ErrorMessage(error) << '\n';
        return 1;
    }
}
