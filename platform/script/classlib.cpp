// The class library every script sees: TObject, the exception classes, TList, TStringList.

#include "classlib.h"

#include "engineimpl.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace script {

// Raises EListError with the offending index; the bounds checks of both TList and TStrings use it.
static void listError(qsizetype i)
{
    raiseError(QStringLiteral("EListError"),
               QStringLiteral("List index out of bounds (%1)").arg(i));
}

// Returns i when it names an item. allowEnd also accepts i == size, the slot after the last item,
// which Insert needs. With 3 items, Insert at 3 passes while Delete at 3 raises.
qsizetype ListObject::check(int64_t i, bool allowEnd) const
{
    if (i < 0 || i > int64_t(items.size()) - (allowEnd ? 0 : 1))
        listError(qsizetype(i));
    return qsizetype(i);
}

void ListObject::insertAt(qsizetype i, const Value &v)
{
    // The charge comes before the insert, so the list grows only after the charge has been made.
    // removeAt and clear release the same sizeof(Value) per item.
    chargeMemory(sizeof(Value));
    items.insert(items.begin() + i, v);
}

void ListObject::removeAt(qsizetype i)
{
    items.erase(items.begin() + i);
    releaseMemory(sizeof(Value));
}

void ListObject::clear()
{
    // Releases the charge for every item before emptying the list.
    releaseMemory(items.size() * sizeof(Value));
    items.clear();
}

qsizetype StringListObject::check(int64_t i, bool allowEnd) const
{
    // Applies the same bounds rule as ListObject::check, over the string list.
    if (i < 0 || i > strings.size() - (allowEnd ? 0 : 1))
        listError(qsizetype(i));
    return qsizetype(i);
}

// Every lookup, sort and duplicate test goes through this comparison, so CaseSensitive affects all
// of them.
int StringListObject::compare(const QString &a, const QString &b) const
{
    return caseSensitive ? a.compare(b) : a.compare(b, Qt::CaseInsensitive);
}

// Scans linearly even on sorted lists, and returns -1 when the string is absent.
qsizetype StringListObject::indexOf(const QString &s) const
{
    for (qsizetype i = 0; i < strings.size(); ++i)
        if (compare(strings[i], s) == 0)
            return i;
    return -1;
}

// Returns the index where the string ends up.
qsizetype StringListObject::add(const QString &s, const Value &obj)
{
    // A sorted list inserts at the first position not less than s. This keeps the order only while
    // the list is already sorted under the current comparison.
    if (sorted) {
        auto it = std::lower_bound(
                strings.begin(), strings.end(), s, [&](const QString &a, const QString &b) {
                    return compare(a, b) < 0;
                });
        qsizetype pos = it - strings.begin();
        // Duplicates are detected only in sorted lists. duplicates holds the TDuplicates ordinal,
        // and dupAccept (1) falls through, inserting the new string before its equal neighbours.
        if (pos < strings.size() && compare(strings[pos], s) == 0) {
            if (duplicates == 0) // dupIgnore
                return pos;
            if (duplicates == 2) // dupError
                raiseError(QStringLiteral("EStringListError"),
                           QStringLiteral("String list does not allow duplicates"));
        }
        insertAt(pos, s, obj);
        return pos;
    }
    // Unsorted lists always append.
    insertAt(strings.size(), s, obj);
    return strings.size() - 1;
}

// strings and objects are parallel lists, where index i of one belongs to index i of the other, so
// every insert and removal touches both.
void StringListObject::insertAt(qsizetype i, const QString &s, const Value &obj)
{
    chargeMemory(entryCharge(s));
    strings.insert(i, s);
    objects.insert(objects.begin() + i, obj);
}

void StringListObject::removeAt(qsizetype i)
{
    // Releases the charge that insertAt made for this entry.
    releaseMemory(entryCharge(strings[i]));
    strings.removeAt(i);
    objects.erase(objects.begin() + i);
}

void StringListObject::setAt(qsizetype i, const QString &s)
{
    // The new entry is charged before the old one is released.
    chargeMemory(entryCharge(s));
    releaseMemory(entryCharge(strings[i]));
    strings[i] = s;
}

void StringListObject::assign(const StringListObject &src)
{
    // Without this check, assigning a list to itself would clear the source before copying it.
    if (&src == this)
        return;
    // The charge for the source's strings is summed before clear runs.
    size_t total = 0;
    for (auto &s : src.strings)
        total += entryCharge(s);
    clear();
    chargeMemory(total);
    strings = src.strings;
    objects = src.objects;
}

// Sorts an index array so that strings and their objects move together. stable_sort keeps equal
// strings in their existing order.
void StringListObject::sort()
{
    std::vector<qsizetype> idx(size_t(strings.size()));
    for (size_t i = 0; i < idx.size(); ++i)
        idx[i] = qsizetype(i);
    std::stable_sort(idx.begin(), idx.end(), [&](qsizetype a, qsizetype b) {
        return compare(strings[a], strings[b]) < 0;
    });
    QStringList s;
    std::vector<Value> o;
    for (auto i : idx) {
        s << strings[i];
        o.push_back(objects[size_t(i)]);
    }
    strings = s;
    objects = o;
}

// Each string is followed by CR LF, including the last: ["a", "b"] gives "a\r\nb\r\n".
QString StringListObject::text() const
{
    QString t;
    for (auto &s : strings)
        t += s + QStringLiteral("\r\n");
    return t;
}

// CR LF, lone CR and LF line ends are all normalised to LF before splitting.
void StringListObject::setText(const QString &t)
{
    clear();
    QString n = t;
    n.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    n.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = n.split(QLatin1Char('\n'));
    // A trailing terminator leaves one empty piece at the end, and dropping it lets text and
    // setText round-trip. So "a\r\nb\r\n" gives ["a", "b"], while "a\n\n" gives ["a", ""].
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Lines go through add, so Sorted and Duplicates apply to them.
    for (auto &l : lines)
        add(l, {});
}

QString StringListObject::delimitedText() const
{
    QStringList parts;
    for (auto &s : strings) {
        // An item is quoted when it is empty, when it holds the delimiter or a quote, or, with a
        // comma delimiter, when it holds a space. Inner quotes are doubled, so a"b becomes "a""b".
        bool needQuote = s.isEmpty() || s.contains(delimiter) || s.contains(QLatin1Char('"'))
                         || (delimiter == QLatin1Char(',') && s.contains(QLatin1Char(' ')));
        if (needQuote) {
            QString q = s;
            q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
            parts << QLatin1Char('"') + q + QLatin1Char('"');
        } else {
            parts << s;
        }
    }
    return parts.join(delimiter);
}

// Splits the text at the delimiter. When spaceSeparates is set, spaces and control characters also
// separate items, and leading ones are skipped.
void StringListObject::setDelimitedText(const QString &t, bool spaceSeparates)
{
    clear();
    qsizetype i = 0, n = t.size();
    auto isSep = [&](QChar c) {
        return c == delimiter || (spaceSeparates && (c == QLatin1Char(' ') || c < QChar(32)));
    };
    while (i < n) {
        while (spaceSeparates && i < n && t[i] <= QLatin1Char(' '))
            ++i;
        if (i >= n)
            break;
        QString item;
        // A quoted item ends at a lone quote, and a doubled quote stands for one quote. Any
        // characters after the closing quote, up to the next separator, are appended to the item.
        if (t[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (t[i] == QLatin1Char('"')) {
                    if (i + 1 < n && t[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += t[i++];
            }
            while (i < n && !isSep(t[i]))
                item += t[i++];
        } else {
            while (i < n && !isSep(t[i]))
                item += t[i++];
        }
        add(item, {});
        // One separator is consumed per item, and a separator at the very end yields a final empty
        // item. So a,"b""c", parses as a, b"c and an empty string.
        if (i < n && isSep(t[i])) {
            ++i;
            if (i == n)
                add(QString(), {});
        }
    }
}

// The name is the text before the first '='; strings without '=' never match.
qsizetype StringListObject::indexOfName(const QString &name) const
{
    for (qsizetype i = 0; i < strings.size(); ++i) {
        qsizetype eq = strings[i].indexOf(QLatin1Char('='));
        if (eq >= 0 && compare(strings[i].left(eq), name) == 0)
            return i;
    }
    return -1;
}

void StringListObject::clear()
{
    size_t total = 0;
    for (auto &s : strings)
        total += entryCharge(s);
    // Releases the summed charge of all entries before both lists are emptied.
    releaseMemory(total);
    strings.clear();
    objects.clear();
}

// This downcast is unchecked; each member function relies on the class's factory having created an
// object of type T.
template<class T>
static T &as(Object &o)
{
    return static_cast<T &>(o);
}

static void registerExceptions(Engine &e)
{
    // Exception holds the message; the subclasses registered below add no members of their own.
    e.addClass(QStringLiteral("Exception"))
            .factory([] { return new ExceptionObject; })
            .constructor(QStringLiteral("constructor Create(const Msg: string)"),
                         [](Object &self, Args &a) {
                             as<ExceptionObject>(self).message = a[0].toString();
                             return Value();
                         })
            .constructor(QStringLiteral("constructor CreateFmt(const Msg: string; "
                                        "const Args: array of const)"),
                         [](Object &self, Args &a) {
                             as<ExceptionObject>(self).message
                                     = formatString(a[0].toString(), a[1]);
                             return Value();
                         })
            .property(
                    QStringLiteral("property Message: string"),
                    [](Object &self, Args &) { return Value(as<ExceptionObject>(self).message); },
                    [](Object &self, Args &, const Value &v) {
                        as<ExceptionObject>(self).message = v.toString();
                    });
    // Each pair is a class followed by its parent, and every parent is listed before its children.
    const char *const tree[][2]
            = {{"EAbort", "Exception"},           {"EMathError", "Exception"},
               {"EIntError", "Exception"},        {"EDivByZero", "EIntError"},
               {"EIntOverflow", "EIntError"},     {"ERangeError", "EIntError"},
               {"EZeroDivide", "EMathError"},     {"EInvalidOp", "EMathError"},
               {"EOverflow", "EMathError"},       {"EConvertError", "Exception"},
               {"EVariantError", "Exception"},    {"EVariantTypeCastError", "EVariantError"},
               {"EStackOverflow", "Exception"},   {"EAccessViolation", "Exception"},
               {"EInvalidCast", "Exception"},     {"EListError", "Exception"},
               {"EStringListError", "Exception"}, {"EOutOfMemory", "Exception"},
               {"EInOutError", "Exception"},      {"EFOpenError", "Exception"},
               {"EScriptError", "Exception"}};
    for (auto &p : tree)
        e.addClass(QString::fromLatin1(p[0]), QString::fromLatin1(p[1]));
}

static void registerList(Engine &e)
{
    e.addClass(QStringLiteral("TList"))
            .factory([] { return new ListObject; })
            .constructor(QStringLiteral("constructor Create"))
            .method(QStringLiteral("function Add(Item: Variant): Integer"),
                    [](Object &s, Args &a) {
                        auto &l = as<ListObject>(s);
                        // Appends the item and returns its index, which is the new Count - 1.
                        l.insertAt(qsizetype(l.items.size()), a[0]);
                        return Value(int64_t(l.items.size() - 1));
                    })
            .method(QStringLiteral("procedure Insert(Index: Integer; Item: Variant)"),
                    [](Object &s, Args &a) {
                        auto &l = as<ListObject>(s);
                        // Checked with allowEnd, so an index equal to Count appends.
                        l.insertAt(l.check(a[0].toInt(), true), a[1]);
                        return Value();
                    })
            .method(QStringLiteral("procedure Delete(Index: Integer)"),
                    [](Object &s, Args &a) {
                        auto &l = as<ListObject>(s);
                        l.removeAt(l.check(a[0].toInt()));
                        return Value();
                    })
            .method(QStringLiteral("function IndexOf(Item: Variant): Integer"),
                    [](Object &s, Args &a) {
                        // Items are matched only by their type tag and their i field.
                        auto &l = as<ListObject>(s);
                        for (size_t i = 0; i < l.items.size(); ++i)
                            if (l.items[i].t == a[0].t && l.items[i].i == a[0].i)
                                return Value(int64_t(i));
                        return Value(int64_t(-1));
                    })
            .method(QStringLiteral("function Remove(Item: Variant): Integer"),
                    [](Object &s, Args &a) {
                        // Removes only the first match and returns its index, or -1 when nothing
                        // matches.
                        auto &l = as<ListObject>(s);
                        for (size_t i = 0; i < l.items.size(); ++i)
                            if (l.items[i].t == a[0].t && l.items[i].i == a[0].i) {
                                l.removeAt(qsizetype(i));
                                return Value(int64_t(i));
                            }
                        return Value(int64_t(-1));
                    })
            .method(QStringLiteral("procedure Clear"),
                    [](Object &s, Args &) {
                        as<ListObject>(s).clear();
                        return Value();
                    })
            .method(QStringLiteral("procedure Exchange(Index1, Index2: Integer)"),
                    [](Object &s, Args &a) {
                        auto &l = as<ListObject>(s);
                        // Both indexes are checked before the swap.
                        std::swap(l.items[size_t(l.check(a[0].toInt()))],
                                  l.items[size_t(l.check(a[1].toInt()))]);
                        return Value();
                    })
            .property(QStringLiteral("property Count: Integer"),
                      [](Object &s, Args &) {
                          return Value(int64_t(as<ListObject>(s).items.size()));
                      })
            .property(
                    QStringLiteral("property Items[Index: Integer]: TObject; default"),
                    [](Object &s, Args &a) {
                        auto &l = as<ListObject>(s);
                        // The index is checked on both read and write, and Count itself is
                        // rejected.
                        return l.items[size_t(l.check(a[0].toInt()))];
                    },
                    [](Object &s, Args &a, const Value &v) {
                        auto &l = as<ListObject>(s);
                        l.items[size_t(l.check(a[0].toInt()))] = v;
                    });
}

// Reads through readScriptFile with the engine's file size limit. Any failure raises EFOpenError,
// with the reason appended unless the reason is "not found".
QString loadTextFile(Engine &e, const QString &fileName)
{
    bool ok = false;
    QString why;
    QString t = readScriptFile(fileName, &ok, e.limits().maxFileSize, &why);
    if (ok)
        return t;
    if (why == QLatin1String("not found"))
        raiseError(QStringLiteral("EFOpenError"),
                   QStringLiteral("Cannot open file \"%1\"").arg(fileName));
    raiseError(QStringLiteral("EFOpenError"),
               QStringLiteral("Cannot open file \"%1\": %2").arg(fileName, why));
}

static bool saveText(const QString &file, const QString &text)
{
    // QSaveFile writes to a temporary file and commit replaces the target, so a failed save leaves
    // the old file in place.
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // The text is written as UTF-8.
    f.write(text.toUtf8());
    return f.commit();
}

static void registerStrings(Engine &e)
{
    using SL = StringListObject;
    // The order of the enum gives the ordinals 0, 1 and 2 that StringListObject::add tests.
    e.addEnum(
            QStringLiteral("TDuplicates"),
            {QStringLiteral("dupIgnore"), QStringLiteral("dupAccept"), QStringLiteral("dupError")});
    auto b = e.addClass(QStringLiteral("TStrings"));
    b.factory([] { return new SL; })
            .constructor(QStringLiteral("constructor Create"))
            .method(QStringLiteral("function Add(const S: string): Integer"),
                    [](Object &s, Args &a) {
                        return Value(int64_t(as<SL>(s).add(a[0].toString(), {})));
                    })
            .method(QStringLiteral(
                            "function AddObject(const S: string; AObject: TObject): Integer"),
                    [](Object &s, Args &a) {
                        return Value(int64_t(as<SL>(s).add(a[0].toString(), a[1])));
                    })
            .method(QStringLiteral("procedure Insert(Index: Integer; const S: string)"),
                    [](Object &s, Args &a) {
                        auto &l = as<SL>(s);
                        // Inserts at the given index even when the list is sorted, and the new
                        // entry has an empty object.
                        l.insertAt(l.check(a[0].toInt(), true), a[1].toString(), Value());
                        return Value();
                    })
            .method(QStringLiteral("procedure Delete(Index: Integer)"),
                    [](Object &s, Args &a) {
                        auto &l = as<SL>(s);
                        l.removeAt(l.check(a[0].toInt()));
                        return Value();
                    })
            .method(QStringLiteral("procedure Clear"),
                    [](Object &s, Args &) {
                        as<SL>(s).clear();
                        return Value();
                    })
            .method(QStringLiteral("function IndexOf(const S: string): Integer"),
                    [](Object &s, Args &a) {
                        return Value(int64_t(as<SL>(s).indexOf(a[0].toString())));
                    })
            .method(QStringLiteral("function IndexOfName(const Name: string): Integer"),
                    [](Object &s, Args &a) {
                        return Value(int64_t(as<SL>(s).indexOfName(a[0].toString())));
                    })
            .method(QStringLiteral("function IndexOfObject(AObject: TObject): Integer"),
                    [](Object &s, Args &a) {
                        auto &l = as<SL>(s);
                        for (size_t i = 0; i < l.objects.size(); ++i)
                            if (l.objects[i].t == a[0].t && l.objects[i].p == a[0].p)
                                return Value(int64_t(i));
                        return Value(int64_t(-1));
                    })
            .method(QStringLiteral("procedure Sort"),
                    [](Object &s, Args &) {
                        as<SL>(s).sort();
                        return Value();
                    })
            .method(QStringLiteral("procedure Exchange(Index1, Index2: Integer)"),
                    [](Object &s, Args &a) {
                        auto &l = as<SL>(s);
                        qsizetype x = l.check(a[0].toInt()), y = l.check(a[1].toInt());
                        l.strings.swapItemsAt(x, y);
                        std::swap(l.objects[size_t(x)], l.objects[size_t(y)]);
                        return Value();
                    })
            .method(QStringLiteral("procedure LoadFromFile(const FileName: string)"),
                    [](Object &s, Args &a) {
                        // Replaces the contents through setText, so the file's line ends are
                        // normalised and Sorted and Duplicates apply.
                        as<SL>(s).setText(loadTextFile(a.engine, a[0].toString()));
                        return Value();
                    })
            .method(QStringLiteral("procedure SaveToFile(const FileName: string)"),
                    [](Object &s, Args &a) {
                        QString fn = a[0].toString();
                        // Saves text(), so every line, the last included, ends in CR LF.
                        if (!saveText(fn, as<SL>(s).text()))
                            raiseError(QStringLiteral("EFCreateError"),
                                       QStringLiteral("Cannot create file \"%1\"").arg(fn));
                        return Value();
                    })
            .method(QStringLiteral("procedure AddStrings(Strings: TStrings)"),
                    [](Object &s, Args &a) {
                        Object *o = a[0].toObject();
                        // a list may add itself: only the strings it had at the start
                        if (auto *src = dynamic_cast<SL *>(o))
                            for (qsizetype i = 0, n = src->strings.size(); i < n; ++i)
                                as<SL>(s).add(src->strings[i], src->objects[size_t(i)]);
                        return Value();
                    })
            .method(QStringLiteral("procedure Assign(Source: TStrings)"),
                    [](Object &s, Args &a) {
                        // A source that is not a string list, nil included, leaves this list
                        // empty.
                        Object *o = a[0].toObject();
                        auto &l = as<SL>(s);
                        if (auto *src = dynamic_cast<SL *>(o))
                            l.assign(*src);
                        else
                            l.clear();
                        return Value();
                    })
            .property(QStringLiteral("property Count: Integer"),
                      [](Object &s, Args &) { return Value(int64_t(as<SL>(s).strings.size())); })
            .property(
                    QStringLiteral("property Strings[Index: Integer]: string; default"),
                    [](Object &s, Args &a) {
                        auto &l = as<SL>(s);
                        return Value(l.strings[l.check(a[0].toInt())]);
                    },
                    [](Object &s, Args &a, const Value &v) {
                        auto &l = as<SL>(s);
                        l.setAt(l.check(a[0].toInt()), v.toString());
                    })
            .property(
                    QStringLiteral("property Objects[Index: Integer]: TObject"),
                    [](Object &s, Args &a) {
                        auto &l = as<SL>(s);
                        return l.objects[size_t(l.check(a[0].toInt()))];
                    },
                    [](Object &s, Args &a, const Value &v) {
                        auto &l = as<SL>(s);
                        l.objects[size_t(l.check(a[0].toInt()))] = v;
                    })
            .property(QStringLiteral("property Names[Index: Integer]: string"),
                      [](Object &s, Args &a) {
                          auto &l = as<SL>(s);
                          const QString &x = l.strings[l.check(a[0].toInt())];
                          // The name is the text before the first '=', or empty when the string
                          // has no '='.
                          qsizetype eq = x.indexOf(QLatin1Char('='));
                          return Value(eq >= 0 ? x.left(eq) : QString());
                      })
            .property(QStringLiteral("property ValueFromIndex[Index: Integer]: string"),
                      [](Object &s, Args &a) {
                          auto &l = as<SL>(s);
                          const QString &x = l.strings[l.check(a[0].toInt())];
                          qsizetype eq = x.indexOf(QLatin1Char('='));
                          // The value is the text after the first '=', or empty when the string
                          // has no '='.
                          return Value(eq >= 0 ? x.mid(eq + 1) : QString());
                      })
            .property(
                    QStringLiteral("property Values[const Name: string]: string"),
                    [](Object &s, Args &a) {
                        auto &l = as<SL>(s);
                        qsizetype i = l.indexOfName(a[0].toString());
                        // A missing name reads as an empty string.
                        return Value(i < 0 ? QString()
                                           : l.strings[i].mid(l.strings[i].indexOf('=') + 1));
                    },
                    [](Object &s, Args &a, const Value &v) {
                        auto &l = as<SL>(s);
                        QString name = a[0].toString();
                        qsizetype i = l.indexOfName(name);
                        QString val = v.toString();
                        // Assigning an empty value deletes the entry. Otherwise an existing entry
                        // is rewritten in place, or a new one is added, so Values['k'] := 'v'
                        // turns ["k=1"] into ["k=v"].
                        if (val.isEmpty()) {
                            if (i >= 0)
                                l.removeAt(i);
                        } else if (i >= 0) {
                            l.setAt(i, name + QLatin1Char('=') + val);
                        } else {
                            l.add(name + QLatin1Char('=') + val, {});
                        }
                    })
            .property(
                    QStringLiteral("property Text: string"),
                    [](Object &s, Args &) { return Value(as<SL>(s).text()); },
                    [](Object &s, Args &, const Value &v) { as<SL>(s).setText(v.toString()); })
            .property(
                    QStringLiteral("property CommaText: string"),
                    [](Object &s, Args &) {
                        auto &l = as<SL>(s);
                        // The delimiter becomes a comma only for this call and is then restored.
                        QChar d = l.delimiter;
                        l.delimiter = QLatin1Char(',');
                        QString t = l.delimitedText();
                        l.delimiter = d;
                        return Value(t);
                    },
                    [](Object &s, Args &, const Value &v) {
                        auto &l = as<SL>(s);
                        QChar d = l.delimiter;
                        l.delimiter = QLatin1Char(',');
                        // CommaText always lets spaces separate items, whatever StrictDelimiter is
                        // set to.
                        l.setDelimitedText(v.toString(), true);
                        l.delimiter = d;
                    })
            .property(
                    QStringLiteral("property DelimitedText: string"),
                    [](Object &s, Args &) { return Value(as<SL>(s).delimitedText()); },
                    [](Object &s, Args &, const Value &v) {
                        auto &l = as<SL>(s);
                        // With StrictDelimiter off, spaces and control characters also split
                        // items.
                        l.setDelimitedText(v.toString(), !l.strictDelimiter);
                    })
            .property(
                    QStringLiteral("property Delimiter: Char"),
                    [](Object &s, Args &) { return Value(QString(as<SL>(s).delimiter)); },
                    [](Object &s, Args &, const Value &v) {
                        QString t = v.toString();
                        // An empty string resets the delimiter to a comma.
                        as<SL>(s).delimiter = t.isEmpty() ? QLatin1Char(',') : t.at(0);
                    })
            .property(
                    QStringLiteral("property StrictDelimiter: Boolean"),
                    [](Object &s, Args &) { return Value(as<SL>(s).strictDelimiter); },
                    [](Object &s, Args &, const Value &v) {
                        as<SL>(s).strictDelimiter = v.toBool();
                    })
            .property(
                    QStringLiteral("property Sorted: Boolean"),
                    [](Object &s, Args &) { return Value(as<SL>(s).sorted); },
                    [](Object &s, Args &, const Value &v) {
                        auto &l = as<SL>(s);
                        // Turning Sorted on sorts the list at once; turning it off keeps the
                        // current order.
                        l.sorted = v.toBool();
                        if (l.sorted)
                            l.sort();
                    })
            .property(
                    QStringLiteral("property CaseSensitive: Boolean"),
                    [](Object &s, Args &) { return Value(as<SL>(s).caseSensitive); },
                    [](Object &s, Args &, const Value &v) { as<SL>(s).caseSensitive = v.toBool(); })
            .property(
                    QStringLiteral("property Duplicates: TDuplicates"),
                    [](Object &s, Args &) { return Value(int64_t(as<SL>(s).duplicates)); },
                    [](Object &s, Args &, const Value &v) {
                        // Stored as the ordinal that add compares with 0 and 2.
                        as<SL>(s).duplicates = int(v.toInt());
                    });
    // TStringList only inherits from TStrings.
    e.addClass(QStringLiteral("TStringList"), QStringLiteral("TStrings"));
}

void registerClassLib(Engine &e)
{
    // TObject is registered with an empty parent name.
    e.addClass(QStringLiteral("TObject"), QString())
            .factory([] { return new Object; })
            .constructor(QStringLiteral("constructor Create"));
    e.addClass(QStringLiteral("TPersistent"));
    registerExceptions(e);
    registerList(e);
    registerStrings(e);
    // TComponent derives from TPersistent, which is registered above.
    e.addClass(QStringLiteral("TComponent"), QStringLiteral("TPersistent"))
            .factory([] { return new ComponentObject; })
            .constructor(QStringLiteral("constructor Create(AOwner: TComponent)"),
                         [](Object &s, Args &a) {
                             // The owner is stored as given; Owner below has only a getter.
                             as<ComponentObject>(s).owner = a[0];
                             return Value();
                         })
            .property(
                    QStringLiteral("property Name: string"),
                    [](Object &s, Args &) { return Value(as<ComponentObject>(s).name); },
                    [](Object &s, Args &, const Value &v) {
                        as<ComponentObject>(s).name = v.toString();
                    })
            .property(
                    QStringLiteral("property Tag: Integer"),
                    [](Object &s, Args &) { return Value(as<ComponentObject>(s).tag); },
                    [](Object &s, Args &, const Value &v) {
                        as<ComponentObject>(s).tag = v.toInt();
                    })
            .property(QStringLiteral("property Owner: TComponent"),
                      [](Object &s, Args &) { return as<ComponentObject>(s).owner; });
}

} // namespace script
