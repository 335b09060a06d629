#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace fb {
class Transaction;
}

// Makes the rows of CLIENT_UPDATES: a client package from a build tree, or an updater row.
//
// A client package is a zip archive with update.pass at its root, the readme (readme.rtf or
// readme.txt) when one is given, client/ with the programs, the libraries and the plug-ins of the
// tree's bin/ folder, options/ with the tree's options folder, and plugins.txt naming the
// plug-in libraries in client/ (they carry plug-in metadata), one a line.
class TPackageBuilder
{
public:
    // The programs of a build tree that a client installation carries.
    static QStringList ClientPrograms();

    // A version text has four dot-separated numbers; the fourth is the build.
    static bool ValidVersion(const QString &version);

    // The files of the package by their path inside it; raises LxError when the tree lacks
    // bin/velmor, or a file cannot be read.
    static QMap<QString, QByteArray>
    ClientFiles(const QString &buildTree, const QByteArray &script, const QString &readmeFile);
    static QByteArray Zip(const QMap<QString, QByteArray> &files);

    // Inserts the row: the build is the version's fourth number, the date today's. Raises when
    // the build is in the table already.
    static void Store(fb::Transaction &transaction,
                      const QString &version,
                      const QByteArray &file,
                      bool isUpdater);
};
