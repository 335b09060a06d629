#pragma once

#include <velmscript/dynamicobject.h>

#include <memory>

class ILxParams;
class LxParamsObject;

// A parameter set as a script's "Params": Params['NAME'] reads (empty when absent) and writes
// an entry; Count, Names[I], ValuesByIndex[I], Exists(Name) and Item(Name).Value / .Name bind
// late. The set must outlive the object.
class TScriptParams : public script::IDynamicObject
{
public:
    explicit TScriptParams(ILxParams &params);
    ~TScriptParams() override;

    script::Value get(QStringView name, std::span<const script::Value> index) override;
    void
    set(QStringView name, std::span<const script::Value> index, const script::Value &v) override;
    script::Value invoke(QStringView name, std::span<const script::Value> args) override;

private:
    ILxParams &m_params;
    std::unique_ptr<LxParamsObject> m_object;
    std::unique_ptr<script::IDynamicObject> m_dispatch;
};
