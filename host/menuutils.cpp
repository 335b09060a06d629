/*
 * Builds a main window's actions, menu bar and tool bars from an XML definition with Actions, Menu
 * and Toolbars sections, and runs the plug-in commands behind actions. Build checks for the three
 * sections and creates or reuses actions first. It then builds the menus and tool bars, which
 * refer to actions by name, and returns all actions keyed by object name. Each action keeps its
 * defining element and flags as dynamic properties, which Element, HasRightsRule and RightsEnabled
 * read later to enable it by the user's rights. A newly created action, when triggered, passes its
 * element to RunPluginCommand through the hooks, whose missing parts withDefaults fills in at
 * construction.
 */
#include "menuutils.h"

#include "fmstudentlist.h"
#include "plugincall.h"
#include "velmapplication.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxerrorhandle.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <velmdm/tdm.h>
#include <velmlib/velmutils.h>
#include <velmtypelib/ilxparams.h>
#include <velmtypelib/ivelmplugin.h>
#include <velmtypelib/ivelmpluginitem.h>
#include <velmtypelib/ivelmplugins.h>

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QSet>
#include <QToolBar>

Q_DECLARE_METATYPE(QDomElement)

namespace {

const char kElementProperty[] = "velmElement";
const char kRightsProperty[] = "velmRights";
const char kOwnUpdateProperty[] = "velmOwnUpdate";
const char kHintProperty[] = "velmHint";

// Throws an LxError naming the missing element, so a definition without a required section fails
// the whole build.
QDomElement requiredChild(const QDomElement &root, const char *name)
{
    const QDomElement child = root.firstChildElement(QLatin1String(name));
    if (child.isNull())
        throw LxError(QLatin1String(name) + QStringLiteral(" not found"));
    return child;
}

TMenuBuilder::CommandHooks withDefaults(TMenuBuilder::CommandHooks hooks, QObject *sender)
{
    if (!hooks.plugins)
        hooks.plugins = [] { return VelmApplication ? VelmApplication->Plugins() : nullptr; };
    if (!hooks.showError)
        hooks.showError = [](const QString &message) {
            Log(message, elAppException);
            MsgError(message);
        };
    if (!hooks.onError)
        hooks.onError
                = [sender](const std::exception &error) { TLxErrorHandle::OnError(sender, error); };
    return hooks;
}

// The hourglass while a plug-in works (only where a GUI exists).
auto waitCursor()
{
    // Only a GUI application can set a cursor; under a bare core application the guard does
    // nothing.
    const bool gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    if (gui)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor when the caller's scope ends, including when an exception
    // leaves it.
    return qScopeGuard([gui] {
        if (gui)
            QGuiApplication::restoreOverrideCursor();
    });
}

// A menu entry with its own caption for an action: it follows the action's state and runs it.
QAction *captionedEntry(QAction *target, const QString &caption, QObject *parent)
{
    auto *entry = new QAction(caption, parent);
    // The entry copies the target's state on each changed signal, so enabling by rights on the
    // target reaches the entry too.
    const auto follow = [entry, target] {
        entry->setIcon(target->icon());
        entry->setEnabled(target->isEnabled());
        entry->setVisible(target->isVisible());
        entry->setCheckable(target->isCheckable());
        entry->setChecked(target->isChecked());
        entry->setToolTip(target->toolTip());
    };
    follow();
    QObject::connect(target, &QAction::changed, entry, follow);
    // Triggering the entry triggers the target, so the command stays connected in one place.
    QObject::connect(entry, &QAction::triggered, target, [target] { target->trigger(); });
    return entry;
}

} // namespace

TMenuBuilder::TMenuBuilder(QMainWindow *window, IconLookup icons, CommandHooks hooks)
    : m_window(window)
    , m_icons(std::move(icons))
    , m_hooks(withDefaults(std::move(hooks), window))
{}

bool TMenuBuilder::BoolAttribute(const QDomElement &element, const QString &name)
{
    const QString value = element.attribute(name).trimmed();
    // Only "1" or "true" in any case counts; anything else, including an absent attribute, is
    // false.
    return value == QLatin1String("1")
           || value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

QDomElement TMenuBuilder::Element(const QAction *action)
{
    return action ? action->property(kElementProperty).value<QDomElement>() : QDomElement();
}

bool TMenuBuilder::HasRightsRule(const QAction *action)
{
    return action && action->property(kRightsProperty).toBool();
}

bool TMenuBuilder::RightsEnabled(const QAction *action, bool registerEmpty)
{
    if (!action)
        return false;
    // When DM is set and its HasRight rejects the action's object name, the action is disabled;
    // without DM, rights are not checked.
    if (DM && !DM->HasRight(action->objectName()))
        return false;
    // Actions marked NotEmpty are also disabled while the register is empty.
    return !(registerEmpty && BoolAttribute(Element(action), QStringLiteral("NotEmpty")));
}

void TMenuBuilder::CheckDefinition(const QDomElement &root)
{
    for (const char *part : {"Actions", "Menu", "Toolbars"})
        requiredChild(root, part);
}

QHash<QString, QAction *> TMenuBuilder::Build(const QDomElement &root)
{
    CheckDefinition(root);
    const QDomElement actions = requiredChild(root, "Actions");
    const QDomElement menu = requiredChild(root, "Menu");
    const QDomElement toolbars = requiredChild(root, "Toolbars");
    buildActions(actions);
    buildMenu(m_window->menuBar(), menu);
    buildToolbars(toolbars);
    return m_actions;
}

void TMenuBuilder::AssignMnemonics(QWidget *menu)
{
    // Every entry gets Alt and the first letter of its caption no other entry of the same menu
    // took; a caption that names its own mnemonic keeps it.
    QSet<QChar> taken;
    const QList<QAction *> entries = menu->actions();
    for (QAction *act : entries) {
        const QString text = act->text();
        const qsizetype amp = text.indexOf(u'&');
        // Letters already fixed with an ampersand are reserved first, so no automatic choice
        // clashes with them.
        if (amp >= 0 && amp + 1 < text.size())
            taken.insert(text.at(amp + 1).toLower());
    }
    for (QAction *act : entries) {
        // Submenus are handled recursively, each with its own set of taken letters.
        if (act->menu())
            AssignMnemonics(act->menu());
        const QString text = act->text();
        if (act->isSeparator() || text.isEmpty() || text.contains(u'&'))
            continue;
        for (qsizetype at = 0; at < text.size(); ++at) {
            const QChar letter = text.at(at).toLower();
            // For example, "Open" and "Options" in one menu become "&Open" and "O&ptions"; a
            // caption with no free letter or digit stays without a mnemonic.
            if (letter.isLetterOrNumber() && !taken.contains(letter)) {
                taken.insert(letter);
                act->setText(QString(text).insert(at, u'&'));
                break;
            }
        }
    }
}

void TMenuBuilder::buildActions(const QDomElement &actions)
{
    for (QDomElement e = actions.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        actionFromElement(e, e.attribute(QStringLiteral("Name")));
}

QAction *TMenuBuilder::action(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    // Actions built from the definition come first, then the window's direct-child actions with
    // that object name, so an element can take over an action the window created itself.
    if (QAction *act = m_actions.value(name))
        return act;
    const auto own = m_window->findChildren<QAction *>(name, Qt::FindDirectChildrenOnly);
    return own.isEmpty() ? nullptr : own.first();
}

QString TMenuBuilder::freeActionName() const
{
    // Counts up from Action1 to the first name that neither the map nor the window uses.
    for (int number = 1;; ++number) {
        const QString name = QStringLiteral("Action") + QString::number(number);
        if (!action(name))
            return name;
    }
}

QAction *TMenuBuilder::actionFromElement(const QDomElement &e, const QString &name)
{
    QAction *act = action(name);
    if (!act) {
        act = new QAction(m_window);
        act->setObjectName(name.isEmpty() ? freeActionName() : name);
        // Its shortcut works wherever the window has the focus, also without a menu entry.
        m_window->addAction(act);
        // The window runs its own actions; every other one runs the element's command.
        const QDomElement element = e;
        // The hooks and element are captured by value, so the connection does not depend on the
        // builder object's lifetime.
        const CommandHooks hooks = m_hooks;
        QObject::connect(act, &QAction::triggered, act, [element, hooks] {
            // Errors from the command go to onError instead of escaping the signal.
            try {
                RunPluginCommand(element, hooks.plugins(), hooks.showError);
            } catch (const std::exception &error) {
                hooks.onError(error);
            }
        });
    }
    // A name defined twice keeps one action whose map entry and properties come from the last
    // element.
    m_actions.insert(act->objectName(), act);
    act->setProperty(kElementProperty, QVariant::fromValue(e));
    // An action carrying the own-update property is left without the rights flag, so HasRightsRule
    // reports false for it.
    if (!act->property(kOwnUpdateProperty).toBool())
        act->setProperty(kRightsProperty, true);

    const QString caption = e.attribute(QStringLiteral("Caption"));
    // hasAttribute separates an absent caption, which keeps the current text, from an empty one,
    // which clears it.
    if (e.hasAttribute(QStringLiteral("Caption")))
        act->setText(LxTr(caption));
    const QString shortcut = e.attribute(QStringLiteral("ShortCut"));
    if (!shortcut.isEmpty())
        act->setShortcut(QKeySequence::fromString(shortcut, QKeySequence::PortableText));
    if (e.hasAttribute(QStringLiteral("ImageIndex"))) {
        bool isNumber = false;
        const int image = e.attribute(QStringLiteral("ImageIndex")).toInt(&isNumber);
        // A non-numeric or negative index, or a missing lookup, clears the icon.
        act->setIcon(isNumber && image >= 0 && m_icons ? m_icons(image) : QIcon());
    }
    // Without a Hint attribute the caption serves as the tooltip; the hint flag then keeps a tool
    // bar's caption from replacing it.
    const QString hint = e.hasAttribute(QStringLiteral("Hint"))
                                 ? e.attribute(QStringLiteral("Hint"))
                                 : caption;
    if (!hint.isEmpty()) {
        act->setToolTip(LxTr(hint));
        act->setProperty(kHintProperty, true);
    }
    act->setProperty("Plugin", e.attribute(QStringLiteral("Plugin")));
    act->setProperty("AutoUnload", BoolAttribute(e, QStringLiteral("AutoUnload")));
    act->setProperty("NotEmpty", BoolAttribute(e, QStringLiteral("NotEmpty")));
    return act;
}

void TMenuBuilder::buildMenu(QWidget *menu, const QDomElement &parent)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        addMenuItem(menu, e);
}

void TMenuBuilder::addMenuItem(QWidget *menu, const QDomElement &e)
{
    const QString caption = e.attribute(QStringLiteral("Caption"));
    if (e.tagName() == QLatin1String("Item")) {
        // An Item whose caption is "-" is a separator and needs no action.
        if (caption == QLatin1String("-")) {
            auto *separator = new QAction(menu);
            separator->setSeparator(true);
            menu->addAction(separator);
            return;
        }
        const QString name = e.attribute(QStringLiteral("Action"));
        QAction *act = action(name);
        // An Item naming an action that the Actions section lacks creates that action from the
        // Item element itself.
        if (!act)
            act = actionFromElement(e, name);
        // A caption that differs from the action's translated text gets its own entry, so the
        // shared action keeps its text everywhere else.
        const bool ownCaption = !caption.isEmpty() && LxTr(caption) != act->text();
        menu->addAction(ownCaption ? captionedEntry(act, LxTr(caption), menu) : act);
        return;
    }
    // Category is matched case-insensitively; Item must match exactly.
    if (e.tagName().compare(QLatin1String("Category"), Qt::CaseInsensitive) == 0) {
        auto *submenu = new QMenu(LxTr(caption), menu);
        buildMenu(submenu, e);
        menu->addAction(submenu->menuAction());
        return;
    }
    // Any other element becomes a plain entry with only a caption and nothing connected to it.
    menu->addAction(new QAction(LxTr(caption), menu));
}

void TMenuBuilder::buildToolbars(const QDomElement &toolbars)
{
    for (QDomElement bar = toolbars.firstChildElement(); !bar.isNull();
         bar = bar.nextSiblingElement()) {
        QToolBar *toolbar = m_window->addToolBar(LxTr(bar.attribute(QStringLiteral("Caption"))));
        // Gives each tool bar an object name from its tag and caption, which
        // QMainWindow::saveState needs to tell tool bars apart.
        toolbar->setObjectName(QStringLiteral("tb") + bar.tagName()
                               + bar.attribute(QStringLiteral("Caption")));
        for (QDomElement b = bar.firstChildElement(); !b.isNull(); b = b.nextSiblingElement()) {
            const QString name = b.attribute(QStringLiteral("Action"));
            if (name.isEmpty())
                continue;
            if (name == QLatin1String("-")) {
                toolbar->addSeparator();
                continue;
            }
            QAction *act = action(name);
            if (!act) {
                // A button whose action is missing stays, empty, where the file puts it.
                auto *blank = toolbar->addAction(QString());
                blank->setEnabled(false);
                continue;
            }
            // A tool bar button's caption becomes the tooltip only when none is set yet, so the
            // first one wins.
            if (!act->property(kHintProperty).toBool()
                && b.hasAttribute(QStringLiteral("Caption"))) {
                act->setToolTip(LxTr(b.attribute(QStringLiteral("Caption"))));
                act->setProperty(kHintProperty, true);
            }
            toolbar->addAction(act);
        }
    }
}

void TMenuBuilder::FillParams(const QDomElement &element, ILxParams &params)
{
    const QDomElement list = element.firstChildElement(QStringLiteral("Params"));
    // Without a Params child the loop starts on a null element and sets nothing.
    for (QDomElement p = list.firstChildElement(); !p.isNull(); p = p.nextSiblingElement())
        params.SetValue(p.attribute(QStringLiteral("Name")), p.attribute(QStringLiteral("Value")));
}

void TMenuBuilder::RunPluginCommand(const QDomElement &element,
                                    IVelmPlugins *plugins,
                                    const std::function<void(const QString &message)> &showError)
{
    const QString pluginName = element.attribute(QStringLiteral("Plugin"));
    const std::unique_ptr<ILxParams> params = CoLxParams::Create();
    FillParams(element, *params);
    // An element without Plugin does nothing: no right is checked and no cursor is shown.
    if (pluginName.isEmpty())
        return;
    // Both the element's name and the Action parameter must pass RequireRight before any plug-in
    // is looked up.
    RequireRight(element.attribute(QStringLiteral("Name")));
    RequireRight(params->Value(QStringLiteral("Action")).toString());
    // The cursor guard exists before the null check, so the throw below also restores the cursor.
    const auto restoreCursor = waitCursor();
    if (!plugins)
        throw LxError(FormatText(LxTr("Модуль \"%s\" не найден"), {pluginName}));
    IVelmPluginItem *item = plugins->Item(pluginName);
    // The plug-in is connected before Execute and disconnected afterwards only for AutoUnload
    // elements.
    item->SetConnect(true);
    try {
        // An LxError from the guarded call is shown through showError and the unload step still
        // runs; any other exception leaves the method before that step.
        SafeCall([&] { item->Plugin()->Execute(params.get()); }, PluginFailure(pluginName));
    } catch (const LxError &error) {
        showError(error.message());
    }
    if (BoolAttribute(element, QStringLiteral("AutoUnload"))) {
        Log(QStringLiteral("Unload ") + pluginName, elInfo);
        item->SetConnect(false);
    }
}
