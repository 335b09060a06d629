/*
 * Builds option pages by class name from a fixed table of six page types, and provides the base
 * ShowNode and LeaveNode, which do nothing. For an unknown name, Create returns a bare base page
 * with an explanatory label, never null, so a caller always gets a widget to show. showError sends
 * a message to ErrorHook when one is set, and otherwise to MsgError.
 */
#include "frinfo.h"

#include "frdboptions.h"
#include "frgroups.h"
#include "frnodeinfo.h"
#include "frparams.h"
#include "frprogramusers.h"
#include "frserverusers.h"

#include <lxlib/lxnls.h>
#include <velmlib/velmutils.h>

#include <QHash>
#include <QLabel>
#include <QVBoxLayout>

std::function<void(const QString &message)> TfrInfo::ErrorHook;

namespace {

// Makes a factory that constructs Page under the given parent, which then owns it as its Qt child.
template<typename Page>
TfrInfo::Factory of()
{
    return [](QWidget *parent) -> TfrInfo * { return new Page(parent); };
}

const QHash<QString, TfrInfo::Factory> &pages()
{
    // This is a function-local static, so the table is built once, on first use, and IsRegistered
    // and Create share it.
    static const QHash<QString, TfrInfo::Factory> registered{
            {QStringLiteral("TfrNodeInfo"), of<TfrNodeInfo>()},
            {QStringLiteral("TfrProgramUsers"), of<TfrProgramUsers>()},
            {QStringLiteral("TfrGroups"), of<TfrGroups>()},
            {QStringLiteral("TfrServerUsers"), of<TfrServerUsers>()},
            {QStringLiteral("TfrParams"), of<TfrParams>()},
            {QStringLiteral("TfrDBOptions"), of<TfrDBOptions>()},
    };
    return registered;
}

} // namespace

TfrInfo::TfrInfo(QWidget *parent)
    : QWidget(parent)
{}

void TfrInfo::ShowNode(const QDomElement &) {}

void TfrInfo::LeaveNode() {}

bool TfrInfo::IsRegistered(const QString &className)
{
    return pages().contains(className);
}

TfrInfo *TfrInfo::Create(const QString &className, QWidget *parent)
{
    // pages() returns the same static object each time, so comparing the result of find with end()
    // is valid.
    if (const auto it = pages().find(className); it != pages().end())
        return (*it)(parent);
    auto *page = new TfrInfo(parent);
    auto *layout = new QVBoxLayout(page);
    auto *label = new QLabel(
            LxTr("Страница \"%1\" не найдена: такой страницы в программе нет").arg(className),
            page);
    // The label gets a fixed object name so it can be found with findChild.
    label->setObjectName(QStringLiteral("lbUnknownPage"));
    label->setWordWrap(true);
    layout->addWidget(label);
    layout->addStretch();
    return page;
}

void TfrInfo::showError(const QString &message)
{
    if (ErrorHook)
        ErrorHook(message);
    else
        MsgError(message);
}
