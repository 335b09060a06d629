/*
 * Unpacks a zip archive read through QuaZip into a destination folder, checking each entry's name,
 * Unix type and every folder on its path before anything is written, and counting inflated bytes
 * against ZipLimits. Extract walks the central directory once. Each folder it makes and each file
 * it opens is appended to m_created, and each finished entry to m_extracted. A failed check goes
 * through refuse, which calls rollback to delete what m_created lists and then throws LxError.
 * ExtractFile only opens the file and hands the device to Extract.
 */
#include "zipextract.h"

#include "lxerror.h"
#include "lxnls.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The type bits of a Unix mode kept in the upper half of an entry's external attributes.
quint32 unixType(const QuaZipFileInfo64 &info)
{
    // When the archive stores a Unix st_mode in the upper 16 bits, masking with S_IFMT keeps only
    // its type. An archive that stores nothing there gives 0, which Extract accepts and then
    // judges by the name alone.
    return (info.externalAttr >> 16) & S_IFMT;
}

// write may store fewer bytes than asked, so the loop advances and retries; for example 65536
// bytes may go out as 40000 and then 25536. EINTR is retried, and any other error returns false
// with errno left for the caller's message.
bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

} // namespace

TZipExtractor::TZipExtractor(const ZipLimits &limits)
    : m_limits(limits)
{}

// Only whole ".." components are refused, so "a..b/c" passes. Any name whose second character is
// ':' counts as absolute, "a:b" as well as "C:x". Nothing is normalised before the checks.
QString TZipExtractor::UnsafeNameReason(const QString &entryName)
{
    if (entryName.isEmpty())
        return LxTr("пустое имя");
    if (entryName.contains(QLatin1Char('\\')))
        return LxTr("обратная косая черта в имени");
    if (entryName.startsWith(QLatin1Char('/')) || entryName.contains(QChar(0))
        || (entryName.size() > 1 && entryName.at(1) == QLatin1Char(':')))
        return LxTr("абсолютный путь");
    const QStringList parts = entryName.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part == QLatin1String(".."))
            return LxTr("ссылка \"..\" в пути");
    }
    return {};
}

void TZipExtractor::ExtractFile(const QString &zipFile, const QString &destination)
{
    QFile file(zipFile);
    if (!file.open(QIODevice::ReadOnly))
        throw LxError(FormatText(LxTr("Не удалось открыть архив \"%s\": %s"),
                                 {zipFile, file.errorString()}));
    // The file's own name, not its full path, names the package in messages.
    Extract(file, QFileInfo(zipFile).fileName(), destination);
}

void TZipExtractor::Extract(QIODevice &archive,
                            const QString &packageName,
                            const QString &destination)
{
    // Both lists are reset per call, so Extracted() and rollback cover only this call.
    m_extracted.clear();
    m_created.clear();
    // The destination is made absolute so that every path stored in m_created is absolute. Folders
    // made by mkpath are not recorded, so rollback never removes the destination itself.
    m_destination = QDir(destination).absolutePath();
    if (!QDir().mkpath(m_destination))
        refuse(packageName,
               QString(),
               FormatText(LxTr("не удалось создать папку %s"), {m_destination}));

    QuaZip zip(&archive);
    if (!zip.open(QuaZip::mdUnzip))
        throw LxError(FormatText(LxTr("Пакет \"%s\" не является zip-архивом."), {packageName}));

    int entries = 0;
    qint64 total = 0;
    // One 64 KiB buffer is reused for every entry.
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info))
            refuse(packageName, QString(), LxTr("оглавление архива повреждено"));
        const QString name = info.name;
        // The counter rises before the name checks and counts folder entries too, so entry number
        // maxEntries + 1 is refused whatever it is.
        if (++entries > m_limits.maxEntries)
            refuse(packageName, name, LxTr("в архиве слишком много файлов"));
        const QString unsafe = UnsafeNameReason(name);
        if (!unsafe.isEmpty())
            refuse(packageName, name, unsafe);

        const quint32 type = unixType(info);
        const bool isDir = name.endsWith(QLatin1Char('/')) || type == S_IFDIR;
        // Type 0 (no Unix information), regular files and folders pass; a link gets its own
        // reason.
        if (type != 0 && type != S_IFREG && type != S_IFDIR)
            refuse(packageName,
                   name,
                   type == S_IFLNK ? LxTr("символическая ссылка")
                                   : LxTr("элемент не является файлом"));

        // Every folder on the way must be a real folder of ours, never a link to elsewhere.
        QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (parts.isEmpty())
            continue;
        // For a file, the last component is the name to create and the rest are folders to walk.
        // For a folder entry, every component is a folder.
        const QString leaf = isDir ? QString() : parts.takeLast();
        QString path = m_destination;
        for (const QString &part : parts) {
            path += QLatin1Char('/') + part;
            struct stat st;
            // lstat does not follow links, so a link to a folder already on the path is refused,
            // not entered. Existing real folders are reused without being recorded, so rollback
            // leaves them.
            if (::lstat(QFile::encodeName(path).constData(), &st) == 0) {
                if (!S_ISDIR(st.st_mode))
                    refuse(packageName, name, LxTr("путь проходит через ссылку или файл"));
                continue;
            }
            if (::mkdir(QFile::encodeName(path).constData(), 0755) != 0)
                refuse(packageName, name, QString::fromLocal8Bit(std::strerror(errno)));
            // Recorded only after mkdir succeeds, so rollback removes only folders this call made.
            m_created << path;
        }
        if (isDir) {
            m_extracted << name;
            continue;
        }

        const QString target = path + QLatin1Char('/') + leaf;
        // Programs stay executable; no other bit of the archive is taken over.
        const mode_t mode = (info.externalAttr >> 16) & S_IXUSR ? 0755 : 0644;
        // O_EXCL refuses a file already there, so nothing from before is overwritten or later
        // deleted by rollback. O_NOFOLLOW keeps a link at the last component from being opened.
        const int fd = ::open(QFile::encodeName(target).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              mode);
        if (fd < 0)
            refuse(packageName,
                   name,
                   errno == EEXIST ? LxTr("файл уже существует")
                                   : QString::fromLocal8Bit(std::strerror(errno)));
        // Recorded at once so that any failure while writing removes the partial file.
        m_created << target;

        QuaZipFile entry(&zip);
        bool ok = entry.open(QIODevice::ReadOnly);
        qint64 size = 0;
        QString reason;
        // Limits are checked after counting a chunk but before writing it, so the chunk that
        // crosses a limit never reaches the disk. With maxEntrySize at 512 MiB, a read bringing
        // size to 512 MiB plus one byte is refused. Each way out of the loop except the end of
        // data sets reason.
        while (ok) {
            const qint64 got = entry.read(buffer.data(), buffer.size());
            if (got < 0) {
                ok = false;
                reason = LxTr("данные повреждены");
                break;
            }
            if (got == 0)
                break;
            size += got;
            total += got;
            if (size > m_limits.maxEntrySize) {
                ok = false;
                reason = LxTr("файл слишком велик");
                break;
            }
            if (total > m_limits.maxTotalSize) {
                ok = false;
                reason = LxTr("распакованные данные слишком велики");
                break;
            }
            if (!writeAll(fd, buffer.constData(), got)) {
                ok = false;
                reason = QString::fromLocal8Bit(std::strerror(errno));
                break;
            }
        }
        ::close(fd);
        if (ok) {
            entry.close();
            // The checksum and the size are checked at the end: an entry that inflates to more
            // (or other) bytes than its header declares is damaged.
            if (entry.getZipError() != UNZ_OK || quint64(size) != info.uncompressedSize) {
                ok = false;
                reason = LxTr("размер или контрольная сумма не совпадают с заголовком");
            }
        }
        if (!ok)
            refuse(packageName, name, reason.isEmpty() ? LxTr("данные повреждены") : reason);
        m_extracted << name;
    }
    // goToNextFile also returns false on a read error, and the zip error tells that apart from a
    // normal end.
    if (zip.getZipError() != UNZ_OK)
        refuse(packageName, QString(), LxTr("оглавление архива повреждено"));
}

void TZipExtractor::refuse(const QString &packageName, const QString &entry, const QString &reason)
{
    rollback();
    if (entry.isEmpty())
        throw LxError(FormatText(LxTr("Пакет \"%s\" отклонён: %s."), {packageName, reason}));
    throw LxError(FormatText(LxTr("Пакет \"%s\" отклонён: элемент \"%s\": %s."),
                             {packageName, entry, reason}));
}

void TZipExtractor::rollback()
{
    // Reverse order removes files before their folders and inner folders before outer ones. unlink
    // fails on a folder, so rmdir is tried; a folder that still holds other files stays.
    for (auto it = m_created.crbegin(); it != m_created.crend(); ++it) {
        const QByteArray path = QFile::encodeName(*it);
        if (::unlink(path.constData()) != 0)
            ::rmdir(path.constData());
    }
    m_created.clear();
    m_extracted.clear();
}
