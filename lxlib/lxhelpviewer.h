#pragma once

#include "lxlib_global.h"

#include <QUrl>
#include <QWidget>

class QHelpEngine;
class QTextBrowser;

// The help window: the contents on the left, the page on the right, pages read from a Qt Help
// collection. One window serves the whole program and is raised for every request.
class LXLIB_EXPORT LxHelpViewer : public QWidget
{
    Q_OBJECT

public:
    // The viewer of the collection, made (or re-made for another collection) on demand;
    // nullptr when the collection cannot be read.
    static LxHelpViewer *Instance(const QString &collectionFile);

    // The page with the identifier (the help context's number), or the first page of the
    // contents when none has it.
    void ShowContext(int context);
    void ShowContents();

    QUrl Url() const;
    QString PageTitle() const;
    QString CollectionFile() const;

private:
    explicit LxHelpViewer(QHelpEngine *engine);
    ~LxHelpViewer() override;

    void open(const QUrl &url);

    QHelpEngine *m_engine;
    QTextBrowser *m_browser;
};
