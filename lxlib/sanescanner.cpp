/*
 * Wraps the SANE C interface for TSaneScanner: device listing, opening and closing one handle,
 * reading and writing options by name, and a scan that assembles SANE's byte stream into a QImage.
 * SANE is started once per process by ensureInit, which every entry point that talks to SANE
 * before a handle exists calls first. Each option call looks its option up afresh through
 * optionIndex, so a device that switches options on or off after a mode change is always seen as
 * it is now. Scan runs one sane_start/sane_read pass per frame, feeding complete rows to
 * storeSamples, and raises ESaneError with SANE's status text on failure.
 */
#include "sanescanner.h"

#include "lxnls.h"

#include <QByteArray>
#include <QMutex>

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <cstring>

namespace {

SANE_Handle handleOf(void *handle)
{
    return static_cast<SANE_Handle>(handle);
}

QString statusText(SANE_Status status)
{
    return QString::fromLocal8Bit(sane_strstatus(status));
}

[[noreturn]] void raise(const QString &what, SANE_Status status)
{
    throw ESaneError(QStringLiteral("%1: %2").arg(what, statusText(status)));
}

// SANE is started once and stays up for the process: starting it again re-reads every
// backend, and some backends do not survive sane_exit followed by sane_init.
void ensureInit()
{
    // The static mutex makes concurrent first calls start SANE only once; a failed sane_init
    // leaves started false, so the next call tries again.
    static QMutex mutex;
    static bool started = false;
    QMutexLocker lock(&mutex);
    if (started)
        return;
    SANE_Int version = 0;
    const SANE_Status status = sane_init(&version, nullptr);
    if (status != SANE_STATUS_GOOD)
        raise(LxTr("Не удалось запустить SANE"), status);
    started = true;
}

// One channel of a frame into the picture (three-pass scanners send red, green, blue apart).
void storeSamples(
        QImage &image, int line, const uchar *row, const SANE_Parameters &p, SANE_Frame frame)
{
    // The picture is Format_RGB32, so each scan line can be written as an array of QRgb.
    auto *out = reinterpret_cast<QRgb *>(image.scanLine(line));
    const int width = p.pixels_per_line;
    const auto sample = [&](int index) -> int {
        if (p.depth == 16) {
            quint16 value;
            std::memcpy(&value, row + 2 * index, 2);
            // 16-bit samples are read in host byte order and only the high byte is kept, e.g.
            // 0xABCD becomes 0xAB.
            return value >> 8;
        }
        if (p.depth == 1) // lineart: a set bit is black
            return (row[index / 8] & (0x80 >> (index % 8))) ? 0 : 255;
        return row[index];
    };
    for (int x = 0; x < width; ++x) {
        switch (frame) {
        case SANE_FRAME_GRAY: {
            const int v = sample(x);
            out[x] = qRgb(v, v, v);
            break;
        }
        case SANE_FRAME_RGB:
            // Interleaved samples: pixel x takes samples 3x, 3x+1 and 3x+2; sample() doubles the
            // byte offset for 16-bit depth.
            out[x] = qRgb(sample(3 * x), sample(3 * x + 1), sample(3 * x + 2));
            break;
        case SANE_FRAME_RED:
            // A single-colour frame replaces only its own channel and keeps the other two left by
            // earlier frames in the same picture.
            out[x] = qRgb(sample(x), qGreen(out[x]), qBlue(out[x]));
            break;
        case SANE_FRAME_GREEN:
            out[x] = qRgb(qRed(out[x]), sample(x), qBlue(out[x]));
            break;
        case SANE_FRAME_BLUE:
            out[x] = qRgb(qRed(out[x]), qGreen(out[x]), sample(x));
            break;
        }
    }
}

} // namespace

TSaneScanner::~TSaneScanner()
{
    Close();
}

QList<TSaneScanner::Device> TSaneScanner::Devices()
{
    ensureInit();
    const SANE_Device **list = nullptr;
    const SANE_Status status = sane_get_devices(&list, SANE_FALSE);
    if (status != SANE_STATUS_GOOD)
        raise(LxTr("Не удалось получить список устройств"), status);
    QList<Device> devices;
    // SANE's list ends with a null entry; a null list gives no devices.
    for (int i = 0; list && list[i]; ++i) {
        const SANE_Device *d = list[i];
        // The description reads "vendor model (type)".
        devices.append({QString::fromLocal8Bit(d->name),
                        QStringLiteral("%1 %2 (%3)")
                                .arg(QString::fromLocal8Bit(d->vendor),
                                     QString::fromLocal8Bit(d->model),
                                     QString::fromLocal8Bit(d->type))});
    }
    return devices;
}

void TSaneScanner::Open(const QString &deviceName)
{
    // The old device is closed first, so when the new one fails to open no device stays open.
    Close();
    ensureInit();
    SANE_Handle handle = nullptr;
    const SANE_Status status = sane_open(deviceName.toLocal8Bit().constData(), &handle);
    if (status != SANE_STATUS_GOOD)
        raise(LxTr("Не удалось открыть устройство \"%1\"").arg(deviceName), status);
    m_handle = handle;
    m_deviceName = deviceName;
}

void TSaneScanner::Close()
{
    if (!m_handle)
        return;
    sane_close(handleOf(m_handle));
    m_handle = nullptr;
    m_deviceName.clear();
}

int TSaneScanner::optionIndex(const QString &name) const
{
    if (!m_handle)
        return -1;
    const QByteArray wanted = name.toLatin1();
    // Descriptor 0 holds the option count, so names are searched from 1 up to the first null
    // descriptor. An inactive option is treated as missing.
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(handleOf(m_handle), i);
        if (!d)
            return -1;
        if (d->name && wanted == d->name && SANE_OPTION_IS_ACTIVE(d->cap))
            return i;
    }
}

QVariant TSaneScanner::Option(const QString &name) const
{
    const int index = optionIndex(name);
    if (index < 0)
        return {};
    const SANE_Option_Descriptor *d = sane_get_option_descriptor(handleOf(m_handle), index);
    // At least one word is allocated because a word is read from the buffer below whatever the
    // option type.
    QByteArray buffer(qMax<int>(d->size, sizeof(SANE_Word)), '\0');
    if (sane_control_option(
                handleOf(m_handle), index, SANE_ACTION_GET_VALUE, buffer.data(), nullptr)
        != SANE_STATUS_GOOD)
        return {};
    SANE_Word word;
    std::memcpy(&word, buffer.constData(), sizeof word);
    switch (d->type) {
    case SANE_TYPE_BOOL:
        return bool(word);
    case SANE_TYPE_INT:
        return int(word);
    case SANE_TYPE_FIXED:
        return SANE_UNFIX(word);
    case SANE_TYPE_STRING:
        return QString::fromLocal8Bit(buffer.constData());
    default:
        return {};
    }
}

void TSaneScanner::SetOption(const QString &name, const QVariant &value)
{
    const int index = optionIndex(name);
    if (index < 0)
        throw ESaneError(
                LxTr("Устройство \"%1\" не имеет параметра \"%2\"").arg(m_deviceName, name));
    const SANE_Option_Descriptor *d = sane_get_option_descriptor(handleOf(m_handle), index);
    // One spare zero byte beyond the option's size; the string copy below takes at most size - 1
    // bytes, so the value always ends in a terminator.
    QByteArray buffer(qMax<int>(d->size, sizeof(SANE_Word)) + 1, '\0');
    SANE_Word word = 0;
    switch (d->type) {
    case SANE_TYPE_BOOL:
        word = value.toBool() ? SANE_TRUE : SANE_FALSE;
        break;
    case SANE_TYPE_INT:
        word = value.toInt();
        break;
    case SANE_TYPE_FIXED:
        word = SANE_FIX(value.toDouble());
        break;
    case SANE_TYPE_STRING: {
        const QByteArray text = value.toString().toLocal8Bit();
        std::memcpy(buffer.data(), text.constData(), qMin<qsizetype>(text.size(), d->size - 1));
        break;
    }
    default:
        throw ESaneError(LxTr("Параметр \"%1\" не может быть задан").arg(name));
    }
    // For non-string types the converted word goes into the start of the buffer handed to SANE.
    if (d->type != SANE_TYPE_STRING)
        std::memcpy(buffer.data(), &word, sizeof word);
    const SANE_Status status = sane_control_option(
            handleOf(m_handle), index, SANE_ACTION_SET_VALUE, buffer.data(), nullptr);
    if (status != SANE_STATUS_GOOD)
        raise(LxTr("Не удалось задать параметр \"%1\"").arg(name), status);
}

QStringList TSaneScanner::Modes() const
{
    const int index = optionIndex(QStringLiteral(SANE_NAME_SCAN_MODE));
    if (index < 0)
        return {};
    const SANE_Option_Descriptor *d = sane_get_option_descriptor(handleOf(m_handle), index);
    QStringList modes;
    // Only a string-list constraint yields modes; any other constraint gives an empty list.
    if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST)
        for (const SANE_String_Const *s = d->constraint.string_list; *s; ++s)
            modes << QString::fromLocal8Bit(*s);
    return modes;
}

QString TSaneScanner::Mode() const
{
    return Option(QStringLiteral(SANE_NAME_SCAN_MODE)).toString();
}

void TSaneScanner::SetMode(const QString &mode)
{
    SetOption(QStringLiteral(SANE_NAME_SCAN_MODE), mode);
}

QList<int> TSaneScanner::Resolutions() const
{
    const int index = optionIndex(QStringLiteral(SANE_NAME_SCAN_RESOLUTION));
    if (index < 0)
        return {};
    const SANE_Option_Descriptor *d = sane_get_option_descriptor(handleOf(m_handle), index);
    const auto toDpi = [d](SANE_Word w) {
        // Fixed-point resolutions are rounded to whole dots per inch, e.g. 299.6 becomes 300.
        return d->type == SANE_TYPE_FIXED ? int(SANE_UNFIX(w) + 0.5) : int(w);
    };
    QList<int> result;
    if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
        // Element 0 of a SANE word list is the count of the values after it.
        for (int i = 1; i <= d->constraint.word_list[0]; ++i)
            result << toDpi(d->constraint.word_list[i]);
    } else if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
        const int low = toDpi(d->constraint.range->min), high = toDpi(d->constraint.range->max);
        // A range is offered as the standard steps that fall inside it, e.g. a range of 75 to 600
        // gives 75, 100, 150, 200, 300, 400, 600.
        for (const int dpi : {50, 75, 100, 150, 200, 300, 400, 600, 1200})
            if (dpi >= low && dpi <= high)
                result << dpi;
    }
    return result;
}

int TSaneScanner::Resolution() const
{
    const QVariant value = Option(QStringLiteral(SANE_NAME_SCAN_RESOLUTION));
    return value.isValid() ? qRound(value.toDouble()) : 0;
}

void TSaneScanner::SetResolution(int dpi)
{
    const int index = optionIndex(QStringLiteral(SANE_NAME_SCAN_RESOLUTION));
    // Unlike SetOption, a device without a resolution option is left alone without an error.
    if (index < 0)
        return;
    SetOption(QStringLiteral(SANE_NAME_SCAN_RESOLUTION), dpi);
}

QImage TSaneScanner::Scan(const Progress &progress)
{
    if (!m_handle)
        throw ESaneError(LxTr("Устройство не выбрано"));
    SANE_Handle h = handleOf(m_handle);
    QImage image;
    bool cancelled = false;
    QByteArray buffer(64 * 1024, '\0');
    for (;;) { // one pass per frame
        SANE_Status status = sane_start(h);
        if (status != SANE_STATUS_GOOD) {
            sane_cancel(h);
            raise(LxTr("Ошибка при сканировании"), status);
        }
        SANE_Parameters p;
        status = sane_get_parameters(h, &p);
        if (status != SANE_STATUS_GOOD) {
            sane_cancel(h);
            raise(LxTr("Ошибка при сканировании"), status);
        }
        // Only depths 1, 8 and 16 are decoded by storeSamples; anything else ends the scan before
        // any data is read.
        if (p.pixels_per_line <= 0 || p.bytes_per_line <= 0
            || (p.depth != 1 && p.depth != 8 && p.depth != 16)) {
            sane_cancel(h);
            throw ESaneError(LxTr("Устройство передаёт изображение неизвестного вида"));
        }
        // A hand scanner does not know the height: the picture grows as lines arrive.
        const bool knownHeight = p.lines > 0;
        // The picture is kept across frames of the same width, so the red, green and blue passes
        // of a three-pass scanner fill one picture; an unknown height starts at 256 lines.
        if (image.isNull() || image.width() != p.pixels_per_line)
            image = QImage(p.pixels_per_line, knownHeight ? p.lines : 256, QImage::Format_RGB32);
        if (image.isNull()) {
            sane_cancel(h);
            throw ESaneError(LxTr("Недостаточно памяти для изображения"));
        }
        // Only single-frame formats clear the picture; colour-pass frames must keep the channels
        // already stored.
        if (p.format == SANE_FRAME_GRAY || p.format == SANE_FRAME_RGB)
            image.fill(Qt::white);
        // sane_read chunks do not follow line boundaries, so bytes collect in row until a whole
        // line is there.
        QByteArray row(p.bytes_per_line, '\0');
        int rowFill = 0, line = 0;
        // With an unknown height total stays 0 and the reported percentage stays 0 until the final
        // 100.
        const qint64 total = knownHeight ? qint64(p.bytes_per_line) * p.lines : 0;
        qint64 done = 0;
        for (;;) {
            SANE_Int length = 0;
            status = sane_read(
                    h, reinterpret_cast<SANE_Byte *>(buffer.data()), buffer.size(), &length);
            if (status == SANE_STATUS_EOF)
                break;
            // After a cancel asked for by the progress, SANE's CANCELLED status ends the frame
            // instead of raising an error.
            if (status == SANE_STATUS_CANCELLED && cancelled)
                break;
            if (status != SANE_STATUS_GOOD) {
                sane_cancel(h);
                raise(LxTr("Ошибка при сканировании"), status);
            }
            done += length;
            for (int i = 0; i < length;) {
                // E.g. bytes_per_line 300, rowFill 200 and a 1000-byte chunk: take is 100,
                // completing the line, and the next pass starts a new row.
                const int take = qMin(length - i, p.bytes_per_line - rowFill);
                std::memcpy(row.data() + rowFill, buffer.constData() + i, take);
                rowFill += take;
                i += take;
                if (rowFill == p.bytes_per_line) {
                    if (line >= image.height()) {
                        if (knownHeight)
                            break; // more lines than announced: dropped
                        // The picture's height doubles each time it fills: 256, 512, 1024 lines.
                        image = image.copy(0, 0, image.width(), image.height() * 2);
                    }
                    storeSamples(image,
                                 line++,
                                 reinterpret_cast<const uchar *>(row.constData()),
                                 p,
                                 p.format);
                    rowFill = 0;
                }
            }
            if (progress && !cancelled) {
                // E.g. 300 bytes per line and 1000 lines give a total of 300000; after 150000
                // bytes the percentage is 50.
                const int percent = total > 0 ? int(qMin<qint64>(100, done * 100 / total)) : 0;
                // Returning false asks SANE to cancel; reading goes on until SANE reports EOF or
                // CANCELLED.
                if (!progress(percent)) {
                    cancelled = true;
                    sane_cancel(h);
                }
            }
        }
        if (cancelled) {
            sane_cancel(h);
            return {};
        }
        // Lines allocated by doubling but never filled are cut away.
        if (!knownHeight)
            image = image.copy(0, 0, image.width(), line);
        if (p.last_frame)
            break;
    }
    // Ends the scan cycle on the device after the last frame.
    sane_cancel(h);
    // The final call only reports completion; its return value is ignored.
    if (progress)
        progress(100);
    return image;
}
