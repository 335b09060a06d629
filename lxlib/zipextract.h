#pragma once

#include "lxlib_global.h"

#include <QString>
#include <QStringList>

class QIODevice;

// Limits of one archive, counted on the bytes actually inflated, never on what the archive's
// headers declare.
struct LXLIB_EXPORT ZipLimits
{
    int maxEntries = 20000;
    qint64 maxEntrySize = qint64(512) << 20;
    qint64 maxTotalSize = qint64(2) << 30;
};

// Unpacks a zip archive into a folder with its directory structure, refusing what could write
// outside the folder or fill the disk: an entry named with "..", an absolute path or a
// backslash; a symbolic link or any other entry that is neither a file nor a folder; an entry
// that would pass through a symbolic link already in the folder; an entry longer than its
// header declares or damaged; more entries, a larger entry or more bytes in all than the
// limits allow.
//
// A refusal raises LxError naming the archive (packageName) and the entry, after removing every
// file and folder this call created; what the folder held before stays.
class LXLIB_EXPORT TZipExtractor
{
public:
    explicit TZipExtractor(const ZipLimits &limits = {});

    // The archive from a file; packageName is the file's name.
    void ExtractFile(const QString &zipFile, const QString &destination);
    // The archive from a device (a blob read into a buffer), named packageName in errors.
    void Extract(QIODevice &archive, const QString &packageName, const QString &destination);

    // What the last successful call wrote, as paths relative to the destination.
    const QStringList &Extracted() const { return m_extracted; }

    // The reason an entry name is unsafe; empty when it is safe.
    static QString UnsafeNameReason(const QString &entryName);

private:
    [[noreturn]] void
    refuse(const QString &packageName, const QString &entry, const QString &reason);
    void rollback();

    ZipLimits m_limits;
    QString m_destination;
    QStringList m_extracted;
    QStringList m_created; // absolute paths of files and folders this call made, in order
};
