// updaterbench [runs]
//
// The cost of what an update added to everyday paths: a registry value read through the user's
// layer (none, or one in force) against a read of the machine's file alone, and the checked
// extraction of a package against writing its entries out plainly through QuaZip.
#include "benchhost.h"

#include <lxlib/lxutils.h>
#include <lxlib/registry.h>
#include <lxlib/zipextract.h>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Each registry measurement is 200 reads of the value BinPath.
const int kReads = 200;

// Reads the same value kReads times through the given root. The result is discarded, since only
// the time counts.
void readValues(RegRoot root)
{
    for (int i = 0; i < kReads; ++i)
        GetRegValue(rgVelmKey(), QStringLiteral("BinPath"), root);
}

// A package like a client build: 200 files of 256 KB, half of them barely compressible.
QByteArray makePackage()
{
    // The package is built in memory. Even-numbered files are one repeated letter, while
    // odd-numbered files are overwritten word by word from a generator seeded with 7. Every run
    // therefore gets the same bytes.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    zip.open(QuaZip::mdCreate);
    QRandomGenerator random(7);
    for (int i = 0; i < 200; ++i) {
        QByteArray data(256 * 1024, 'a' + i % 26);
        if (i % 2)
            random.fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
        QuaZipFile file(&zip);
        file.open(QIODevice::WriteOnly,
                  QuaZipNewInfo(QStringLiteral("client/dir%1/file%2").arg(i % 7).arg(i)));
        file.write(data);
        file.close();
    }
    zip.close();
    return bytes;
}

// The baseline creates each entry's parent directories, then writes the whole entry read into
// memory. No result of any call is checked.
void plainExtract(const QByteArray &package, const QString &destination)
{
    QBuffer buffer;
    buffer.setData(package);
    buffer.open(QIODevice::ReadOnly);
    QuaZip zip(&buffer);
    zip.open(QuaZip::mdUnzip);
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        const QString path = destination + QLatin1Char('/') + zip.getCurrentFileName();
        QDir().mkpath(QFileInfo(path).path());
        QuaZipFile entry(&zip);
        entry.open(QIODevice::ReadOnly);
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(entry.readAll());
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The optional argument gives the run count, raised to at least 1; the default is 5.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir dir;
    // The environment points the registry file and the config home into the temporary directory,
    // so every value written here lives and dies with it.
    qputenv("VELMOR_REGISTRY", QFile::encodeName(dir.filePath(QStringLiteral("registry.ini"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    qunsetenv("VELMOR_REGISTRY_LAYER");
    // The machine file gets six values; BinPath is the one the reads fetch.
    Registry machine(RegRoot::MachineFile);
    machine.CreateKey(rgVelmKey() + QStringLiteral("\\Plugins\\Dossier"));
    for (const char *name :
         {"ServerName", "DBName", "BinPath", "OptionsPath", "Version", "Language"})
        machine.SetValue(rgVelmKey(), QString::fromLatin1(name), QStringLiteral("5.0.1.10"));

    std::printf("%d registry reads, best of %d\n", kReads, runs);
    // `plain` is the reference both layered rows are printed against.
    const double plain = Best(runs, {}, [] { readValues(RegRoot::MachineFile); });
    PrintRow("machine file alone", plain);
    // This row runs before anything has been written to the user layer, so it measures the layered
    // read with no layer in force.
    PrintRow("through the layer, none",
             Best(runs, {}, [] { readValues(RegRoot::LocalMachine); }),
             plain);
    // The layer now overrides Version and BinPath, so the same reads next find BinPath in the
    // layer.
    Registry layer(RegRoot::UserLayer);
    layer.CreateKey(rgVelmKey());
    layer.SetValue(rgVelmKey(), QStringLiteral("Version"), QStringLiteral("5.0.1.11"));
    layer.SetValue(rgVelmKey(), QStringLiteral("BinPath"), QStringLiteral("/home/u/client"));
    PrintRow("through the layer in force",
             Best(runs, {}, [] { readValues(RegRoot::LocalMachine); }),
             plain);

    const QByteArray package = makePackage();
    std::printf("extraction of %lld MB in 200 files, best of %d\n",
                static_cast<long long>(package.size() >> 20),
                runs);
    const QString target = dir.filePath(QStringLiteral("unpacked"));
    // `clear` runs untimed before each extraction, so each one starts with no target directory.
    auto clear = [&] { QDir(target).removeRecursively(); };
    const double plainZip = Best(runs, clear, [&] { plainExtract(package, target); });
    PrintRow("QuaZip entries written plainly", plainZip);
    PrintRow("TZipExtractor",
             Best(runs,
                  clear,
                  [&] {
                      QBuffer buffer;
                      buffer.setData(package);
                      buffer.open(QIODevice::ReadOnly);
                      // The checked extractor reads from its own buffer over the same package and
                      // writes into the same target.
                      TZipExtractor().Extract(buffer, QStringLiteral("bench"), target);
                  }),
             plainZip);
    return 0;
}
