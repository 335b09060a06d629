/*
 * Runs compiled scripts and connects them to the host. Host registrations (functions, constants,
 * variables, objects, classes, enums and sets) are recorded on the Engine and set hostDirty.
 * compile() rebuilds a separate host program from them when dirty, copies its globals into a fresh
 * Program, replays the recorded host symbols into a new Compiler and compiles the source.
 * runMain(), call() and fireEvent() execute through runGuarded(), which resets the step and
 * terminate state, turns every escaping exception into a Status and a ScriptError, and unwinds the
 * value stack. Objects created by scripts are kept in the owned set so they are freed when the
 * program is reset. Script files are read under a size limit and decoded as UTF-8, with a
 * single-byte fallback.
 */
#include "engine.h"

#include "compiler.h"
#include "nodes.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cstdio>

namespace script {

QString SourcePos::text() const
{
    return valid() ? QStringLiteral("%1:%2").arg(line).arg(col) : QString();
}

// The position is appended only when it is valid, and the unit name only when it is non-empty. For
// example, "Division by zero" in unit Main at 3:7 reads "Division by zero at Main 3:7".
QString ScriptError::text() const
{
    QString s = message;
    if (pos.valid()) {
        s += QStringLiteral(" at ");
        if (!pos.unit.isEmpty())
            s += pos.unit + QLatin1Char(' ');
        s += pos.text();
    }
    return s;
}

QString Type::displayName() const
{
    // An explicit name always wins. Otherwise the kind supplies a generic name, and kinds not
    // listed here, such as Enum, Class or Void, show "?".
    if (!name.isEmpty())
        return name;
    switch (k) {
    case TK::Int:
        return QStringLiteral("Integer");
    case TK::Float:
        return QStringLiteral("Double");
    case TK::Bool:
        return QStringLiteral("Boolean");
    case TK::String:
        return QStringLiteral("String");
    case TK::Char:
        return QStringLiteral("Char");
    case TK::Date:
        return QStringLiteral("TDateTime");
    case TK::Variant:
        return QStringLiteral("Variant");
    case TK::Nil:
        return QStringLiteral("Pointer");
    case TK::Set:
        return QStringLiteral("Set");
    case TK::Array:
    case TK::DynArray:
        return QStringLiteral("Array");
    case TK::Record:
        return QStringLiteral("Record");
    case TK::Proc:
        return QStringLiteral("Procedure");
    default:
        return QStringLiteral("?");
    }
}

// Builds the zero value of a type. Scalars get 0, 0.0, false or an empty string. Dynamic arrays,
// sets and procedure values get a box with a null pointer. Fixed arrays and records are allocated
// at once and filled recursively, so an array of records creates every record up front. Kinds not
// listed, such as Variant, yield an empty Value.
Value initialValue(const Type *t)
{
    switch (t->k) {
    case TK::Int:
    case TK::Enum:
        return Value(int64_t(0));
    case TK::Float:
        return Value(0.0);
    case TK::Date:
        return Value::date(0);
    case TK::Bool:
        return Value(false);
    case TK::String:
    case TK::Char:
        return Value(QString());
    case TK::Class:
    case TK::Nil:
        return Value::nil();
    case TK::DynArray:
        return Value::fromBox(VType::Array, nullptr);
    case TK::Set:
        return Value::fromBox(VType::Set, nullptr);
    case TK::Proc:
        return Value::fromBox(VType::Proc, nullptr);
    case TK::Array: {
        // the compiler keeps hi - lo below the array limit; unsigned arithmetic all the same
        const uint64_t n = uint64_t(t->hi) - uint64_t(t->lo) + 1;
        if (t->hi < t->lo || n > uint64_t(INT64_MAX))
            raiseError(QStringLiteral("EOutOfMemory"), QStringLiteral("Out of memory"));
        auto *b = new ArrayBox;
        Value res = Value::fromBox(VType::Array, b);
        // The element memory is charged for the whole length before any element is built, so an
        // oversized array fails before the fill loop.
        MemoryMeter::charge(b->charged, arrayCharge(size_t(n)));
        b->low = t->lo;
        b->fixed = true;
        // The element's zero value is built once, and each slot receives cloneAggregate of it;
        // callValues uses the same step for aggregate local initializers.
        Value iv = initialValue(t->elem);
        b->items.reserve(size_t(n));
        for (uint64_t i = 0; i < n; ++i)
            b->items.push_back(cloneAggregate(iv));
        return res;
    }
    case TK::Record: {
        auto *b = new RecordBox;
        Value res = Value::fromBox(VType::Record, b);
        // Fields are stored in fieldTypes order, so a field's index in the record box is its
        // position in the type.
        MemoryMeter::charge(b->charged, arrayCharge(t->fieldTypes.size()));
        b->type = t;
        b->fields.reserve(t->fieldTypes.size());
        for (auto *ft : t->fieldTypes)
            b->fields.push_back(initialValue(ft));
        return res;
    }
    default:
        return {};
    }
}

[[noreturn]] static void nullCast(const Type *t)
{
    raiseError(QStringLiteral("EVariantTypeCastError"),
               QStringLiteral("Could not convert variant of type (Null) into type (%1)")
                       .arg(t->displayName()));
}

// Converts a value to the representation of a declared type. A null type returns the value
// unchanged. A null source raises for scalar targets. Empty or null becomes nil for class targets,
// and an empty source becomes an empty box for dynamic arrays and sets. An object assigned to a
// class type must satisfy isA; a host object without a script class fails that check. A nil object
// passes unchecked.
Value coerceValue(EngineImpl *e, const Value &v0, const Type *t)
{
    // Var and out parameters arrive as Ref values (see callValues), so the referenced value is
    // converted rather than the reference.
    const Value &v = v0.t == VType::Ref ? *v0.r : v0;
    if (!t)
        return v;
    switch (t->k) {
    case TK::Variant:
        return v;
    case TK::Int:
    case TK::Enum:
        // Fast path: a value already stored as Int is returned as is, and anything else goes
        // through toInt after the null check.
        if (v.t == VType::Int)
            return v;
        if (v.isNull())
            nullCast(t);
        return Value(v.toInt());
    case TK::Float:
        if (v.t == VType::Float)
            return v;
        if (v.isNull())
            nullCast(t);
        return Value(v.toFloat());
    case TK::Date:
        // Dates have no fast path: every non-null value is rebuilt through toFloat.
        if (v.isNull())
            nullCast(t);
        return Value::date(v.toFloat());
    case TK::Bool:
        if (v.isNull())
            nullCast(t);
        return Value(v.toBool());
    case TK::String:
    case TK::Char:
        if (v.t == VType::String)
            return v;
        if (v.isNull())
            nullCast(t);
        return Value(v.toString());
    case TK::Class:
        if (v.t == VType::Object) {
            if (v.p && t->cls) {
                Object *o = v.toObject();
                if (!o->scriptClass() || !o->scriptClass()->isA(t->cls))
                    e->raise(QStringLiteral("EInvalidCast"),
                             QStringLiteral("Invalid class typecast: %1 is not %2")
                                     .arg(o->className(), t->cls->name));
            }
            return v;
        }
        if (v.isEmpty() || v.isNull())
            return Value::nil();
        // EngineImpl::raise always throws, so none of the raising branches falls through to the
        // next case.
        e->raise(QStringLiteral("EVariantTypeCastError"),
                 QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                         .arg(v.typeName(), t->displayName()));
    case TK::DynArray:
        if (v.t == VType::Array || v.isEmpty())
            return v.isEmpty() ? Value::fromBox(VType::Array, nullptr) : v;
        e->raise(QStringLiteral("EVariantTypeCastError"),
                 QStringLiteral("Could not convert variant of type (%1) into type (Array)")
                         .arg(v.typeName()));
    case TK::Array:
    case TK::Record:
        // Fixed arrays and records are passed through cloneAggregate for every source value.
        return cloneAggregate(v);
    case TK::Set:
        if (v.t == VType::Set || v.isEmpty())
            return v.isEmpty() ? Value::fromBox(VType::Set, nullptr) : v;
        e->raise(QStringLiteral("EVariantTypeCastError"),
                 QStringLiteral("Could not convert variant of type (%1) into type (Set)")
                         .arg(v.typeName()));
    case TK::Proc:
        // Nil and empty both become a procedure box with no routine, the same value initialValue
        // gives a Proc type.
        if (v.isNil() || v.isEmpty())
            return Value::fromBox(VType::Proc, nullptr);
        return v;
    default:
        return v;
    }
}

// ---------------------------------------------------------------- EngineImpl

EngineImpl::EngineImpl(Engine *p)
    : pub(p)
{
    // Creates one host type and indexes it under each lowercase alias. The display name is
    // reachable only through the alias list, which is why "integer" itself appears there.
    auto basic = [&](TK k, const QString &name, std::initializer_list<const char *> aliases) {
        Type *t = newHostType(k, name);
        for (const char *a : aliases)
            hostTypeIndex.insert(QString::fromLatin1(a), t);
        return t;
    };
    tInt = basic(TK::Int,
                 QStringLiteral("Integer"),
                 {"integer",
                  "int64",
                  "longint",
                  "cardinal",
                  "word",
                  "byte",
                  "smallint",
                  "shortint",
                  "longword",
                  "uint64",
                  "nativeint",
                  "thandle"});
    tFloat = basic(TK::Float,
                   QStringLiteral("Double"),
                   {"double", "extended", "real", "single", "currency", "float"});
    tBool = basic(TK::Bool, QStringLiteral("Boolean"), {"boolean", "bool", "longbool", "wordbool"});
    tString = basic(TK::String,
                    QStringLiteral("String"),
                    {"string",
                     "ansistring",
                     "widestring",
                     "unicodestring",
                     "shortstring",
                     "pchar",
                     "tcaption",
                     "tfilename"});
    tChar = basic(TK::Char, QStringLiteral("Char"), {"char", "ansichar", "widechar"});
    tDate = basic(TK::Date, QStringLiteral("TDateTime"), {"tdatetime", "tdate", "ttime"});
    // "pointer" and "tvarrec" resolve to Variant, while tNil keeps the display name Pointer but is
    // not indexed, so scripts cannot name it.
    tVariant = basic(TK::Variant,
                     QStringLiteral("Variant"),
                     {"variant", "olevariant", "pointer", "tvarrec"});
    tNil = newHostType(TK::Nil, QStringLiteral("Pointer"));
    tProc = basic(TK::Proc, QStringLiteral("TNotifyEvent"), {"tnotifyevent"});
    tVoid = newHostType(TK::Void, QStringLiteral("procedure"));
    tArrayOfVariant = newHostType(TK::DynArray, QString());
    tArrayOfVariant->elem = tVariant;
    hostConsts.insert(QStringLiteral("true"), {Value(true), tBool});
    hostConsts.insert(QStringLiteral("false"), {Value(false), tBool});
    // TColor is a separate Int type with its own name, so it displays as TColor while converting
    // like Integer.
    Type *color = newHostType(TK::Int, QStringLiteral("TColor"));
    hostTypeIndex.insert(QStringLiteral("tcolor"), color);

    // The value stack holds 65536 slots. sp grows upward from stack, and callValues and runBlock
    // compare a new frame's end against stackEnd.
    stackSize = 1 << 16;
    stack.reset(new Value[stackSize]);
    sp = stack.get();
    stackEnd = sp + stackSize;
    // Default output writes the UTF-8 bytes to stdout as given, with no newline added.
    output = [](const QString &s) {
        QByteArray b = s.toUtf8();
        fwrite(b.constData(), 1, size_t(b.size()), stdout);
    };
}

EngineImpl::~EngineImpl()
{
    // Script objects are released while the program that defines their classes is still alive.
    freeOwnedObjects();
    prog.reset();
}

Type *EngineImpl::newHostType(TK k, const QString &name)
{
    // Types are owned by hostTypes through unique_ptr, so the raw pointer handed out stays valid
    // when the vector grows.
    auto t = std::make_unique<Type>();
    t->k = k;
    t->name = name;
    Type *raw = t.get();
    hostTypes.push_back(std::move(t));
    return raw;
}

// Case-insensitive. Classes of the compiled program are scanned first and win over a host class of
// the same name.
ClassInfo *EngineImpl::findClass(const QString &name) const
{
    QString l = name.toLower();
    if (prog) {
        for (auto &c : prog->classes)
            if (c->name.toLower() == l)
                return c.get();
    }
    return hostClassIndex.value(l);
}

void EngineImpl::freeOwnedObjects()
{
    // destroy in rounds: an object's fields may hold the last reference to nothing else
    auto objs = std::move(owned);
    owned.clear();
    for (Object *o : objs)
        o->fields.clear();
    for (Object *o : objs)
        delete o;
}

void EngineImpl::resetProgram()
{
    freeOwnedObjects();
    prog.reset();
}

SourcePos EngineImpl::toSource(const Pos &p) const
{
    SourcePos s;
    // Unit 0 has no name. compile() stores the main unit's name at index 1, and an index outside
    // the list gives an empty string.
    s.unit = p.unit > 0 ? units.value(p.unit) : QString();
    s.line = p.line;
    s.col = p.col;
    return s;
}

// Builds and throws a script exception, tagged with the position of the statement being run when
// one is set. This function never returns normally.
void EngineImpl::raise(const QString &cls, const QString &msg)
{
    ScriptException ex;
    ex.cls = cls;
    ex.msg = msg;
    if (cur) {
        ex.pos = *cur;
        ex.hasPos = true;
    }
    throw ex;
}

// Creates the exception object lazily from the class name, falling back to the class Exception.
// The object is stored back into ex.obj, so later calls return the same object.
Value EngineImpl::materialize(ScriptException &ex)
{
    if (ex.obj.t == VType::Object && ex.obj.p)
        return ex.obj;
    ClassInfo *k = findClass(ex.cls);
    if (!k)
        k = findClass(QStringLiteral("Exception"));
    Value v = newObject(k);
    if (auto *x = dynamic_cast<ExceptionObject *>(v.toObject()))
        x->message = ex.msg;
    ex.obj = v;
    return v;
}

// A thrown object overrides the recorded strings with its own class name and, for ExceptionObject,
// its message. The position comes from the exception, or else from the current statement.
ScriptError EngineImpl::toError(ScriptException &ex)
{
    ScriptError err;
    err.exceptionClass = ex.cls;
    err.message = ex.msg;
    if (ex.obj.t == VType::Object && ex.obj.p) {
        if (Object *o = static_cast<Cell *>(ex.obj.p)->obj) {
            if (auto *x = dynamic_cast<ExceptionObject *>(o))
                err.message = x->message;
            err.exceptionClass = o->className();
        }
    }
    if (ex.hasPos)
        err.pos = toSource(ex.pos);
    else if (cur)
        err.pos = toSource(*cur);
    return err;
}

// Only the first overrun sets the grace: with a step limit of 1000000 reached at step 1000001,
// stepCap becomes 1010001. Later overruns just throw, so the grace is never extended.
void EngineImpl::stepLimitReached()
{
    // past the budget: the finally blocks on the way out get a few more statements
    if (!stepsExceeded) {
        stepsExceeded = true;
        stepCap = steps + 10000;
    }
    throw TerminateSignal{};
}

void EngineImpl::onStmt(const Pos &p)
{
    // Termination is checked both before and after the line callback, because the callback itself
    // may request termination.
    if (terminateReq)
        throw TerminateSignal{};
    if (lineCb) {
        SourcePos sp = toSource(p);
        hostBoundary(this, [&] { lineCb(sp); });
        if (terminateReq)
            throw TerminateSignal{};
    }
}

// The host root class supplies the factory; classes with no host root get a plain Object. A
// factory that runs out of memory is reported as EOutOfMemory, and a null result means the class
// cannot be created.
Value EngineImpl::newObject(ClassInfo *cls)
{
    const ClassInfo *root = cls->hostRoot();
    Object *o = nullptr;
    try {
        o = root ? root->factory() : new Object;
    } catch (std::bad_alloc &) {
        raise(QStringLiteral("EOutOfMemory"), QStringLiteral("Out of memory"));
    }
    if (!o)
        raise(QStringLiteral("EInvalidOp"),
              QStringLiteral("Class %1 cannot be created by a script").arg(cls->name));
    // hold deletes the object if charging memory or building a field throws. It releases the
    // object only after the object has been registered in owned.
    std::unique_ptr<Object> hold(o);
    // The charge is the field array plus a fixed 64 units per object.
    o->chargeMemory(arrayCharge(cls->fieldTypes.size()) + 64);
    o->setScriptClass(cls);
    o->scriptOwned_ = true;
    o->fields.reserve(cls->fieldTypes.size());
    for (auto *t : cls->fieldTypes)
        o->fields.push_back(initialValue(t));
    owned.insert(o);
    hold.release();
    return Value::object(o);
}

// Objects owned by the host are refused. A script-defined destroy method is run first, dispatched
// through its vtable slot so an override in the object's actual class is called.
void EngineImpl::freeObject(const Value &v0)
{
    const Value &v = v0.t == VType::Ref ? *v0.r : v0;
    if (v.isNil() || v.isEmpty())
        return;
    Object *o = v.toObject();
    if (!o->scriptOwned_)
        raise(QStringLiteral("EInvalidOp"),
              QStringLiteral("Cannot free an object owned by the host (%1)").arg(o->className()));
    if (ClassInfo *k = o->scriptClass()) {
        Routine *d = k->findMethod(QStringLiteral("destroy"));
        if (d && !d->isHostFn && d->body) {
            if (d->vslot >= 0 && size_t(d->vslot) < k->vtable.size())
                d = k->vtable[size_t(d->vslot)];
            // hold keeps the object's Cell referenced, so its obj pointer can still be checked
            // after the destructor. A null obj means the object was already freed inside the
            // destructor, and deleting it again is skipped.
            Value hold = v;
            callValues(d, {}, o->cell());
            if (!static_cast<Cell *>(hold.p)->obj)
                return; // the destructor freed it
        }
    }
    owned.erase(o);
    delete o;
}

// Returns the object behind a value or raises. A nil pointer or an empty or null value gives a
// nil-access error naming the member. A Cell whose object is gone reports the freed object's
// class. Any other value is an invalid cast.
Object *EngineImpl::live(const Value &v0, const QString &member)
{
    const Value &v = v0.t == VType::Ref ? *v0.r : v0;
    if (v.t == VType::Object) {
        if (!v.p)
            raise(QStringLiteral("EAccessViolation"),
                  QStringLiteral("Access to member '%1' of a nil object").arg(member));
        auto *c = static_cast<Cell *>(v.p);
        if (!c->obj)
            raise(QStringLiteral("EAccessViolation"),
                  QStringLiteral("Access to a freed object of class %1").arg(c->deadClass));
        return c->obj;
    }
    if (v.isEmpty() || v.isNull())
        raise(QStringLiteral("EAccessViolation"),
              QStringLiteral("Access to member '%1' of a nil object").arg(member));
    raise(QStringLiteral("EInvalidCast"),
          QStringLiteral("Object expected for '%1', found %2").arg(member, v.typeName()));
}

namespace {
// Runs on every exit from a frame, including unwinding by an exception: it clears the frame's
// slots, moves sp back to the frame base and decrements depth.
struct FrameGuard
{
    EngineImpl *e;
    Value *base;
    size_t n;
    ~FrameGuard()
    {
        for (size_t i = 0; i < n; ++i)
            base[i] = Value();
        e->sp = base;
        e->depth--;
    }
};
} // namespace

Value EngineImpl::callValues(const Routine *r, std::span<const Value> args, Cell *self)
{
    // Host routines skip the arity check: missing trailing arguments are filled with the
    // parameters' default values, and the result goes through callHostRoutine.
    if (r->isHostFn) {
        std::vector<Value> vals(args.begin(), args.end());
        for (size_t i = vals.size(); i < r->params.size(); ++i)
            vals.push_back(r->params[i].defValue);
        return callHostRoutine(r, vals, self ? self->obj : nullptr);
    }
    // Example: with 3 parameters of which 1 has a default, minArgs is presumably 2, so 2 or 3
    // arguments pass and 1 or 4 raise.
    if (args.size() > r->params.size() || int(args.size()) < r->minArgs())
        raise(QStringLiteral("EInvalidOp"),
              QStringLiteral("Wrong number of arguments for '%1'").arg(r->name));
    const size_t n = size_t(r->nLocals);
    Value *base = sp;
    // Both the call-depth limit and the remaining value-stack space are checked before sp moves,
    // so a failed check leaves the stack untouched.
    if (depth >= limits.maxCallDepth || base + n > stackEnd)
        raise(QStringLiteral("EStackOverflow"), QStringLiteral("Stack overflow"));
    checkNativeStack();
    sp = base + n;
    depth++;
    FrameGuard guard{this, base, n};
    // temps is sized once and never grows, so the Ref pointers into it stay valid for the whole
    // call. Writes through a var or out parameter land in temps, which lives until callValues
    // returns.
    std::vector<Value> temps(r->params.size());
    const size_t np = r->params.size();
    for (size_t i = 0; i < np; ++i) {
        const Param &p = r->params[i];
        Value v = i < args.size() ? coerceValue(this, args[i], p.type) : p.defValue;
        if (p.mode == PMode::Var || p.mode == PMode::Out) {
            temps[i] = v;
            base[i] = Value::ref(&temps[i]);
        } else {
            base[i] = std::move(v);
        }
    }
    // Slots after the parameters are locals, initialized from localInit. Aggregate initializers,
    // of VType Array or higher, go through cloneAggregate, while scalars are copied.
    for (size_t i = np; i < n; ++i) {
        const Value &iv = r->localInit[i - np];
        base[i] = iv.t >= VType::Array ? cloneAggregate(iv) : iv;
    }
    Frame fr{base, nullptr, self};
    Ctx c{this, &fr};
    // cur is restored after the body, so the caller's statement position is current again when a
    // nested call returns normally.
    const Pos *saved = cur;
    r->body->exec(c);
    cur = saved;
    // The result is moved out of its slot while building the return value, before FrameGuard's
    // destructor clears the frame.
    return r->resultSlot >= 0 ? std::move(base[r->resultSlot]) : Value();
}

Value EngineImpl::callHostRoutine(const Routine *r, std::span<Value> args, Object *self)
{
    // Host methods need a receiver, so a nil self raises an access violation instead of calling
    // the host.
    Args a(*pub, args);
    Value res = hostBoundary(this, [&]() -> Value {
        if (r->hostMethod) {
            if (!self)
                raise(QStringLiteral("EAccessViolation"),
                      QStringLiteral("Access to member '%1' of a nil object").arg(r->name));
            return r->hostMethod(*self, a);
        }
        return r->host ? r->host(a) : Value();
    });
    // Host strings are checked against maxStringLength after the call returns.
    if (res.t == VType::String && res.str().size() > limits.maxStringLength)
        raise(QStringLiteral("EOutOfMemory"), QStringLiteral("Out of memory"));
    if (!r->result)
        return res;
    // Results already of the right kind skip coercion. For example, an Int result for an Integer
    // routine is returned as is, while an Int result for a Double routine is converted by
    // coerceValue.
    switch (r->result->k) {
    case TK::Variant:
        return res;
    case TK::String:
    case TK::Char:
        if (res.t == VType::String)
            return res;
        break;
    case TK::Int:
        if (res.t == VType::Int)
            return res;
        break;
    default:
        break;
    }
    return coerceValue(this, res, r->result);
}

Status EngineImpl::runGuarded(const std::function<void()> &fn)
{
    // A call made while a run is active is rejected with Busy, not nested; fireEvent handles
    // nesting itself.
    if (isRunning)
        return Status::Busy;
    isRunning = true;
    terminateReq = false;
    steps = 0;
    // A stepCap of 0 means no step limit. slow is on only while a line callback or a step limit
    // needs per-statement checks.
    stepCap = limits.maxSteps > 0 ? limits.maxSteps : 0;
    stepsExceeded = false;
    slow = bool(lineCb) || stepCap > 0;
    runErr = ScriptError();
    // The memory budget applies only for the duration of this run.
    MemoryMeter::Scope budget(limits.maxMemory);
    Status st = Status::Ok;
    Value *savedSp = sp;
    int savedDepth = depth;
    // The address of this function's frame is recorded as stackBase for the native stack check.
    stackBase = static_cast<const char *>(__builtin_frame_address(0));
    try {
        fn();
    } catch (ScriptException &ex) {
        runErr = toError(ex);
        // toError reads the exception object before the lines below delete a script-owned one, so
        // its message survives in runErr.
        st = runErr.exceptionClass == QLatin1String("EAbort") ? Status::Aborted : Status::Error;
        if (ex.obj.t == VType::Object && ex.obj.p && static_cast<Cell *>(ex.obj.p)->obj
            && static_cast<Cell *>(ex.obj.p)->obj->scriptOwned()) {
            Object *o = static_cast<Cell *>(ex.obj.p)->obj;
            owned.erase(o);
            delete o;
        }
    } catch (TerminateSignal &) {
        // A step-limit overrun arrives as the same TerminateSignal as terminate(); stepsExceeded
        // tells the two apart.
        if (stepsExceeded) {
            runErr.message = QStringLiteral("Step limit exceeded: the script ran more than %1 "
                                            "statements")
                                     .arg(limits.maxSteps);
            runErr.exceptionClass = QStringLiteral("EStepLimit");
            st = Status::Error;
        } else {
            runErr.message = QStringLiteral("Terminated");
            runErr.exceptionClass = QStringLiteral("ETerminated");
            st = Status::Terminated;
        }
        if (cur)
            runErr.pos = toSource(*cur);
    } catch (std::bad_alloc &) {
        runErr.message = QStringLiteral("Out of memory");
        runErr.exceptionClass = QStringLiteral("EOutOfMemory");
        if (cur)
            runErr.pos = toSource(*cur);
        st = Status::Error;
    } catch (std::length_error &) {
        runErr.message = QStringLiteral("Out of memory");
        runErr.exceptionClass = QStringLiteral("EOutOfMemory");
        if (cur)
            runErr.pos = toSource(*cur);
        st = Status::Error;
    } catch (std::exception &ex) {
        runErr.message = QString::fromUtf8(ex.what());
        runErr.exceptionClass = QStringLiteral("Exception");
        st = Status::Error;
    } catch (...) {
        runErr.message = QStringLiteral("Unknown host error");
        runErr.exceptionClass = QStringLiteral("Exception");
        st = Status::Error;
    }
    // Slots left above the starting sp are cleared and the depth is restored, whatever way the run
    // ended.
    while (sp > savedSp)
        *--sp = Value();
    depth = savedDepth;
    handling.clear();
    cur = nullptr;
    isRunning = false;
    terminateReq = false;
    stepCap = 0;
    slow = bool(lineCb);
    return st;
}

// ---------------------------------------------------------------- Engine

Engine::Engine()
    : d_(new EngineImpl(this))
{
    // The class library is registered before the standard library.
    registerClassLib(*this);
    registerStdlib(d_);
}

Engine::~Engine()
{
    delete d_;
}

void Engine::addFunction(const QString &decl, HostFn fn)
{
    // Registration only records the declaration and sets hostDirty; it is parsed at the next
    // compile.
    d_->hostDirty = true;
    HostFunc h;
    h.decl = decl;
    h.fn = std::move(fn);
    d_->hostFns.push_back(std::move(h));
}

void Engine::addConstant(const QString &name, const Value &v, const QString &type)
{
    d_->hostDirty = true;
    HostVar h;
    h.name = name;
    h.typeName = type;
    h.init = v;
    h.isConst = true;
    d_->hostVars.push_back(h);
}

void Engine::addVariable(const QString &name, const QString &type, const Value &init)
{
    d_->hostDirty = true;
    HostVar h;
    h.name = name;
    // An empty type name means Variant.
    h.typeName = type.isEmpty() ? QStringLiteral("Variant") : type;
    h.init = init;
    d_->hostVars.push_back(h);
}

void Engine::addObject(const QString &name, const QString &className, Object *obj)
{
    d_->hostDirty = true;
    // The object gets a script class only if a host class of that name is already registered.
    if (ClassInfo *c = d_->hostClassIndex.value(className.toLower()))
        obj->setScriptClass(c);
    HostVar h;
    h.name = name;
    h.typeName = className;
    h.object = obj;
    h.init = Value::object(obj);
    d_->hostVars.push_back(h);
}

void Engine::addDispatch(const QString &name, std::shared_ptr<IDynamicObject> obj)
{
    addVariable(name, QStringLiteral("Variant"), Value::dispatch(std::move(obj)));
}

// Registering an existing name reuses its entry, so members queued earlier are kept. A new class
// gets both an instance type and a class-reference type. A parent that is not yet registered is
// set to null, and TObject never gets a parent.
ClassBuilder Engine::addClass(const QString &name, const QString &parent)
{
    d_->hostDirty = true;
    QString l = name.toLower();
    ClassInfo *c = d_->hostClassIndex.value(l);
    if (!c) {
        auto ci = std::make_unique<ClassInfo>();
        c = ci.get();
        c->name = name;
        c->host = true;
        c->type = d_->newHostType(TK::Class, name);
        c->type->cls = c;
        c->refType = d_->newHostType(TK::ClassRef, name);
        c->refType->cls = c;
        d_->hostClasses.push_back(std::move(ci));
        d_->hostClassIndex.insert(l, c);
        d_->hostTypeIndex.insert(l, c->type);
    }
    if (!parent.isEmpty() && l != QLatin1String("tobject"))
        c->parent = d_->hostClassIndex.value(parent.toLower());
    return ClassBuilder(*this, c);
}

// Members are numbered from 0. For example, {Red, Green, Blue} gives lo 0 and hi 2, and the
// constant green equals 1. An empty list gives hi -1.
void Engine::addEnum(const QString &typeName, const QStringList &members)
{
    d_->hostDirty = true;
    Type *t = d_->newHostType(TK::Enum, typeName);
    t->enumNames = members;
    t->lo = 0;
    t->hi = members.size() - 1;
    d_->hostTypeIndex.insert(typeName.toLower(), t);
    for (int i = 0; i < members.size(); ++i)
        d_->hostConsts.insert(members[i].toLower(), {Value(int64_t(i)), t});
}

void Engine::addSet(const QString &typeName, const QString &enumName)
{
    d_->hostDirty = true;
    Type *t = d_->newHostType(TK::Set, typeName);
    // An unknown enum name makes Integer the element type.
    t->elem = d_->hostTypeIndex.value(enumName.toLower(), d_->tInt);
    d_->hostTypeIndex.insert(typeName.toLower(), t);
}

void Engine::setUnitLoader(std::function<std::optional<QString>(const QString &)> loader)
{
    d_->unitLoader = std::move(loader);
}

void Engine::setLimits(const Limits &limits)
{
    d_->limits = limits; // the memory and step budgets take effect from the next run
}

const Limits &Engine::limits() const
{
    return d_->limits;
}

void Engine::setOutput(std::function<void(const QString &)> out)
{
    d_->output = std::move(out);
}

// Declares every host item into a compiler and records each symbol in hostSyms, so that later
// compiles replay the symbols without parsing again. The order is types, enum constants, host
// variables and constants, host class members, then host functions.
static void declareHostItems(EngineImpl *d, Compiler &comp, Program *p)
{
    using Sym = Compiler::Sym;
    d->hostSyms.clear();
    struct Recorder
    {
        EngineImpl *d;
        Compiler &comp;
        void declareHost(const QString &name, const Sym &s)
        {
            comp.declareHost(name, s);
            Sym h = s;
            h.host = true;
            d->hostSyms.emplace_back(name.toLower(), h);
        }
    } rec{d, comp};
    for (auto it = d->hostTypeIndex.begin(); it != d->hostTypeIndex.end(); ++it) {
        Sym s;
        s.kind = Sym::TypeSym;
        s.type = it.value();
        rec.declareHost(it.key(), s);
    }
    for (auto it = d->hostConsts.begin(); it != d->hostConsts.end(); ++it) {
        Sym s;
        s.kind = Sym::Const;
        s.cval = it.value().first;
        s.type = it.value().second;
        rec.declareHost(it.key(), s);
    }
    for (auto &hv : d->hostVars) {
        Sym s;
        Type *t = d->tVariant;
        // A declared type name is parsed. Otherwise the type follows the initial value's kind, and
        // any other kind stays Variant.
        if (!hv.typeName.isEmpty()) {
            try {
                t = comp.parseHostType(hv.typeName);
            } catch (CompileFailure &f) {
                throw CompileFailure{
                        QStringLiteral("%1 (type of host item '%2')").arg(f.message, hv.name),
                        Pos{}};
            }
        } else {
            switch (hv.init.t) {
            case VType::Int:
                t = d->tInt;
                break;
            case VType::Float:
                t = d->tFloat;
                break;
            case VType::String:
                t = d->tString;
                break;
            case VType::Bool:
                t = d->tBool;
                break;
            case VType::Date:
                t = d->tDate;
                break;
            default:
                break;
            }
        }
        if (hv.isConst && !hv.typeName.isEmpty() && t->k == TK::Variant) {
            // "constants" typed Variant (a null or a number): read-only variables
        }
        // A typed constant becomes a compile-time constant. For example, addConstant("Max", 10,
        // "Integer") gives a Const of Integer. Variant and Class constants get a global slot
        // instead.
        if (hv.isConst && t->k != TK::Variant && t->k != TK::Class) {
            s.kind = Sym::Const;
            s.type = t;
            s.cval = coerceValue(d, hv.init, t);
        } else {
            s.kind = Sym::Var;
            s.type = t;
            s.global = true;
            s.slot = int(p->globals.size());
            // Variant and Class slots store the initial value as given; other types are converted
            // first.
            p->globals.push_back(t->k == TK::Variant || t->k == TK::Class
                                         ? hv.init
                                         : coerceValue(d, hv.init, t));
            p->globalTypes.push_back(t);
            p->globalIndex.insert(hv.name.toLower(), s.slot);
        }
        hv.type = t;
        // A slot of -1 marks a constant; compile() refreshes only host items with a slot of 0 or
        // more.
        hv.slot = s.kind == Sym::Var ? s.slot : -1;
        rec.declareHost(hv.name, s);
    }
    // host class members, parsed afresh: their types live in this program
    for (auto &c : d->hostClasses) {
        c->methods.clear();
        c->props.clear();
        c->ownedRoutines.clear();
        c->ownedProps.clear();
        for (auto &m : c->pending) {
            try {
                if (m.kind == ClassInfo::Pending::Prop) {
                    auto pi = comp.parseHostProperty(m.decl);
                    pi->hostGet = m.get;
                    pi->hostSet = m.set;
                    c->props.insert(pi->name.toLower(), pi.get());
                    c->ownedProps.push_back(std::move(pi));
                } else {
                    auto r = comp.parseHostRoutine(m.decl, c.get());
                    r->hostMethod = m.fn;
                    if (m.kind == ClassInfo::Pending::Ctor) {
                        r->isCtor = true;
                        // A host constructor registered without a function still gets a method
                        // that does nothing, so it can be called.
                        if (!m.fn)
                            r->hostMethod = [](Object &, Args &) { return Value(); };
                    }
                    c->methods.insert(r->name.toLower(), r.get());
                    c->ownedRoutines.push_back(std::move(r));
                }
            } catch (CompileFailure &f) {
                throw CompileFailure{QStringLiteral("%1 in declaration '%2' of class %3")
                                             .arg(f.message, m.decl, c->name),
                                     Pos{}};
            }
        }
    }
    for (auto &h : d->hostFns) {
        try {
            h.routine = comp.parseHostRoutine(h.decl, nullptr);
        } catch (CompileFailure &f) {
            throw CompileFailure{QStringLiteral("%1 in declaration '%2'").arg(f.message, h.decl),
                                 Pos{}};
        }
        h.routine->host = h.fn;
        Sym s;
        s.kind = Sym::Func;
        s.r = h.routine.get();
        rec.declareHost(h.routine->name, s);
    }
}

// hostDirty is cleared only after declareHostItems succeeds, so a failed rebuild is tried again on
// the next compile.
void EngineImpl::rebuildHost()
{
    hostProg = std::make_unique<Program>();
    Compiler hc(this, hostProg.get());
    declareHostItems(this, hc, hostProg.get());
    hostDirty = false;
}

bool Engine::compile(const QString &source, const QString &unitName)
{
    if (d_->isRunning) {
        d_->compileErr = ScriptError{QStringLiteral("The engine is running"), {}, {}};
        return false;
    }
    // The previous program and its objects are freed even when this compile fails.
    d_->resetProgram();
    d_->compileErr = ScriptError();
    // Unit index 1 names the main source, matching the unit number passed to compileProgram.
    d_->units = QStringList{QString(), unitName};
    MemoryMeter::Scope budget(d_->limits.maxMemory);
    auto prog = std::make_unique<Program>();
    d_->prog = std::move(prog);
    Program *p = d_->prog.get();
    try {
        if (d_->hostDirty)
            d_->rebuildHost();
        // host variables take the first global slots, with their current values
        p->globals = d_->hostProg->globals;
        p->globalTypes = d_->hostProg->globalTypes;
        p->globalIndex = d_->hostProg->globalIndex;
        for (auto &hv : d_->hostVars)
            if (hv.slot >= 0)
                p->globals[size_t(hv.slot)] = hv.type->k == TK::Variant || hv.type->k == TK::Class
                                                      ? hv.init
                                                      : coerceValue(d_, hv.init, hv.type);
        Compiler comp(d_, p);
        for (auto &[name, sym] : d_->hostSyms)
            comp.declareHost(name, sym);
        comp.compileProgram(source, 1);
        // Any routine declared but never given a body fails the compile and reports the
        // declaration's position.
        for (auto &r : p->routines)
            if (!r->defined)
                throw CompileFailure{
                        QStringLiteral("Unsatisfied forward or external declaration: '%1'")
                                .arg(r->name),
                        r->pos};
        for (auto &c : p->classes)
            for (auto &r : c->ownedRoutines)
                if (!r->defined)
                    throw CompileFailure{
                            QStringLiteral("Unsatisfied forward or external declaration: '%1.%2'")
                                    .arg(c->name, r->name),
                            r->pos};
        // script globals by name, for getVariable/setVariable
        return true;
    } catch (CompileFailure &f) {
        d_->compileErr.message = f.message;
        d_->compileErr.pos = d_->toSource(f.pos);
        // A host program that is missing or was left half built, with hostDirty still set, is
        // discarded so the next compile rebuilds it from scratch.
        if (!d_->hostProg || d_->hostDirty)
            d_->hostProg.reset();
        if (f.pos.unit == 1)
            d_->compileErr.pos.unit = unitName;
        d_->prog.reset();
        return false;
    } catch (ScriptException &ex) {
        d_->compileErr.message = ex.msg;
        d_->prog.reset();
        return false;
    } catch (std::bad_alloc &) {
        d_->compileErr.message = QStringLiteral("Out of memory");
        d_->prog.reset();
        return false;
    } catch (std::length_error &) {
        d_->compileErr.message = QStringLiteral("Out of memory");
        d_->prog.reset();
        return false;
    } catch (std::exception &ex) {
        d_->compileErr.message = QString::fromUtf8(ex.what());
        d_->prog.reset();
        return false;
    } catch (...) { // a host's unit loader
        d_->compileErr.message = QStringLiteral("Unknown host error");
        d_->prog.reset();
        return false;
    }
}

bool Engine::compileFile(const QString &fileName)
{
    bool ok = false;
    QString why;
    // The file is read under the unit size limit, and its name becomes the unit name of the
    // compiled program.
    QString text = readScriptFile(fileName, &ok, d_->limits.maxUnitSize, &why);
    if (!ok) {
        d_->compileErr = ScriptError{
                QStringLiteral("Cannot read the script file %1: %2").arg(fileName, why), {}, {}};
        return false;
    }
    return compile(text, fileName);
}

const ScriptError &Engine::compileError() const
{
    return d_->compileErr;
}

// Runs a block in a fresh frame of nLocals slots, with the same stack-end check and FrameGuard
// cleanup as callValues but no call-depth check.
static void runBlock(EngineImpl *d, Stmt *body, int nLocals)
{
    Value *base = d->sp;
    if (base + nLocals > d->stackEnd)
        d->raise(QStringLiteral("EStackOverflow"), QStringLiteral("Stack overflow"));
    d->sp += nLocals;
    d->depth++;
    FrameGuard g{d, base, size_t(nLocals)};
    Frame f{base, nullptr, nullptr};
    Ctx c{d, &f};
    body->exec(c);
}

Status Engine::runMain()
{
    if (d_->isRunning)
        return Status::Busy;
    if (!d_->prog) {
        d_->runErr = ScriptError{QStringLiteral("The script is not compiled"), {}, {}};
        return Status::Error;
    }
    Program *p = d_->prog.get();
    return d_->runGuarded([&] {
        // Unit initialization blocks run in order before the main block. Each one gets its own
        // cleared frame of mainLocals slots.
        for (auto &u : p->inits)
            runBlock(d_, u.init, p->mainLocals);
        if (p->main)
            runBlock(d_, p->main, p->mainLocals);
    });
}

Status Engine::call(const QString &name, std::span<const Value> args, Value *result)
{
    if (d_->isRunning)
        return Status::Busy;
    // Only functions of the compiled program are found, by lowercased name.
    Routine *r = d_->prog ? d_->prog->functions.value(name.toLower()) : nullptr;
    if (!r) {
        d_->runErr = ScriptError{
                QStringLiteral("Function '%1' is not defined in the script").arg(name),
                QStringLiteral("Exception"),
                {}};
        return Status::Error;
    }
    return d_->runGuarded([&] {
        Value v = d_->callValues(r, args, nullptr);
        // result is written only when the call completes without an exception.
        if (result)
            *result = v;
    });
}

bool Engine::hasFunction(const QString &name) const
{
    return d_->prog && d_->prog->functions.contains(name.toLower());
}

const ScriptError &Engine::runtimeError() const
{
    return d_->runErr;
}

// Globals of the compiled program are read first. A host variable's stored value is returned when
// there is no program or the name is not one of its globals.
Value Engine::getVariable(const QString &name) const
{
    if (d_->prog) {
        auto it = d_->prog->globalIndex.find(name.toLower());
        if (it != d_->prog->globalIndex.end())
            return d_->prog->globals[size_t(*it)];
    }
    for (auto &h : d_->hostVars)
        if (h.name.compare(name, Qt::CaseInsensitive) == 0)
            return h.init;
    return {};
}

bool Engine::setVariable(const QString &name, const Value &v)
{
    bool found = false;
    // Every matching non-constant host variable is updated, so the value also survives into the
    // next compile.
    for (auto &h : d_->hostVars)
        if (h.name.compare(name, Qt::CaseInsensitive) == 0 && !h.isConst) {
            h.init = v;
            found = true;
        }
    if (d_->prog) {
        auto it = d_->prog->globalIndex.find(name.toLower());
        if (it != d_->prog->globalIndex.end()) {
            try {
                // The global is converted to its declared type; a conversion error returns false.
                d_->prog->globals[size_t(*it)]
                        = coerceValue(d_, v, d_->prog->globalTypes[size_t(*it)]);
            } catch (ScriptException &) {
                return false;
            }
            return true;
        }
    }
    return found;
}

Value Engine::fireEvent(const Value &handler, std::span<const Value> args)
{
    if (handler.t != VType::Proc || !handler.p)
        return {};
    auto *pb = static_cast<ProcBox *>(handler.p);
    Cell *self = pb->self.t == VType::Object ? static_cast<Cell *>(pb->self.p) : nullptr;
    // During a run the handler is called directly, and its exceptions reach the caller. Outside a
    // run, the call goes through runGuarded and any error is left in runtimeError().
    if (d_->isRunning)
        return d_->callValues(pb->routine, args, self); // exceptions go back to the caller
    Value result;
    // hold keeps a reference to the handler's box for the duration of the call.
    Value hold = handler;
    Status st = d_->runGuarded([&] { result = d_->callValues(pb->routine, args, self); });
    (void)st;
    return result;
}

void Engine::setLineCallback(std::function<void(const SourcePos &)> fn)
{
    d_->lineCb = std::move(fn);
    // slow is recomputed from every condition that needs per-statement checks.
    d_->slow = bool(d_->lineCb) || d_->terminateReq || d_->stepCap > 0;
}

void Engine::terminate()
{
    // Termination can only be requested during a run; runGuarded clears the flag at the start and
    // end of each run.
    if (d_->isRunning) {
        d_->terminateReq = true;
        d_->slow = true;
    }
}

bool Engine::running() const
{
    return d_->isRunning;
}

ClassInfo *Engine::classInfo(const QString &name) const
{
    return d_->findClass(name);
}

// Hands the object to the script side: it is marked script-owned and added to owned, so freeObject
// and freeOwnedObjects can delete it.
Value Engine::adopt(Object *obj, const QString &className)
{
    if (!obj)
        return Value::nil();
    if (ClassInfo *c = d_->findClass(className))
        obj->setScriptClass(c);
    obj->scriptOwned_ = true;
    d_->owned.insert(obj);
    return Value::object(obj);
}

Value Engine::wrap(Object *obj, const QString &className)
{
    if (!obj)
        return Value::nil();
    // The object is not taken over. Its class changes only if it has none yet or a class name is
    // given, and then only if that class is found.
    if (!obj->scriptClass() || !className.isEmpty())
        if (ClassInfo *c = d_->findClass(className))
            obj->setScriptClass(c);
    return Value::object(obj);
}

// ---------------------------------------------------------------- ClassBuilder

ClassBuilder &ClassBuilder::factory(FactoryFn fn)
{
    cls_->factory = std::move(fn);
    return *this;
}

ClassBuilder &ClassBuilder::constructor(const QString &decl, MethodFn init)
{
    // Members are only queued in pending; declareHostItems parses them at the next host rebuild.
    engine_.impl()->hostDirty = true;
    cls_->pending.push_back({ClassInfo::Pending::Ctor, decl, std::move(init), {}, {}});
    return *this;
}

ClassBuilder &ClassBuilder::method(const QString &decl, MethodFn fn)
{
    engine_.impl()->hostDirty = true;
    cls_->pending.push_back({ClassInfo::Pending::Method, decl, std::move(fn), {}, {}});
    return *this;
}

ClassBuilder &ClassBuilder::property(const QString &decl, GetterFn get, SetterFn set)
{
    engine_.impl()->hostDirty = true;
    cls_->pending.push_back({ClassInfo::Pending::Prop, decl, {}, std::move(get), std::move(set)});
    return *this;
}

ClassBuilder &ClassBuilder::event(const QString &name, const QString &)
{
    engine_.impl()->hostDirty = true;
    cls_->events.insert(name.toLower());
    return *this;
}

// ---------------------------------------------------------------- files

static QString decode1251(const QByteArray &b)
{
    static const char16_t hi[128] = {
            0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
            0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
            0x2013, 0x2014, 0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
            0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
            0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
            0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};
    QString s;
    s.reserve(b.size());
    // Bytes below 0x80 pass through unchanged. Bytes 0xC0 to 0xFF map to consecutive code points
    // from U+0410 (for example 0xC5 becomes U+0415), and bytes 0x80 to 0xBF are looked up in hi.
    for (char ch : b) {
        auto u = uchar(ch);
        if (u < 0x80)
            s += QChar(u);
        else if (u >= 0xC0)
            s += QChar(char16_t(0x0410 + (u - 0xC0)));
        else
            s += QChar(hi[u - 0x80]);
    }
    return s;
}

// Whole mebibytes are shown as MB and whole kibibytes as KB. For example, 2097152 gives "2 MB",
// 2048 gives "2 KB" and 1536 gives "1536 bytes".
static QString sizeText(qint64 bytes)
{
    if (bytes >= (qint64(1) << 20) && bytes % (qint64(1) << 20) == 0)
        return QStringLiteral("%1 MB").arg(bytes >> 20);
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QStringLiteral("%1 KB").arg(bytes >> 10);
    return QStringLiteral("%1 bytes").arg(bytes);
}

QString readScriptFile(const QString &fileName, bool *ok, qint64 maxBytes, QString *why)
{
    // Every failure sets ok to false, stores the reason in why when given, and returns an empty
    // string.
    auto fail = [&](const QString &reason) {
        if (ok)
            *ok = false;
        if (why)
            *why = reason;
        return QString();
    };
    // devices, pipes and directories are refused before opening: /dev/zero never ends
    QFileInfo fi(fileName);
    if (!fi.exists())
        return fail(QStringLiteral("not found"));
    if (!fi.isFile())
        return fail(QStringLiteral("not a regular file"));
    // The size is checked before opening, and again while reading in the loop below.
    if (fi.size() > maxBytes)
        return fail(QStringLiteral("larger than %1").arg(sizeText(maxBytes)));
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return fail(f.errorString());
    QByteArray b;
    b.reserve(qsizetype(fi.size()));
    std::vector<char> buf(65536); // not on the stack: a run may call this deep in a script
    for (;;) {
        qint64 n = f.read(buf.data(), qint64(buf.size()));
        // Reading stops at end of file (0) or on a read error (-1).
        if (n <= 0)
            break;
        if (b.size() + n > maxBytes) // it has grown since
            return fail(QStringLiteral("larger than %1").arg(sizeText(maxBytes)));
        b.append(buf.data(), qsizetype(n));
    }
    if (ok)
        *ok = true;
    if (why)
        why->clear();
    // A UTF-8 byte order mark is removed before decoding.
    if (b.startsWith("\xEF\xBB\xBF"))
        b.remove(0, 3);
    // The whole buffer is decoded as strict UTF-8. If any sequence is invalid, the entire file is
    // decoded again by decode1251.
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = dec.decode(b);
    if (!dec.hasError())
        return s;
    return decode1251(b);
}

} // namespace script
