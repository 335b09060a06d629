/*
 * Gathers a client build into a map from archive path to file bytes, packs that map into an
 * in-memory zip, and inserts the archive as a CLIENT_UPDATES row. The caller chains ClientFiles
 * into Zip, then writes the bytes or passes them to Store, which leaves the commit to its caller.
 * Every read, pack or write failure throws LxError naming the file or step.
 */
#include "packagebuilder.h"

#include <lxlib/lxerror.h>
#include <lxlib/userclient.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QPluginLoader>
#include <QRegularExpression>

#include <sys/stat.h>

namespace {

QByteArray readFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw LxError(QStringLiteral("Cannot read %1: %2").arg(fileName, file.errorString()));
    return file.readAll();
}

// A plug-in module carries the manifest of this system's class factory.
bool isPlugin(const QString &fileName)
{
    return QPluginLoader(fileName).metaData().value(QStringLiteral("IID")).toString()
           == QLatin1String("org.velmor.IVelmClassFactory/1.0");
}

} // namespace

QStringList TPackageBuilder::ClientPrograms()
{
    // Names a bin entry must equal exactly to be packed, besides libraries and images.bmp.
    return {QStringLiteral("velmor"),
            QStringLiteral("velmconf"),
            QStringLiteral("velmorctl"),
            QStringLiteral("velmreport"),
            QStringLiteral("velmupdate")};
}

bool TPackageBuilder::ValidVersion(const QString &version)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"));
    return pattern.match(version).hasMatch();
}

QMap<QString, QByteArray> TPackageBuilder::ClientFiles(const QString &buildTree,
                                                       const QByteArray &script,
                                                       const QString &readmeFile)
{
    const QDir bin(buildTree + QStringLiteral("/bin"));
    // A tree without bin/velmor is refused before anything is read, so no package lacks the main
    // program.
    if (!QFileInfo(bin.filePath(QStringLiteral("velmor"))).isFile())
        throw LxError(QStringLiteral("%1 holds no bin/velmor").arg(buildTree));
    QMap<QString, QByteArray> files;
    files.insert(QStringLiteral("update.pass"), script);
    if (!readmeFile.isEmpty()) {
        // The suffix test ignores case: "notes.RTF" becomes readme.rtf, and any other name becomes
        // readme.txt.
        const QString name = readmeFile.endsWith(QStringLiteral(".rtf"), Qt::CaseInsensitive)
                                     ? QStringLiteral("readme.rtf")
                                     : QStringLiteral("readme.txt");
        files.insert(name, readFile(readmeFile));
    }
    QStringList plugins;
    // Symlinks are skipped, and name order keeps plugins.txt stable from one build to the next.
    const QFileInfoList entries = bin.entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        // Any lib-prefixed name containing ".so" counts, so versioned files such as libx.so.5 are
        // packed too.
        const bool library
                = name.startsWith(QStringLiteral("lib")) && name.contains(QStringLiteral(".so"));
        if (!library && !ClientPrograms().contains(name) && name != QStringLiteral("images.bmp"))
            continue;
        files.insert(QStringLiteral("client/") + name, readFile(entry.filePath()));
        // Only libraries are probed for the manifest, so programs never appear in plugins.txt.
        if (library && isPlugin(entry.filePath()))
            plugins << name;
    }
    // Always written, one name per line with a closing newline; with no plug-ins it holds just a
    // newline.
    files.insert(QStringLiteral("plugins.txt"), plugins.join(QLatin1Char('\n')).toUtf8() + '\n');
    const QString options = buildTree + QStringLiteral("/options");
    QDirIterator it(options, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys keep the subfolders: options/a/b.ini for a file at a/b.ini under the options
        // folder.
        files.insert(QStringLiteral("options/") + QDir(options).relativeFilePath(path),
                     readFile(path));
    }
    return files;
}

QByteArray TPackageBuilder::Zip(const QMap<QString, QByteArray> &files)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        throw LxError(QStringLiteral("Cannot create the archive"));
    // QMap iterates in key order, so entries enter the archive sorted by path.
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QuaZipNewInfo info(it.key());
        const bool program = it.key().startsWith(QStringLiteral("client/"))
                             && !it.key().endsWith(QStringLiteral(".bmp"));
        // The Unix mode sits in the high 16 bits. Entries under client/ other than .bmp get 0755,
        // so programs and libraries stay executable after extraction; all others get 0644.
        info.externalAttr = quint32(S_IFREG | (program ? 0755 : 0644)) << 16;
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, info) || file.write(it.value()) != it.value().size())
            throw LxError(QStringLiteral("Cannot add %1 to the archive").arg(it.key()));
        file.close();
    }
    zip.close();
    // Closing writes the archive's central directory, and a failure there shows only through
    // getZipError.
    if (zip.getZipError() != 0)
        throw LxError(QStringLiteral("Cannot write the archive"));
    return bytes;
}

void TPackageBuilder::Store(fb::Transaction &transaction,
                            const QString &version,
                            const QByteArray &file,
                            bool isUpdater)
{
    // The row is not committed here; main commits after Store returns.
    transaction.ensureStarted();
    fb::Query insert(transaction,
                     QStringLiteral("insert into CLIENT_UPDATES (UPD_BUILD, UPD_VERSION, UPD_DATE, "
                                    "UPD_FILE, UPD_ISUPDATER) values (:BUILD, :VERSION, :UPDDATE, "
                                    ":UPDFILE, :ISUPDATER)"));
    // The build column takes the value BuildNumber derives from the version string.
    insert.setParam(QStringLiteral("BUILD"), BuildNumber(version));
    insert.setParam(QStringLiteral("VERSION"), version);
    insert.setParam(QStringLiteral("UPDDATE"), QDate::currentDate());
    insert.setParam(QStringLiteral("UPDFILE"), file);
    insert.setParam(QStringLiteral("ISUPDATER"), isUpdater ? 1 : 0);
    insert.execute();
}
