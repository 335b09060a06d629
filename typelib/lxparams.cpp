/*
 * Holds entries in a vector in insertion order, plus a hash from the case-folded name to the
 * entry's index. Lookups therefore ignore case, while Name returns the spelling first given.
 * SetValue normalizes each value to a stored type first. Loading reads into a separate set that
 * replaces this one only after the whole stream has been read.
 */
#include "lxparams.h"

#include "lxparamsstream.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>

#include <QBuffer>
#include <QDateTime>

#include <limits>

ILxParams::~ILxParams() = default;

QByteArray ILxParams::SaveToBytes() const
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    SaveToStream(buffer);
    return buffer.data();
}

void ILxParams::LoadFromBytes(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    LoadFromStream(buffer);
    // LoadFromStream stops after one set, so bytes still unread are trailing data; the set is
    // cleared before raising so it is left empty, as after any failed load.
    if (!buffer.atEnd()) {
        Clear();
        LxParamsStream::RaiseInvalid(LxTr("лишние данные после конца набора"));
    }
}

std::unique_ptr<ILxParams> CoLxParams::Create()
{
    return std::make_unique<LxParams>();
}

// Integer types of up to 32 bits become qint64, and float widens to double. Unsigned long and
// unsigned long long are kept only up to qint64's maximum, so 2^63 falls through to the LxError
// naming its type.
QVariant LxParams::Normalized(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return value;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
        return QVariant(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        if (value.toULongLong() <= quint64(std::numeric_limits<qint64>::max()))
            return QVariant(qint64(value.toULongLong()));
        break;
    case QMetaType::Float:
        return QVariant(value.toDouble());
    default:
        break;
    }
    throw LxError(LxTr("Значение типа %1 не может храниться в наборе параметров")
                          .arg(QString::fromLatin1(value.metaType().name())));
}

qsizetype LxParams::indexOf(const QString &name) const
{
    // -1 marks a name that is not in the set.
    return m_index.value(name.toCaseFolded(), -1);
}

const LxParams::Entry &LxParams::entryAt(int index) const
{
    if (index < 0 || qsizetype(index) >= qsizetype(m_entries.size()))
        throw LxError(LxTr("Индекс параметра %1 вне диапазона").arg(index));
    return m_entries[size_t(index)];
}

void LxParams::append(const QString &name, const QVariant &value)
{
    // The index is recorded before push_back, so it equals the new entry's position. append does
    // not look for an existing name; its callers do that.
    m_index.insert(name.toCaseFolded(), qsizetype(m_entries.size()));
    m_entries.push_back({name, value});
}

bool LxParams::Exists(const QString &name) const
{
    return indexOf(name) >= 0;
}

QVariant LxParams::Value(const QString &name) const
{
    const qsizetype index = indexOf(name);
    return index < 0 ? QVariant() : m_entries[size_t(index)].value;
}

void LxParams::SetValue(const QString &name, const QVariant &value)
{
    // Normalizing first means a refused type throws before the set changes.
    const QVariant normalized = Normalized(value);
    const qsizetype index = indexOf(name);
    // An existing entry keeps its position and its original spelling; only its value changes.
    if (index < 0)
        append(name, normalized);
    else
        m_entries[size_t(index)].value = normalized;
}

int LxParams::Count() const
{
    return int(m_entries.size());
}

QString LxParams::Name(int index) const
{
    return entryAt(index).name;
}

QVariant LxParams::ValueAt(int index) const
{
    return entryAt(index).value;
}

void LxParams::Clear()
{
    m_entries.clear();
    m_index.clear();
}

void LxParams::SaveToStream(QIODevice &device) const
{
    LxParamsStream::Writer writer(qsizetype(m_entries.size()));
    for (const Entry &entry : m_entries)
        writer.entry(entry.name, entry.value);
    // The writer is given the count up front and all its bytes are written in one call, so a short
    // write throws with the device's error.
    if (device.write(writer.bytes()) != writer.bytes().size())
        throw LxError(LxTr("Не удалось записать набор параметров: %1").arg(device.errorString()));
}

void LxParams::LoadFromStream(QIODevice &device)
{
    // Clearing first leaves the set empty if Read or the duplicate check throws. Entries go
    // through append, so loaded values skip Normalized, and a name repeated in any letter case is
    // refused.
    Clear();
    LxParams loaded;
    LxParamsStream::Read(device, [&loaded](const QString &name, const QVariant &value) {
        if (loaded.Exists(name))
            LxParamsStream::RaiseInvalid(LxTr("имя «%1» повторяется").arg(name));
        loaded.append(name, value);
    });
    *this = std::move(loaded);
}
