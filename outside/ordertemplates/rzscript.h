#pragma once

#include "ordertemplates_global.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace script {
class Engine;
}

// The Pascal expressions of one template run, compiled together as functions of one script
// whose global variables are the names in scope (parameters, fields, HostAppl, OrderParams,
// Utils, CurDate). A QObject value is reached by late binding.
class VELMORDERTEMPLATES_EXPORT TRzScript
{
public:
    TRzScript();
    ~TRzScript();
    TRzScript(const TRzScript &) = delete;
    TRzScript &operator=(const TRzScript &) = delete;

    // Before Compile. A name added twice keeps its first declaration.
    void AddVariable(const QString &name, const QVariant &value = {});
    bool HasVariable(const QString &name) const;
    // where: the template and line the expression comes from, for errors.
    int AddExpression(const QString &expr, const QString &where);
    // Raises LxError naming the expression that does not compile.
    void Compile();

    void SetVariable(const QString &name, const QVariant &value);
    // Raises LxError with the expression's place and the script's message.
    QVariant Evaluate(int index);

    // A value as the text of an order: dates dd.mm.yyyy, empty and null as nothing.
    static QString Text(const QVariant &value);

private:
    std::unique_ptr<script::Engine> m_engine;
    QStringList m_names; // upper case
    QStringList m_exprs;
    QStringList m_wheres;
};
