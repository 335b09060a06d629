#pragma once

#include "velmscriptdb_global.h"

#include <velmscript/object.h>

#include <QString>

#include <memory>
#include <vector>

namespace scriptdb {

// One named condition of a data set (class TCondition): a WHERE fragment that takes part in
// the select while Enabled.
class VELMSCRIPTDB_EXPORT TScriptCondition : public script::Object
{
public:
    TScriptCondition(const QString &name, const QString &value, bool enabled)
        : Name(name)
        , Value(value)
        , Enabled(enabled)
    {}
    QString Name;
    QString Value;
    bool Enabled;
};

// The conditions of a data set (class TConditions). Apply puts the enabled ones into the data
// set's select, joined by "and": after the select's own WHERE, or as its WHERE, before its
// ORDER BY. Until Apply (and after a change) the select runs as written.
class VELMSCRIPTDB_EXPORT TScriptConditions : public script::Object
{
public:
    TScriptCondition &AddCondition(const QString &name, const QString &value, bool enabled);
    // The condition of that name (case-insensitive); raises when there is none.
    TScriptCondition &ByName(const QString &name) const;
    int Count() const { return int(m_items.size()); }
    TScriptCondition &Item(int index) const;
    void Clear();

    bool Applied() const { return m_applied; }
    void SetApplied(bool applied) { m_applied = applied; }

    // The select with the enabled conditions put in.
    QString AppliedTo(const QString &select) const;

private:
    std::vector<std::unique_ptr<TScriptCondition>> m_items;
    bool m_applied = false;
};

} // namespace scriptdb
