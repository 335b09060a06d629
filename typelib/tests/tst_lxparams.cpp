/*
 * Tests LxParams and LxParamsObject: round trips of every value kind through the byte form, a
 * fixed expected byte image, case-insensitive names kept in first-insertion order, normalisation
 * or refusal of value types, rejection of broken or truncated streams, and access by name through
 * the meta-object. Helpers compare values bit for bit, build stream headers and one-entry bodies
 * by hand, and turn a load failure into its message so that cases compare as strings. Every
 * failing load must also leave the set empty.
 */
#include <velmtypelib/lxparams.h>
#include <velmtypelib/lxparamsobject.h>

#include <lxlib/lxerror.h>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QTimeZone>
#include <QtEndian>

#include <bit>
#include <cmath>
#include <limits>

namespace {

// Prints the type name and text form for failure messages; for example, a qint64 of 5 prints as
// qlonglong(5).
std::string describe(const QVariant &value)
{
    return QStringLiteral("%1(%2)")
            .arg(QString::fromLatin1(value.metaType().name()), value.toString())
            .toStdString();
}

// Equal in kind and in every detail QVariant's own comparison may overlook: the bits of a
// double, the Qt::TimeSpec, offset and zone of a date and time.
bool identical(const QVariant &a, const QVariant &b)
{
    // Values of different types never match, so an int 5 does not pass for a stored qint64 5,
    // which the kind tests rely on.
    if (a.metaType() != b.metaType())
        return false;
    switch (a.metaType().id()) {
    case QMetaType::Double:
        // Compares bit patterns, because == finds NaN unequal to itself and negative zero equal to
        // zero.
        return std::bit_cast<quint64>(a.toDouble()) == std::bit_cast<quint64>(b.toDouble());
    case QMetaType::QDateTime: {
        const QDateTime x = a.toDateTime();
        const QDateTime y = b.toDateTime();
        // Two invalid values count as identical; one invalid and one valid value do not.
        if (!x.isValid() || !y.isValid())
            return x.isValid() == y.isValid();
        // QDateTime equality compares instants, so a UTC value and an offset value for the same
        // moment would pass; each part is compared here instead.
        return x.date() == y.date() && x.time() == y.time() && x.timeSpec() == y.timeSpec()
               && x.offsetFromUtc() == y.offsetFromUtc() && x.timeZone() == y.timeZone();
    }
    default:
        return a == b;
    }
}

// Returns the LxError message, or the marker "(loaded)" when nothing was thrown, so EXPECT_EQ
// shows which message appeared.
std::string failure(ILxParams &params, const QByteArray &bytes)
{
    try {
        params.LoadFromBytes(bytes);
    } catch (const LxError &error) {
        return error.message().toStdString();
    }
    return "(loaded)";
}

struct NamedValue
{
    const char *name;
    QVariant value;
};

// One entry per kind plus its edge values; the names double as set names and stay distinct when
// case-folded, so results can be checked by index.
std::vector<NamedValue> everyKind()
{
    const QDate date(2024, 2, 29);
    const QTime time(23, 59, 58, 999);
    return {
            {"empty", QVariant()},
            {"null", LxNull()},
            {"text", QStringLiteral("Приказ № 5\r\n\"зачислить\"")},
            {"empty text", QString()},
            {"lone surrogate", QString(QChar(0xD800)) + QChar(u'x')},
            {"integer", QVariant(qint64(42))},
            {"smallest integer", QVariant(std::numeric_limits<qint64>::min())},
            {"largest integer", QVariant(std::numeric_limits<qint64>::max())},
            {"double", QVariant(0.1)},
            {"negative zero", QVariant(-0.0)},
            {"infinity", QVariant(-std::numeric_limits<double>::infinity())},
            {"not a number", QVariant(std::numeric_limits<double>::quiet_NaN())},
            {"denormal", QVariant(std::numeric_limits<double>::denorm_min())},
            {"true", QVariant(true)},
            {"false", QVariant(false)},
            {"date", QVariant(date)},
            {"ancient date", QVariant(QDate(-4000, 1, 1))},
            {"no date", QVariant(QDate())},
            {"local date and time", QVariant(QDateTime(date, time))},
            {"UTC date and time", QVariant(QDateTime(date, time, Qt::UTC))},
            {"offset date and time", QVariant(QDateTime(date, time, Qt::OffsetFromUTC, 10800))},
            {"zoned date and time",
             QVariant(QDateTime(date, time, QTimeZone(QByteArrayLiteral("Europe/Kiev"))))},
            {"no date and time", QVariant(QDateTime())},
    };
}

TEST(LxParams, EveryValueKindComesBackExactly)
{
    // The zoned case needs this zone in the system database, so the test fails up front when the
    // zone is missing.
    ASSERT_TRUE(QTimeZone(QByteArrayLiteral("Europe/Kiev")).isValid());
    LxParams saved;
    const auto values = everyKind();
    for (const auto &v : values)
        saved.SetValue(QString::fromUtf8(v.name), v.value);

    LxParams loaded;
    // The stale entry shows that loading replaces the contents rather than merging with them.
    loaded.SetValue(QStringLiteral("stale"), 1);
    loaded.LoadFromBytes(saved.SaveToBytes());
    // The loaded order must match the insertion order, since values are checked by index.
    ASSERT_EQ(loaded.Count(), int(values.size()));
    for (int i = 0; i < loaded.Count(); ++i) {
        SCOPED_TRACE(values[size_t(i)].name);
        EXPECT_EQ(loaded.Name(i), QString::fromUtf8(values[size_t(i)].name));
        EXPECT_TRUE(identical(loaded.ValueAt(i), values[size_t(i)].value))
                << describe(loaded.ValueAt(i)) << " != " << describe(values[size_t(i)].value);
    }
    EXPECT_FALSE(loaded.Exists(QStringLiteral("stale")));
    // Saving the loaded set must give the same bytes again, so nothing drifts on a second round.
    EXPECT_EQ(loaded.SaveToBytes(), saved.SaveToBytes());
}

// Sets are stored in database blobs; this form must stay readable.
TEST(LxParams, StreamFormIsFixed)
{
    LxParams params;
    params.SetValue(QStringLiteral("Action"), QStringLiteral("Ok"));
    params.SetValue(QStringLiteral("N"), 5);
    // The expected image is written by hand: the header, then each entry's name, kind byte and
    // value in the documented layout; the 5 takes eight bytes because every integer is stored as
    // qint64.
    const QByteArray expected = QByteArray::fromHex("4c585053"
                                                    "0100"
                                                    "02000000"
                                                    "06000000"
                                                    "41006300740069006f006e00"
                                                    "02"
                                                    "02000000"
                                                    "4f006b00"
                                                    "01000000"
                                                    "4e00"
                                                    "03"
                                                    "0500000000000000");
    // Compared as hex so that a mismatch prints readably.
    EXPECT_EQ(params.SaveToBytes().toHex(), expected.toHex());
}

TEST(LxParams, NamesIgnoreCaseAndKeepInsertionOrder)
{
    const std::unique_ptr<ILxParams> params = CoLxParams::Create();
    EXPECT_EQ(params->Count(), 0);
    EXPECT_FALSE(params->Value(QStringLiteral("Action")).isValid());
    EXPECT_FALSE(params->Exists(QStringLiteral("Action")));
    // Reading an absent name neither throws nor adds an entry.
    EXPECT_EQ(params->Count(), 0);

    params->SetValue(QStringLiteral("Action"), QStringLiteral("Open"));
    params->SetValue(QStringLiteral("Год"), 2024);
    // The same name in another case replaces the value but keeps the first spelling and position.
    params->SetValue(QStringLiteral("ACTION"), QStringLiteral("Close"));
    // An empty QVariant is stored as a value, not taken as a removal, so the count stays 2.
    params->SetValue(QStringLiteral("гОД"), QVariant());

    ASSERT_EQ(params->Count(), 2);
    EXPECT_EQ(params->Name(0), QStringLiteral("Action"));
    EXPECT_EQ(params->Name(1), QStringLiteral("Год"));
    EXPECT_EQ(params->Value(QStringLiteral("action")), QVariant(QStringLiteral("Close")));
    EXPECT_TRUE(params->Exists(QStringLiteral("ГОД")));
    EXPECT_FALSE(params->ValueAt(1).isValid());
    // Index 2 with two entries, and index -1, both throw LxError.
    EXPECT_THROW(params->Name(2), LxError);
    EXPECT_THROW(params->ValueAt(-1), LxError);
}

TEST(LxParams, ValuesAreStoredInTheirKind)
{
    const struct
    {
        const char *what;
        QVariant given;
        // An invalid value here marks a case that SetValue must refuse.
        QVariant stored; // invalid: refused
    } cases[] = {
            {"int", QVariant(-7), QVariant(qint64(-7))},
            {"unsigned", QVariant(4000000000u), QVariant(qint64(4000000000))},
            {"short", QVariant::fromValue(short(-3)), QVariant(qint64(-3))},
            {"unsigned 64-bit in range", QVariant(quint64(1) << 62), QVariant(qint64(1) << 62)},
            {"float", QVariant(1.5f), QVariant(1.5)},
            {"unsigned 64-bit too large", QVariant(quint64(1) << 63), QVariant()},
            {"bytes", QVariant(QByteArray("x")), QVariant()},
            {"time", QVariant(QTime(1, 2)), QVariant()},
            {"list", QVariant(QStringList{QStringLiteral("a")}), QVariant()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LxParams params;
        if (c.stored.isValid()) {
            params.SetValue(QStringLiteral("v"), c.given);
            // Checks the stored type as well as the value, so an int must have become qint64 and a
            // float must have become double.
            EXPECT_TRUE(identical(params.Value(QStringLiteral("v")), c.stored));
        } else {
            // Unsigned 2^63 exceeds the qint64 maximum, and bytes, times and lists have no kind in
            // the stream form.
            EXPECT_THROW(params.SetValue(QStringLiteral("v"), c.given), LxError);
            // A refused value must leave no partly made entry.
            EXPECT_EQ(params.Count(), 0);
        }
    }
}

QByteArray header(quint16 version, quint32 count)
{
    // Builds the header by hand so that versions and counts no Writer would produce can be tested.
    QByteArray bytes("LXPS");
    char data[4];
    qToLittleEndian<quint16>(version, data);
    bytes.append(data, 2);
    qToLittleEndian<quint32>(count, data);
    bytes.append(data, 4);
    return bytes;
}

// A name "a", then the kind byte and the value bytes given in hex.
QByteArray entry(const QByteArray &kindAndValue)
{
    return QByteArray::fromHex("010000006100" + kindAndValue);
}

TEST(LxParams, BrokenStreamsAreRefusedAndLeaveTheSetEmpty)
{
    LxParams good;
    good.SetValue(QStringLiteral("Action"), QStringLiteral("Open"));
    const QByteArray valid = good.SaveToBytes();
    const struct
    {
        const char *what;
        QByteArray bytes;
        const char *detail;
    } cases[] = {
            {"nothing", QByteArray(), "данные обрываются"},
            {"other data", QByteArray("<?xml version=\"1.0\"?>"), "неверная сигнатура"},
            {"newer version", header(2, 0), "неподдерживаемая версия 2"},
            {"count beyond the data", header(1, 0xFFFFFFFF), "данные обрываются"},
            {"name length beyond the data",
             header(1, 1) + QByteArray::fromHex("ffffff7f00"),
             "данные обрываются"},
            {"text length beyond the data",
             header(1, 1) + entry("02ffffffff"),
             "данные обрываются"},
            {"zone id beyond the data",
             header(1, 1)
                     + entry("0703"
                             "8a3d250000000000"
                             "00000000"
                             "ffffff7f"),
             "данные обрываются"},
            {"unknown kind", header(1, 1) + entry("09"), "неизвестный вид значения 9"},
            {"boolean neither 0 nor 1",
             header(1, 1) + entry("0502"),
             "неверное логическое значение"},
            {"time of day out of range",
             header(1, 1)
                     + entry("0701"
                             "8a3d250000000000"
                             "005c2605"),
             "неверные дата или время"},
            {"time kind unknown", header(1, 1) + entry("0704"), "неверный вид даты и времени"},
            {"same name twice",
             header(1, 2) + entry("00") + QByteArray::fromHex("01000000410001"),
             "имя «A» повторяется"},
            {"bytes after the set", valid + '\0', "лишние данные после конца набора"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        LxParams params;
        // A pre-seeded entry: after any failure the set must be empty, so a load clears it even
        // when the bytes are bad.
        params.SetValue(QStringLiteral("kept?"), true);
        EXPECT_EQ(failure(params, c.bytes),
                  std::string("Данные не являются набором параметров: ") + c.detail);
        EXPECT_EQ(params.Count(), 0);
    }
    // Every proper prefix of a valid image must fail, from zero bytes up to one byte short of the
    // end.
    for (qsizetype length = 0; length < valid.size(); ++length) {
        SCOPED_TRACE(length);
        LxParams params;
        EXPECT_NE(failure(params, valid.left(length)), "(loaded)");
        EXPECT_EQ(params.Count(), 0);
    }
}

// A pipe-like device: its size is unknown, so lengths can only be checked by reading.
class SequentialBuffer : public QBuffer
{
public:
    using QBuffer::QBuffer;
    // Makes Reader::require skip its size check, so only reading can reveal missing data.
    bool isSequential() const override { return true; }
};

TEST(LxParams, HugeLengthsFromAPipeFailWithoutHugeAllocations)
{
    // The first stream claims the largest count and the second a huge text length followed by only
    // 100 bytes; on this device the chunked reads must run out of data instead of allocating the
    // claimed size.
    for (const QByteArray &bytes : {header(1, 0xFFFFFFFF) + entry("00"),
                                    header(1, 1) + entry("02ffffff7f") + QByteArray(100, 'x')}) {
        QByteArray data = bytes;
        SequentialBuffer device(&data);
        device.open(QIODevice::ReadOnly);
        LxParams params;
        EXPECT_THROW(params.LoadFromStream(device), LxError);
        EXPECT_EQ(params.Count(), 0);
    }
}

TEST(LxParams, ScriptsReachTheSetByNameOnly)
{
    LxParams params;
    params.SetValue(QStringLiteral("Action"), QStringLiteral("Update"));
    // Wraps the existing set, so changes made through the object show up in params.
    LxParamsObject object(params);

    LxParamItem *item = nullptr;
    // A lookup through the meta-object in upper case still finds Action.
    ASSERT_TRUE(QMetaObject::invokeMethod(&object,
                                          "Item",
                                          Q_RETURN_ARG(LxParamItem *, item),
                                          Q_ARG(QString, QStringLiteral("ACTION"))));
    EXPECT_EQ(item->property("Value"), QVariant(QStringLiteral("Update")));

    LxParamItem *absent = nullptr;
    QMetaObject::invokeMethod(&object,
                              "Item",
                              Q_RETURN_ARG(LxParamItem *, absent),
                              Q_ARG(QString, QStringLiteral("StudentID")));
    // An item for an absent name reads as invalid, and creating it adds no entry, so Count stays
    // 1.
    EXPECT_FALSE(absent->property("Value").isValid());
    EXPECT_EQ(object.property("Count").toInt(), 1);
    // Writing the property creates the entry under the spelling the item was asked for.
    EXPECT_TRUE(absent->setProperty("Value", qint64(77)));

    bool exists = false;
    QMetaObject::invokeMethod(&object,
                              "Exists",
                              Q_RETURN_ARG(bool, exists),
                              Q_ARG(QString, QStringLiteral("studentid")));
    EXPECT_TRUE(exists);
    QString name;
    QMetaObject::invokeMethod(&object, "Name", Q_RETURN_ARG(QString, name), Q_ARG(int, 1));
    EXPECT_EQ(name, QStringLiteral("StudentID"));
    // The value is stored as qint64 and found again under a third spelling of the name.
    EXPECT_EQ(params.Value(QStringLiteral("StudentId")), QVariant(qint64(77)));
}

} // namespace
