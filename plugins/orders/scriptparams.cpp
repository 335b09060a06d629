/*
 * Exposes an ILxParams set to scripts as a dynamic object. Values (also the unnamed default
 * member), Count, Names and ValuesByIndex are served here straight from the set. Every other name
 * goes to a QObjectDispatch over an LxParamsObject that wraps the same set. Member names are
 * compared without regard to case.
 */
#include "scriptparams.h"

#include <lxlib/lxerror.h>
#include <velmscript/qobjectdispatch.h>
#include <velmtypelib/ilxparams.h>
#include <velmtypelib/lxparamsobject.h>

namespace {

bool is(QStringView name, const char *member)
{
    return name.compare(QLatin1String(member), Qt::CaseInsensitive) == 0;
}

int indexOf(ILxParams &params, std::span<const script::Value> index)
{
    // The index is read as a 64-bit integer, so a huge value is refused before narrowing to int; a
    // missing index or one outside 0 to Count-1 raises an error.
    if (index.empty())
        throw LxError(QStringLiteral("Params: an index is missing"));
    const int64_t i = index[0].toInt();
    if (i < 0 || i >= params.Count())
        throw LxError(QStringLiteral("List index out of bounds (%1)").arg(i));
    return int(i);
}

// A QDateTime at midnight is what a script's date becomes; the set keeps it as a date.
QVariant toParam(const script::Value &v)
{
    QVariant value = script::toQVariant(v);
    // Only a time of exactly 00:00:00.000 is narrowed to a date; a value at 08:30 keeps its
    // date-time.
    if (value.typeId() == QMetaType::QDateTime && value.toDateTime().time() == QTime(0, 0))
        value = value.toDateTime().date();
    return value;
}

} // namespace

TScriptParams::TScriptParams(ILxParams &params)
    : m_params(params)
    , m_object(std::make_unique<LxParamsObject>(params))
    , m_dispatch(std::make_unique<script::QObjectDispatch>(m_object.get()))
{}

TScriptParams::~TScriptParams() = default;

script::Value TScriptParams::get(QStringView name, std::span<const script::Value> index)
{
    // An empty name is the default member, so Params['NAME'] lands here just like
    // Params.Values['NAME'].
    if (name.isEmpty() || is(name, "Values")) {
        if (index.empty())
            throw LxError(QStringLiteral("Params: a name is missing"));
        return script::fromQVariant(m_params.Value(index[0].toString()));
    }
    if (is(name, "Count"))
        return script::Value(int64_t(m_params.Count()));
    if (is(name, "Names"))
        return script::Value(m_params.Name(indexOf(m_params, index)));
    if (is(name, "ValuesByIndex"))
        return script::fromQVariant(m_params.ValueAt(indexOf(m_params, index)));
    return m_dispatch->get(name, index);
}

void TScriptParams::set(QStringView name,
                        std::span<const script::Value> index,
                        const script::Value &v)
{
    if (name.isEmpty() || is(name, "Values")) {
        if (index.empty())
            throw LxError(QStringLiteral("Params: a name is missing"));
        // Goes through toParam, so a date written by a script is stored as a date.
        m_params.SetValue(index[0].toString(), toParam(v));
        return;
    }
    m_dispatch->set(name, index, v);
}

script::Value TScriptParams::invoke(QStringView name, std::span<const script::Value> args)
{
    // Count also works as a call, Count(), with the same answer as the property.
    if (is(name, "Count"))
        return script::Value(int64_t(m_params.Count()));
    return m_dispatch->invoke(name, args);
}
