/*
 * Holds the host's plug-in items and serves them both by lookup and as an enumeration. Update
 * builds one item per registry subkey, and append takes a reference on each, which the destructor
 * gives back. Clone makes a second collection that holds its own references to the same items,
 * with its own cursor starting at 0. Next, Skip and Reset share m_cursor, so an enumeration
 * obtained through NewEnum continues where the previous one stopped.
 */
#include "velmplugins.h"

#include "plugincall.h"
#include "velmpluginitem.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <lxlib/registry.h>

TVelmPlugins::TVelmPlugins()
{
    Log(QStringLiteral("Start plugins creation"), elInfo);
    Log(QStringLiteral("End plugins creation"), elInfo);
}

TVelmPlugins::~TVelmPlugins()
{
    Log(QStringLiteral("Start plugins destroying"), elInfo);
    // The list is emptied before any Release, so the collection no longer holds a pointer to an
    // item that is being destroyed.
    const QList<TVelmPluginItem *> items = std::exchange(m_items, {});
    for (TVelmPluginItem *item : items)
        item->Release();
    Log(QStringLiteral("End plugins destroying. RefCount = ") + QString::number(RefCount()),
        elInfo);
}

void TVelmPlugins::append(TVelmPluginItem *item)
{
    item->AddRef();
    m_items.append(item);
}

IVelmPluginItem *TVelmPlugins::Item(const QVariant &index)
{
    // Only a real string selects by FriendlyName: the string "2" is looked up as a name, not as a
    // position. Names compare exactly, and the first match wins.
    if (index.typeId() == QMetaType::QString) {
        const QString name = index.toString();
        for (TVelmPluginItem *item : std::as_const(m_items)) {
            if (item->FriendlyName() == name)
                return item;
        }
        throw LxError(FormatText(LxTr("Модуль \"%s\" не найден"), {name}));
    }
    bool isNumber = false;
    const int position = index.toInt(&isNumber);
    // With 3 items, 2 returns the third, while 3 and -1 raise; a value that toInt cannot convert
    // raises too.
    if (!isNumber || position < 0 || position >= m_items.size())
        throw LxError(LxTr("Нет модуля с номером %1").arg(index.toString()));
    return m_items.at(position);
}

void TVelmPlugins::Update()
{
    const Registry registry;
    if (!registry.KeyExists(rgPluginsKey()))
        return;
    const QStringList subkeys = registry.SubKeys(rgPluginsKey());
    for (const QString &subkey : subkeys) {
        TVelmPluginItem *item = nullptr;
        try {
            // A subkey whose item throws (a bad LoadBehavior, a failed start-time connect) is
            // logged and skipped; the item was never built, so there is nothing to release.
            item = new TVelmPluginItem(m_application, subkey);
        } catch (const std::exception &error) {
            Log(ErrorMessage(error) + QLatin1Char(' ') + subkey, elWarning);
            continue;
        }
        append(item);
    }
}

bool TVelmPlugins::BeforeApplClose()
{
    // The items are asked from last to first, the reverse of the order Update appended them.
    for (auto it = m_items.crbegin(); it != m_items.crend(); ++it) {
        if (!(*it)->BeforeApplClose())
            return false;
    }
    return true;
}

HRESULT TVelmPlugins::Next(int count, QVariantList &items)
{
    int given = 0;
    while (given < count && m_cursor < m_items.size()) {
        items.append(QVariant::fromValue<IVelmPluginItem *>(m_items.at(m_cursor++)));
        ++given;
    }
    // With 4 items, the cursor at 3 and count 2, one item is appended and S_FALSE is returned;
    // items is added to, never cleared.
    return given == count ? S_OK : S_FALSE;
}

HRESULT TVelmPlugins::Skip(int count)
{
    const qsizetype left = m_items.size() - m_cursor;
    count = qMax(count, 0);
    // With 4 items, the cursor at 1 and Skip(5), left is 3, the cursor moves to 4 and S_FALSE is
    // returned; a negative count skips nothing.
    if (count > left) {
        m_cursor = int(m_items.size());
        return S_FALSE;
    }
    m_cursor += count;
    return S_OK;
}

IEnumVariant *TVelmPlugins::Clone()
{
    auto *clone = new TVelmPlugins;
    clone->m_application = m_application;
    for (TVelmPluginItem *item : std::as_const(m_items))
        clone->append(item);
    // The clone starts at 0 references, so it is returned holding the one reference that belongs
    // to the caller.
    clone->AddRef();
    return clone;
}
