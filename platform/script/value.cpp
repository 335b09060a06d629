/*
 * Implements the script value type and the per-thread memory accounting behind it. Strings,
 * arrays, records and objects charge an estimate of their bytes to a thread-local meter through
 * MemoryMeter, which checks the ceiling before the memory is taken; HeapBox and Object destructors
 * give that charge back. Scope objects narrow the ceiling while they live. Conversions parse
 * strings with tryStrToInt and tryStrToFloat and report failures through raiseError. Object values
 * hold a shared Cell that outlives the object, so reaching a freed object raises EAccessViolation.
 */
#include "value.h"

#include "dynamicobject.h"
#include "object.h"
#include "program.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace script {

// ---- MemoryMeter ----

namespace {
// Per-thread totals: used is the bytes currently charged, and ceiling is the limit every check
// compares against, with no limit until a Scope lowers it.
struct Meter
{
    int64_t used = 0;
    int64_t ceiling = INT64_MAX;
};
// initial-exec: every string a script makes passes here, and the general TLS model's lookup
// showed in the string benchmark; the 16 bytes fit glibc's reserve for libraries loaded later.
thread_local Meter meter __attribute__((tls_model("initial-exec")));

[[noreturn]] void outOfMemory()
{
    raiseError(QStringLiteral("EOutOfMemory"), QStringLiteral("Out of memory"));
}

// checked before anything is taken; sizes past the ceiling never reach the allocator
inline void fits(Meter &m, size_t bytes)
{
    // Compares bytes with the room left instead of computing used + bytes, so the sum cannot
    // overflow; the first test keeps the int64_t conversion of bytes in range.
    if (bytes > uint64_t(INT64_MAX) || int64_t(bytes) > m.ceiling - m.used)
        outOfMemory();
}
} // namespace

void MemoryMeter::charge(uint32_t &account, size_t bytes)
{
    Meter &m = meter;
    fits(m, bytes);
    // The addition is clamped so the 32-bit account cannot wrap: with account at UINT32_MAX - 10
    // and bytes 100, only 10 is added, and used grows by the same 10.
    auto add = uint32_t(std::min<size_t>(bytes, UINT32_MAX - account));
    account += add;
    m.used += add;
}

void MemoryMeter::charge(size_t &account, size_t bytes)
{
    Meter &m = meter;
    fits(m, bytes);
    // A size_t account needs no clamp, so the full amount that passed the check is recorded.
    account += bytes;
    m.used += int64_t(bytes);
}

void MemoryMeter::release(uint32_t &account)
{
    // Returns everything the account holds and zeroes it, so a second release gives back nothing.
    meter.used -= account;
    account = 0;
}

void MemoryMeter::release(size_t &account, size_t bytes)
{
    // Never takes more than the account holds, so the default SIZE_MAX empties it and the meter
    // never gets back bytes it was not given.
    size_t n = std::min(account, bytes);
    account -= n;
    meter.used -= int64_t(n);
}

void MemoryMeter::require(size_t bytes)
{
    fits(meter, bytes);
}

int64_t MemoryMeter::used()
{
    return meter.used;
}

MemoryMeter::Scope::Scope(int64_t budget)
{
    Meter &m = meter;
    saved_ = m.ceiling;
    // The guard keeps used + budget from overflowing, and the min stops an inner scope from
    // raising an outer ceiling: with used 1000 and ceiling 5000, budget 2000 gives 3000, but
    // budget 10000 leaves 5000.
    if (budget > 0 && m.used < INT64_MAX - budget)
        m.ceiling = std::min(saved_, m.used + budget);
}

MemoryMeter::Scope::~Scope()
{
    // Restores the ceiling seen at construction, so nested scopes must end in reverse order of
    // creation.
    meter.ceiling = saved_;
}

HeapBox::~HeapBox()
{
    // A box returns its own charge straight to the meter; a box that was never charged returns
    // nothing.
    if (charged)
        meter.used -= charged;
}

// ---- Value ----

Value::Value(const QString &s)
    : t(VType::String)
    , i(0)
{
    // Empty strings allocate and charge nothing and keep p null; str() then yields its shared
    // empty string.
    if (s.isEmpty()) {
        p = nullptr;
        return;
    }
    // what the string holds: its room beyond the length counts too
    const size_t bytes = stringCharge(std::max(s.size(), s.capacity()));
    Meter &m = meter;
    // The check comes before new, so a refused string allocates nothing.
    fits(m, bytes);
    p = new StrBox(s);
    p->charged = uint32_t(std::min<size_t>(bytes, UINT32_MAX));
    m.used += p->charged;
}

void StrBox::reserveFor(qsizetype total)
{
    QString::DataPointer &d = s.data_ptr();
    // No work is needed when the buffer is unshared and already has room for total characters
    // after any space at its front.
    if (!d.needsDetach() && total <= d.constAllocatedCapacity() - d.freeSpaceAtBegin())
        return;
    Meter &m = meter;
    // Doubling gives linear total cost for repeated appends: growing 100 characters to 110 asks
    // for room for 200, charged as 448 bytes.
    qsizetype room = std::max(total, 2 * s.size());
    size_t bytes = stringCharge(room);
    const uint64_t left = m.used < m.ceiling ? uint64_t(m.ceiling - m.used) : 0;
    // When the extra charge for doubling exceeds what the budget leaves, only the requested room
    // is taken: in the case above, 268 bytes instead of 448.
    if (room > total && bytes > charged && bytes - charged > left) {
        room = total;
        bytes = stringCharge(room);
    }
    // The charge happens before reserve, so a refused charge leaves the string untouched; the
    // recorded charge only grows.
    if (bytes > charged)
        MemoryMeter::charge(charged, bytes - charged);
    s.reserve(room);
}

Value::Value(const char *s)
    : Value(QString::fromUtf8(s))
{}

void Value::destroy()
{
    if (t == VType::String) { // holds no values
        delete p;
        return;
    }
    // Nested arrays and records are freed without deep recursion: past a fixed depth the
    // boxes wait in a list that the outermost release empties.
    static thread_local int depth = 0;
    static thread_local std::vector<HeapBox *> deferred;
    // Past 200 nested releases the box is queued instead of deleted, which bounds the stack depth
    // for deeply nested arrays and records.
    if (depth > 200) {
        deferred.push_back(p);
        return;
    }
    ++depth;
    delete p;
    // Only the outermost call drains the queue; deleting a queued box may queue more boxes, and
    // the loop picks those up until none remain.
    if (depth == 1) {
        while (!deferred.empty()) {
            HeapBox *b = deferred.back();
            deferred.pop_back();
            delete b;
        }
    }
    --depth;
}

Value Value::nil()
{
    Value v;
    // A nil is an Object value with a null pointer; isHeap is false for it, so copies never touch
    // a reference count.
    v.t = VType::Object;
    v.p = nullptr;
    return v;
}

Value Value::object(Object *o)
{
    if (!o)
        return nil();
    Cell *c = o->cell();
    // Each Value holding the cell counts as one reference, on top of the one the object holds.
    c->refs++;
    return fromBox(VType::Object, c);
}

Value Value::dispatch(std::shared_ptr<IDynamicObject> d)
{
    if (!d)
        return nil();
    auto *b = new DispBox;
    b->d = std::move(d);
    return fromBox(VType::Dispatch, b);
}

Value Value::array(std::vector<Value> items, int64_t low, bool fixed)
{
    auto *b = new ArrayBox;
    // The box is wrapped before it is charged, so if the charge raises, res releases the box.
    Value res = fromBox(VType::Array, b);
    // Only the slots are charged: three items cost 48 + 16 * 3 = 96 bytes, whatever the items hold
    // themselves.
    MemoryMeter::charge(b->charged, arrayCharge(items.size()));
    b->items = std::move(items);
    b->low = low;
    b->fixed = fixed;
    return res;
}

[[noreturn]] void raiseError(const QString &cls, const QString &message)
{
    ScriptException e;
    e.cls = cls;
    e.msg = message;
    throw e;
}

static QString typeText(VType t)
{
    switch (t) {
    case VType::Empty:
        return QStringLiteral("Empty");
    case VType::Null:
        return QStringLiteral("Null");
    case VType::Bool:
        return QStringLiteral("Boolean");
    case VType::Int:
        return QStringLiteral("Int64");
    case VType::Float:
        return QStringLiteral("Double");
    case VType::Date:
        return QStringLiteral("Date");
    case VType::String:
        return QStringLiteral("String");
    case VType::Object:
        return QStringLiteral("Object");
    case VType::Dispatch:
        return QStringLiteral("Dispatch");
    case VType::Array:
        return QStringLiteral("Array");
    case VType::Record:
        return QStringLiteral("Record");
    case VType::Set:
        return QStringLiteral("Set");
    case VType::Proc:
        return QStringLiteral("Procedure");
    case VType::Ref:
        return QStringLiteral("Reference");
    }
    return {};
}

QString Value::typeName() const
{
    return typeText(t);
}

[[noreturn]] static void castError(VType from, const char *to)
{
    raiseError(QStringLiteral("EVariantTypeCastError"),
               QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                       .arg(typeText(from), QLatin1String(to)));
}

bool tryStrToInt(const QString &s, int64_t &out)
{
    QString t = s.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    // Hex text is read as unsigned and reinterpreted, so values above INT64_MAX wrap to negatives:
    // $FFFFFFFFFFFFFFFF gives -1.
    if (t.startsWith(QLatin1Char('$'))) {
        out = int64_t(t.mid(1).toULongLong(&ok, 16));
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        out = int64_t(t.mid(2).toULongLong(&ok, 16));
    } else {
        out = t.toLongLong(&ok, 10);
    }
    return ok;
}

bool tryStrToFloat(const QString &s, double &out)
{
    QString t = s.trimmed();
    // Accepts a comma as the decimal separator, so "1,5" reads as 1.5.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    out = t.toDouble(&ok);
    // NAN and infinities count as failures even when the text parses.
    return ok && std::isfinite(out);
}

int64_t Value::toInt() const
{
    switch (t) {
    case VType::Int:
        return i;
    case VType::Bool:
        return b ? 1 : 0; // Pascal's Ord(True)
    case VType::Empty:
        return 0;
    case VType::Float:
    case VType::Date: {
        // nearbyint rounds in the current mode, which by default sends halves to the even
        // neighbour: 2.5 gives 2, 3.5 gives 4.
        double r = std::nearbyint(d);
        // The negated comparison also catches NaN, which fails every comparison.
        if (!(r >= -9.2233720368547758e18 && r < 9.2233720368547758e18))
            raiseError(QStringLiteral("EIntOverflow"), QStringLiteral("Integer overflow"));
        return int64_t(r);
    }
    case VType::String: {
        int64_t v;
        // Integer text wins, and float text is rounded: "12" gives 12, "2.7" gives 3, "1e3" gives
        // 1000.
        if (tryStrToInt(str(), v))
            return v;
        double f;
        if (tryStrToFloat(str(), f))
            return Value(f).toInt();
        castError(t, "Int64");
    }
    case VType::Ref:
        return r->toInt();
    default:
        // Null, objects, arrays and the other aggregates cannot become integers.
        castError(t, "Int64");
    }
}

double Value::toFloat() const
{
    switch (t) {
    case VType::Int:
        return double(i);
    case VType::Float:
    case VType::Date:
        return d;
    case VType::Bool:
        return b ? 1 : 0;
    case VType::Empty:
        return 0;
    case VType::String: {
        double f;
        if (tryStrToFloat(str(), f))
            return f;
        castError(t, "Double");
    }
    case VType::Ref:
        return r->toFloat();
    default:
        castError(t, "Double");
    }
}

bool Value::toBool() const
{
    switch (t) {
    case VType::Bool:
        return b;
    case VType::Int:
        return i != 0;
    case VType::Float:
    case VType::Date:
        return d != 0;
    case VType::Empty:
        return false;
    case VType::String: {
        const QString &s = str();
        // Only "true" and "false" in any case, or integer text, are accepted: "0" is false, "yes"
        // and "1.5" raise.
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        int64_t v;
        if (tryStrToInt(s, v))
            return v != 0;
        castError(t, "Boolean");
    }
    case VType::Ref:
        return r->toBool();
    default:
        castError(t, "Boolean");
    }
}

QString floatToStr(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Whole values below 1e15 print without a fraction or exponent: 3.0 gives "3".
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(int64_t(v));
    QString s = QString::number(v, 'g', 15);
    // Delphi writes exponents as E+15, E-5
    int e = s.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        QString mant = s.left(e);
        int exp = s.mid(e + 1).toInt();
        s = mant + QLatin1Char('E') + (exp < 0 ? QLatin1Char('-') : QLatin1Char('+'))
            + QString::number(std::abs(exp));
    }
    return s;
}

static QDateTime fromOle(double v)
{
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    // The whole part counts days from the epoch and the absolute fraction gives the time of day:
    // 1.5 gives 31.12.1899 12:00, and -1.25 gives 28.12.1899 18:00.
    double days = std::floor(v);
    double frac = std::fabs(v - days);
    qint64 ms = qint64(std::llround(frac * 86400000.0));
    return epoch.addDays(qint64(days)).addMSecs(ms);
}

QString dateTimeToStr(double v)
{
    QDateTime dt = fromOle(v);
    QString s = dt.date().toString(QStringLiteral("dd.MM.yyyy"));
    // The time is printed only when it is not midnight.
    if (dt.time() != QTime(0, 0))
        s += QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss"));
    return s;
}

QString intToStr(int64_t v)
{
    char16_t buf[24];
    char16_t *const end = buf + std::size(buf);
    char16_t *q = end;
    // The negation is done in unsigned arithmetic, so INT64_MIN converts without overflow.
    uint64_t u = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
    do {
        *--q = char16_t(u'0' + u % 10);
        u /= 10;
    } while (u);
    if (v < 0)
        *--q = u'-';
    return QString(reinterpret_cast<const QChar *>(q), end - q);
}

QString Value::toString() const
{
    switch (t) {
    case VType::String:
        return str();
    case VType::Int:
        return intToStr(i);
    case VType::Float:
        return floatToStr(d);
    case VType::Date:
        return dateTimeToStr(d);
    case VType::Bool:
        return b ? QStringLiteral("True") : QStringLiteral("False");
    case VType::Empty:
    case VType::Null:
        return QString();
    case VType::Ref:
        return r->toString();
    case VType::Object:
        // Only a nil object has a text form; a live object raises like the other reference types.
        if (!p)
            return QStringLiteral("nil");
        castError(t, "String");
    default:
        castError(t, "String");
    }
}

Object *Value::toObject() const
{
    if (t == VType::Ref)
        return r->toObject();
    // Empty counts as no object rather than as a conversion error.
    if (t == VType::Empty)
        return nullptr;
    if (t != VType::Object)
        castError(t, "Object");
    if (!p)
        return nullptr;
    auto *c = static_cast<Cell *>(p);
    // The cell survives its object, and a cleared obj means the object has been destroyed.
    if (!c->obj)
        raiseError(QStringLiteral("EAccessViolation"),
                   QStringLiteral("Access to a freed object of class %1").arg(c->deadClass));
    Object *o = c->obj;
    return o;
}

std::shared_ptr<IDynamicObject> Value::toDispatch() const
{
    // Any other type, including a Ref, gives nullptr instead of raising.
    if (t == VType::Dispatch)
        return static_cast<DispBox *>(p)->d;
    return nullptr;
}

Value cloneAggregate(const Value &v)
{
    // Records are always copied field by field, recursing into nested records and static arrays.
    if (v.t == VType::Record && v.p) {
        auto *src = static_cast<RecordBox *>(v.p);
        auto *b = new RecordBox;
        Value res = Value::fromBox(VType::Record, b);
        MemoryMeter::charge(b->charged, arrayCharge(src->fields.size()));
        b->type = src->type;
        b->fields.reserve(src->fields.size());
        for (auto &f : src->fields)
            b->fields.push_back(cloneAggregate(f));
        return res;
    }
    if (v.t == VType::Array && v.p && static_cast<ArrayBox *>(v.p)->fixed) {
        auto *src = static_cast<ArrayBox *>(v.p);
        auto *b = new ArrayBox;
        Value res = Value::fromBox(VType::Array, b);
        MemoryMeter::charge(b->charged, arrayCharge(src->items.size()));
        b->low = src->low;
        b->fixed = true;
        b->items.reserve(src->items.size());
        for (auto &f : src->items)
            b->items.push_back(cloneAggregate(f));
        return res;
    }
    // Dynamic arrays and all other values are shared: the copy only adds a reference.
    return v;
}

// ---- Object ----

Object::~Object()
{
    MemoryMeter::release(charged_);
    // The cell is kept for any values still holding it: obj is cleared so they see a freed object,
    // the class name is kept for the error, and the cell is deleted only once the object's own
    // reference is the last.
    if (cell_) {
        cell_->obj = nullptr;
        cell_->deadClass = className();
        if (--cell_->refs == 0)
            delete cell_;
    }
}

Cell *Object::cell()
{
    // The cell is made on the first request; its initial count of one belongs to the object.
    if (!cell_) {
        cell_ = new Cell;
        cell_->obj = this; // the object holds the first reference
    }
    return cell_;
}

QString Object::className() const
{
    return clsName_;
}

void Object::setScriptClass(ClassInfo *c)
{
    cls_ = c;
    // A null class keeps the current class name.
    if (c)
        clsName_ = c->name;
}

bool Object::inheritsFrom(const QString &name) const
{
    // Walks the parent chain from the object's own class, comparing names without case.
    for (auto *k = cls_; k; k = k->parent)
        if (k->name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

Value Object::handler(const QString &event) const
{
    if (!handlers_)
        return {};
    // Keys are stored in lower case, so event names match in any case; an unset event gives an
    // Empty value.
    return handlers_->value(event.toLower());
}

void Object::setHandler(const QString &event, const Value &proc)
{
    if (!handlers_)
        handlers_ = std::make_unique<QHash<QString, Value>>();
    // Assigning Empty or nil removes the handler instead of storing it.
    if (proc.isEmpty() || proc.isNil())
        handlers_->remove(event.toLower());
    else
        handlers_->insert(event.toLower(), proc);
}

} // namespace script
