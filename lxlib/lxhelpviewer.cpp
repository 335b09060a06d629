/*
 * Keeps one help window, reached through a QPointer, for one collection file: Instance reuses it
 * while the file stays the same, and otherwise deletes it and builds another from a fresh
 * QHelpEngine, which the window then owns. The window holds the engine's contents tree beside a
 * HelpBrowser that reads qthelp URLs from the engine. Every page change goes through open, and
 * sourceChanged keeps the contents selection and the title in step with the page. The window
 * deletes itself on close, so the QPointer is then null and the next Instance builds it again.
 */
#include "lxhelpviewer.h"

#include "lxnls.h"

#include <QFileInfo>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpLink>
#include <QPointer>
#include <QSplitter>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// Pages, pictures and style sheets come out of the collection, not from the file system.
class HelpBrowser : public QTextBrowser
{
public:
    HelpBrowser(QHelpEngine *engine, QWidget *parent)
        : QTextBrowser(parent)
        , m_engine(engine)
    {}

    QVariant loadResource(int type, const QUrl &name) override
    {
        if (name.scheme() == QLatin1String("qthelp"))
            return m_engine->fileData(name);
        return QTextBrowser::loadResource(type, name);
    }

private:
    QHelpEngine *m_engine;
};

QPointer<LxHelpViewer> &instance()
{
    static QPointer<LxHelpViewer> viewer;
    return viewer;
}

} // namespace

// nullptr when the file is missing, its data cannot be set up or it registers no documentation;
// the old window is already deleted by then.
LxHelpViewer *LxHelpViewer::Instance(const QString &collectionFile)
{
    QPointer<LxHelpViewer> &viewer = instance();
    if (viewer && viewer->CollectionFile() == collectionFile)
        return viewer;
    delete viewer.data();
    if (!QFileInfo(collectionFile).isFile())
        return nullptr;
    auto *engine = new QHelpEngine(collectionFile);
    engine->setReadOnly(true);
    if (!engine->setupData() || engine->registeredDocumentations().isEmpty()) {
        delete engine;
        return nullptr;
    }
    viewer = new LxHelpViewer(engine);
    return viewer;
}

LxHelpViewer::LxHelpViewer(QHelpEngine *engine)
    : QWidget(nullptr, Qt::Window)
    , m_engine(engine)
{
    // Parenting the engine to the window deletes it together with the window.
    m_engine->setParent(this);
    setObjectName(QStringLiteral("LxHelpViewer"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(LxTr("Справка"));
    resize(900, 650);

    auto *splitter = new QSplitter(this);
    QHelpContentWidget *contents = m_engine->contentWidget();
    contents->setObjectName(QStringLiteral("Contents"));
    splitter->addWidget(contents);
    m_browser = new HelpBrowser(m_engine, splitter);
    m_browser->setObjectName(QStringLiteral("Page"));
    m_browser->setOpenExternalLinks(true);
    splitter->addWidget(m_browser);
    splitter->setStretchFactor(1, 3);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    connect(contents, &QHelpContentWidget::linkActivated, this, &LxHelpViewer::open);
    // The contents are few: all of them open, and the current page marked once they are built.
    connect(m_engine->contentModel(), &QHelpContentModel::contentsCreated, this, [this, contents] {
        contents->expandAll();
        const QModelIndex item = contents->indexOf(m_browser->source());
        if (item.isValid())
            contents->setCurrentIndex(item);
    });
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this, contents](const QUrl &url) {
        const QModelIndex item = contents->indexOf(url);
        if (item.isValid())
            contents->setCurrentIndex(item);
        setWindowTitle(LxTr("Справка") + QStringLiteral(" \u2014 ") + m_browser->documentTitle());
    });
}

LxHelpViewer::~LxHelpViewer() = default;

// The context is looked up as its decimal text, so 42 finds the pages registered under "42"; the
// first is opened, and none falls back to the contents.
void LxHelpViewer::ShowContext(int context)
{
    const QList<QHelpLink> links = m_engine->documentsForIdentifier(QString::number(context));
    if (links.isEmpty())
        ShowContents();
    else
        open(links.first().url);
}

// index.html is preferred, then the first HTML file; with no documentation or no HTML file nothing
// is opened.
void LxHelpViewer::ShowContents()
{
    // The contents are built in a thread; the first page is known from the documentation's files.
    const QStringList docs = m_engine->registeredDocumentations();
    QUrl first;
    if (!docs.isEmpty()) {
        const QList<QUrl> files = m_engine->files(docs.first(), QString(), QStringLiteral("html"));
        for (const QUrl &url : files) {
            if (url.fileName() == QLatin1String("index.html")) {
                first = url;
                break;
            }
        }
        if (first.isEmpty() && !files.isEmpty())
            first = files.first();
    }
    if (!first.isEmpty())
        open(first);
}

// The window is brought forward each time, since it may be hidden or behind the calling window.
void LxHelpViewer::open(const QUrl &url)
{
    m_browser->setSource(url);
    show();
    raise();
    activateWindow();
}

QUrl LxHelpViewer::Url() const
{
    return m_browser->source();
}

QString LxHelpViewer::PageTitle() const
{
    return m_browser->documentTitle();
}

QString LxHelpViewer::CollectionFile() const
{
    return m_engine->collectionFile();
}
