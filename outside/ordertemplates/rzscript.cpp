/*
 * Keeps the Pascal expressions of one template run and turns them into a single engine script,
 * with one generated function per expression. Variables are declared with AddVariable and
 * expressions added with AddExpression before Compile. After that, SetVariable changes the values
 * in scope and Evaluate calls the function whose index AddExpression returned. A compile error is
 * traced back to its expression and template place through the line it falls on in the generated
 * source. Text turns a result into the text written into an order.
 */
#include "rzscript.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmscript/engine.h>
#include <velmscript/qobjectdispatch.h>

#include <QDate>
#include <QDateTime>

namespace {

script::Value toValue(const QVariant &value)
{
    return script::fromQVariant(value);
}

// Compile and Evaluate must agree on this generated name; for example, index 3 gives RzExpr3.
QString functionName(int index)
{
    return QStringLiteral("RzExpr%1").arg(index);
}

} // namespace

TRzScript::TRzScript()
    : m_engine(std::make_unique<script::Engine>())
{
    script::Limits limits;
    // The step limit bounds each engine run, so a looping expression ends with a status other than
    // Ok instead of stopping the render forever.
    limits.maxSteps = 10'000'000; // an expression never loops for long
    m_engine->setLimits(limits);
}

TRzScript::~TRzScript() = default;

void TRzScript::AddVariable(const QString &name, const QVariant &value)
{
    // Names are compared in upper case, so adding Foo after FOO is ignored and the first
    // declaration keeps its value.
    if (HasVariable(name))
        return;
    m_names << name.toUpper();
    m_engine->addVariable(name, QStringLiteral("Variant"), toValue(value));
}

bool TRzScript::HasVariable(const QString &name) const
{
    return m_names.contains(name.toUpper());
}

int TRzScript::AddExpression(const QString &expr, const QString &where)
{
    m_exprs << expr;
    m_wheres << where;
    // The returned index is the expression's position in m_exprs, which is also its generated
    // function's number and its source line minus one.
    return int(m_exprs.size() - 1);
}

void TRzScript::Compile()
{
    // One function a line, so a compile error's line names the expression.
    QString source;
    for (int i = 0; i < m_exprs.size(); ++i) {
        QString expr = m_exprs[i];
        // Line breaks inside an expression are flattened so each function stays on its own line;
        // otherwise error.pos.line would no longer match the expression index.
        expr.replace(QLatin1Char('\n'), QLatin1Char(' '))
                .replace(QLatin1Char('\r'), QLatin1Char(' '));
        source += QStringLiteral("function %1: Variant; begin Result := %2; end;\n")
                          .arg(functionName(i), expr);
    }
    // The main block is empty: the script is only a holder for the functions that Evaluate calls
    // one by one.
    source += QStringLiteral("begin\nend.\n");
    if (m_engine->compile(source))
        return;
    const script::ScriptError &error = m_engine->compileError();
    const int index = error.pos.line - 1;
    if (index >= 0 && index < m_exprs.size())
        throw LxError(LxTr("%1: выражение \"%2\" неверно: %3")
                              .arg(m_wheres[index], m_exprs[index], error.message));
    throw LxError(LxTr("Выражения шаблона неверны: %1").arg(error.text()));
}

void TRzScript::SetVariable(const QString &name, const QVariant &value)
{
    m_engine->setVariable(name, toValue(value));
}

QVariant TRzScript::Evaluate(int index)
{
    script::Value result;
    // No arguments are passed; an expression reads only the script's global variables, which
    // SetVariable set beforehand.
    const script::Status status = m_engine->call(functionName(index), {}, &result);
    // value() yields empty text for an index that was never added, so the message can still be
    // built.
    if (status != script::Status::Ok)
        throw LxError(LxTr("%1: выражение \"%2\": %3")
                              .arg(m_wheres.value(index),
                                   m_exprs.value(index),
                                   m_engine->runtimeError().message));
    return script::toQVariant(result);
}

QString TRzScript::Text(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A date-time at exactly midnight prints as the date alone; any other time adds hh:mm.
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("dd.MM.yyyy"))
                                        : dt.toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        // Uses up to 15 significant digits in shortest form, so 4.0 prints as 4 and 0.1 as 0.1.
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::Bool:
        if (value.toBool())
            // NOTR: put into the order's text, which is in the template's language
            return QStringLiteral("да");
        // NOTR: as above
        return QStringLiteral("нет");
    default:
        return value.toString();
    }
}
