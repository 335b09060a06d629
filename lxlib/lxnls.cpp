/*
 * Binds the default gettext domain to the locale folder when the library loads, takes the
 * interface language from the registry, and answers every lookup through dgettext or dngettext,
 * falling back to the msgid when the catalogue has no entry. The language is switched through the
 * LANGUAGE variable, which gettext honours only outside the "C" locale, and a counter bump makes
 * gettext drop the texts it already found. Translator walks a widget tree once per object and
 * replaces its visible texts in place. FormatText then fills the printf-style places of a
 * translated pattern.
 */
#include "lxnls.h"

#include "lxutils.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QSet>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBox>
#include <QTreeWidget>

#include <clocale>
#include <cstring>
#include <libintl.h>
#include <unistd.h>

// The C library's catalogue counter, declared here so that LxSelectLanguage can increment it.
extern "C" int _nl_msg_cat_cntr;

namespace {

const char kDomain[] = "velmor";
const char kProductKey[] = "Software\\Orvane\\Velmor\\5";

QString executableDir()
{
    char buffer[4096];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // readlink does not null-terminate, so the length it returns is passed on. On failure the
    // current directory is used instead.
    if (length <= 0)
        return QDir::currentPath();
    return QFileInfo(QString::fromLocal8Bit(buffer, length)).absolutePath();
}

// <bin>/../share/locale in an installation, <bin>/locale beside a program in the build tree.
QByteArray localeDir()
{
    const QString bin = executableDir();
    const QString shared = QDir::cleanPath(bin + QStringLiteral("/../share/locale"));
    if (QFileInfo(shared).isDir())
        return QFile::encodeName(shared);
    return QFile::encodeName(bin + QStringLiteral("/locale"));
}

// gettext ignores LANGUAGE under the "C" locale, which a process without LANG runs in.
void enableMessageLanguage()
{
    // With no LANGUAGE set, the locale is left as the environment made it.
    if (qEnvironmentVariableIsEmpty("LANGUAGE"))
        return;
    const char *current = std::setlocale(LC_MESSAGES, nullptr);
    // Only "C" and "POSIX" are replaced. A real locale such as ru_RU.UTF-8 already lets gettext
    // honour LANGUAGE.
    if (current && (std::strcmp(current, "C") == 0 || std::strcmp(current, "POSIX") == 0))
        std::setlocale(LC_MESSAGES, "C.UTF-8");
}

void initTranslation()
{
    LxBindDomain(kDomain);
    textdomain(kDomain);
    LxSelectLanguage(GetRegValue(QString::fromLatin1(kProductKey), QStringLiteral("Language")));
}

// Forces initTranslation to run during static initialisation of the library, before main. The bool
// exists only to carry that call.
const bool translationReady = (initTranslation(), true);

// QCoreApplication resets the locale from the environment when it is created.
Q_COREAPP_STARTUP_FUNCTION(enableMessageLanguage)

class Translator
{
public:
    // A null domain means the default domain, as in the free functions below.
    explicit Translator(const char *domain)
        : m_domain(domain ? domain : kDomain)
    {}

    void widget(QWidget *widget)
    {
        // Each object is handled once. A menu reached both as a child widget and as an action's
        // menu is therefore not looked up a second time with its already translated text as msgid.
        if (!firstVisit(widget))
            return;
        if (!widget->windowTitle().isEmpty())
            widget->setWindowTitle(text(widget->windowTitle()));
        if (!widget->toolTip().isEmpty())
            widget->setToolTip(text(widget->toolTip()));
        // The else-if chain picks one kind of main text per widget. Window title and tool tip are
        // handled for every widget.
        if (auto *label = qobject_cast<QLabel *>(widget))
            label->setText(text(label->text()));
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            button->setText(text(button->text()));
        else if (auto *group = qobject_cast<QGroupBox *>(widget))
            group->setTitle(text(group->title()));
        else if (auto *edit = qobject_cast<QLineEdit *>(widget))
            edit->setPlaceholderText(text(edit->placeholderText()));
        else if (auto *menu = qobject_cast<QMenu *>(widget))
            menu->setTitle(text(menu->title()));
        // Tab widgets, tool boxes and item views are checked independently of the chain above.
        if (auto *tabs = qobject_cast<QTabWidget *>(widget))
            tabWidget(tabs);
        if (auto *box = qobject_cast<QToolBox *>(widget)) {
            for (int i = 0; i < box->count(); ++i)
                box->setItemText(i, text(box->itemText(i)));
        }
        if (auto *view = qobject_cast<QAbstractItemView *>(widget))
            itemView(view);
        for (QAction *action : widget->actions())
            this->action(action);
        // Only direct children are visited here; the recursion reaches the deeper levels,
        // including tab pages and tool box pages.
        for (QWidget *child : widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            this->widget(child);
    }

private:
    QString text(const QString &msgid) const { return LxTrDomain(m_domain, msgid); }

    bool firstVisit(QObject *object)
    {
        if (m_visited.contains(object))
            return false;
        m_visited.insert(object);
        return true;
    }

    void action(QAction *action)
    {
        if (!firstVisit(action))
            return;
        // Qt derives the tool tip from the text unless one was set: translate it only then.
        const bool ownToolTip = action->toolTip() != QAction(action->text()).toolTip();
        // The text is replaced only after ownToolTip is computed. A derived tool tip then follows
        // the translated text by itself.
        action->setText(text(action->text()));
        if (ownToolTip)
            action->setToolTip(text(action->toolTip()));
        if (!action->statusTip().isEmpty())
            action->setStatusTip(text(action->statusTip()));
        // A submenu goes through widget(), so its own actions and children are translated too.
        if (QMenu *menu = action->menu())
            widget(menu);
    }

    void tabWidget(QTabWidget *tabs)
    {
        for (int i = 0; i < tabs->count(); ++i) {
            // Every tab text is looked up; an empty one comes back unchanged from LxTrDomain.
            tabs->setTabText(i, text(tabs->tabText(i)));
            if (!tabs->tabToolTip(i).isEmpty())
                tabs->setTabToolTip(i, text(tabs->tabToolTip(i)));
        }
    }

    void itemView(QAbstractItemView *view)
    {
        // For tree and table widgets only header captions are translated, never the items' data.
        if (auto *tree = qobject_cast<QTreeWidget *>(view)) {
            QTreeWidgetItem *header = tree->headerItem();
            for (int i = 0; header && i < header->columnCount(); ++i)
                header->setText(i, text(header->text(i)));
            return;
        }
        if (auto *table = qobject_cast<QTableWidget *>(view)) {
            for (int i = 0; i < table->columnCount(); ++i) {
                if (QTableWidgetItem *item = table->horizontalHeaderItem(i))
                    item->setText(text(item->text()));
            }
            return;
        }
        // Other views are handled only when their model is a QStandardItemModel. The model is
        // marked as visited because several views can share one.
        auto *model = qobject_cast<QStandardItemModel *>(view->model());
        if (!model || !firstVisit(model))
            return;
        for (int i = 0; i < model->columnCount(); ++i) {
            if (QStandardItem *item = model->horizontalHeaderItem(i))
                item->setText(text(item->text()));
        }
    }

    const char *m_domain;
    QSet<QObject *> m_visited;
};

} // namespace

QString LxTrDomain(const char *domain, const QString &msgid)
{
    // Returned before gettext, which answers an empty msgid with the catalogue's header.
    if (msgid.isEmpty())
        return msgid;
    const QByteArray id = msgid.toUtf8();
    const char *translated = dgettext(domain ? domain : kDomain, id.constData());
    // dgettext hands back the very pointer it was given when it finds no translation. The original
    // QString is then returned without a round trip through UTF-8.
    if (translated == id.constData())
        return msgid;
    return QString::fromUtf8(translated);
}

QString LxTrC(const char *context, const char *msgid, const char *domain)
{
    // gettext keeps a text with a context under "context\x04text".
    const QByteArray id = QByteArray(context) + '\x04' + msgid;
    const char *translated = dgettext(domain ? domain : kDomain, id.constData());
    // Without a translation the bare msgid is returned, without its context prefix.
    if (translated == id.constData())
        return QString::fromUtf8(msgid);
    return QString::fromUtf8(translated);
}

QString LxTrN(const char *msgid, const char *msgidPlural, qlonglong n, const char *domain)
{
    // A negative count uses its magnitude: n = -3 picks the same form as 3.
    const unsigned long count
            = n < 0 ? static_cast<unsigned long>(-n) : static_cast<unsigned long>(n);
    return QString::fromUtf8(dngettext(domain ? domain : kDomain, msgid, msgidPlural, count));
}

QString LxLanguageCode(const QString &language)
{
    // " UA " becomes "ua" and then "uk"; any other code passes through lowercased.
    const QString code = language.trimmed().toLower();
    // The registry has always said "ua" for Ukrainian; the catalogues use the ISO code.
    if (code == QLatin1String("ua"))
        return QStringLiteral("uk");
    return code;
}

void LxSelectLanguage(const QString &language)
{
    const QString code = LxLanguageCode(language);
    // An empty or blank value keeps whatever LANGUAGE the environment already has.
    if (code.isEmpty())
        return;
    // The variable is set for the whole process, and enableMessageLanguage then makes it take
    // effect under a "C" locale.
    qputenv("LANGUAGE", code.toUtf8());
    enableMessageLanguage();
    // gettext keeps the texts it found; this counter tells it the language has changed.
    ++_nl_msg_cat_cntr;
}

QString LxLanguage()
{
    // Only the first entry of the colon list counts, and the region is dropped: "uk_UA:ru" gives
    // "uk".
    const QString code = LxLanguageCode(qEnvironmentVariable("LANGUAGE").section(u':', 0, 0));
    return code.isEmpty() ? QStringLiteral("ru") : code.section(u'_', 0, 0);
}

QLocale LxLocale()
{
    const QString language = LxLanguage();
    if (language == QLatin1String("uk"))
        return QLocale(QLocale::Ukrainian, QLocale::Ukraine);
    if (language == QLatin1String("en"))
        return QLocale(QLocale::English, QLocale::UnitedKingdom);
    if (language == QLatin1String("ru"))
        return QLocale(QLocale::Russian, QLocale::Russia);
    // Any other code is handed to QLocale's name parsing.
    return QLocale(language);
}

QString LxTr(const QString &msgid)
{
    return LxTrDomain(kDomain, msgid);
}

QString LxTr(const char *msgid)
{
    return LxTr(QString::fromUtf8(msgid));
}

void LxBindDomain(const char *domain)
{
    // The folder is looked up afresh on each call, so a plug-in domain uses the same locale folder
    // as the main one.
    bindtextdomain(domain, localeDir().constData());
    bind_textdomain_codeset(domain, "UTF-8");
}

void TranslateComponent(QWidget *root, const char *domain)
{
    // A null root does nothing. Each call builds a new Translator, so the visited set covers one
    // tree only.
    if (root)
        Translator(domain).widget(root);
}

// Places are filled strictly left to right whatever their letter. "%s of %d" with {"a","b"} gives
// "a of b". With {"a"} it gives "a of %d", because unfilled places stay as text. Extra values are
// ignored once the places run out.
QString FormatText(const QString &pattern, const QStringList &values)
{
    QString result;
    qsizetype from = 0;
    for (const QString &value : values) {
        qsizetype at = pattern.indexOf(QLatin1String("%s"), from);
        const qsizetype number = pattern.indexOf(QLatin1String("%d"), from);
        // Takes whichever of "%s" and "%d" comes first from the current position.
        if (number >= 0 && (at < 0 || number < at))
            at = number;
        if (at < 0)
            break;
        result += pattern.mid(from, at - from) + value;
        // Searching resumes after the two-character place, so text from an inserted value is never
        // scanned for places.
        from = at + 2;
    }
    return result + pattern.mid(from);
}
