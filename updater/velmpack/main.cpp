// velmpack --version V (--from DIR [--script FILE] [--readme FILE] | --updater FILE)
//          (--out FILE | --store DATABASE)
//
// Packs a build tree's programs, libraries, plug-ins and options with an update script
// (installation/updates/update.pass unless --script names another) into a client package, or
// takes an updater program as it is, and writes it to a file or stores it as a row of
// CLIENT_UPDATES (the build is the version's fourth number, the date today's). --store connects
// as $ISC_USER (SYSDBA) with $ISC_PASSWORD.
#include "packagebuilder.h"

#include <lxlib/lxerror.h>
#include <velmfb/database.h>
#include <velmfb/transaction.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

#ifndef VELMOR_DATA_DIR_FROM_BIN
#define VELMOR_DATA_DIR_FROM_BIN "../share/velmor"
#endif
#ifndef VELMOR_UPDATE_SCRIPT
#define VELMOR_UPDATE_SCRIPT ""
#endif

namespace {

// The installed client's update script (../share/velmor/updates beside this program), else the
// one of the sources this program was built from.
QString defaultUpdateScript()
{
    const QString installed = QDir::cleanPath(
            QCoreApplication::applicationDirPath()
            + QStringLiteral("/" VELMOR_DATA_DIR_FROM_BIN "/updates/update.pass"));
    return QFileInfo::exists(installed) ? installed : QString::fromUtf8(VELMOR_UPDATE_SCRIPT);
}

int fail(const QString &message)
{
    std::fprintf(stderr, "velmpack: %s\n", qPrintable(message));
    return 1;
}

QByteArray readAll(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw LxError(QStringLiteral("Cannot read %1: %2").arg(fileName, file.errorString()));
    return file.readAll();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Packs a client build for CLIENT_UPDATES."));
    parser.addHelpOption();
    const QCommandLineOption version(
            QStringLiteral("version"), QStringLiteral("Version a.b.c.build."), QStringLiteral("V"));
    const QCommandLineOption from(
            QStringLiteral("from"), QStringLiteral("Build tree to pack."), QStringLiteral("DIR"));
    const QCommandLineOption script(
            QStringLiteral("script"), QStringLiteral("Update script."), QStringLiteral("FILE"));
    const QCommandLineOption readme(QStringLiteral("readme"),
                                    QStringLiteral("Readme (.rtf or text)."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption updater(QStringLiteral("updater"),
                                     QStringLiteral("An updater program instead of a package."),
                                     QStringLiteral("FILE"));
    const QCommandLineOption out(QStringLiteral("out"),
                                 QStringLiteral("Write the row's file here."),
                                 QStringLiteral("FILE"));
    const QCommandLineOption store(QStringLiteral("store"),
                                   QStringLiteral("Insert the row into this database."),
                                   QStringLiteral("DATABASE"));
    parser.addOptions({version, from, script, readme, updater, out, store});
    parser.process(app);

    const QString versionText = parser.value(version);
    if (!TPackageBuilder::ValidVersion(versionText))
        return fail(QStringLiteral("--version needs four numbers, such as 5.0.1.124"));
    if (parser.isSet(from) == parser.isSet(updater))
        return fail(QStringLiteral("give either --from or --updater"));
    if (parser.isSet(out) == parser.isSet(store))
        return fail(QStringLiteral("give either --out or --store"));
    try {
        QByteArray file;
        if (parser.isSet(updater)) {
            file = readAll(parser.value(updater));
        } else {
            const QString scriptFile
                    = parser.isSet(script) ? parser.value(script) : defaultUpdateScript();
            file = TPackageBuilder::Zip(TPackageBuilder::ClientFiles(
                    parser.value(from), readAll(scriptFile), parser.value(readme)));
        }
        if (parser.isSet(out)) {
            QSaveFile target(parser.value(out));
            if (!target.open(QIODevice::WriteOnly) || target.write(file) != file.size()
                || !target.commit())
                return fail(QStringLiteral("cannot write %1: %2")
                                    .arg(target.fileName(), target.errorString()));
        } else {
            fb::Database database;
            fb::ConnectParams params;
            params.databaseName = parser.value(store);
            params.userName = qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA"));
            params.password = qEnvironmentVariable("ISC_PASSWORD");
            database.connect(params);
            fb::Transaction transaction(database);
            TPackageBuilder::Store(transaction, versionText, file, parser.isSet(updater));
            transaction.commit();
            database.disconnect();
        }
        std::printf("velmpack: %s, %lld bytes\n",
                    qPrintable(versionText),
                    static_cast<long long>(file.size()));
    } catch (const std::exception &error) {
        return fail(ErrorMessage(error));
    }
    return 0;
}
