#pragma once

#include <QDomElement>
#include <QString>
#include <QWidget>

#include <functional>

// A page of the administration window, made by the class name a node of options.xml names.
// ShowNode fills it for the selected node; LeaveNode, called before it goes, stores what is
// pending. The base versions do nothing.
class TfrInfo : public QWidget
{
    Q_OBJECT

public:
    using Factory = std::function<TfrInfo *(QWidget *parent)>;

    explicit TfrInfo(QWidget *parent = nullptr);

    virtual void ShowNode(const QDomElement &node);
    virtual void LeaveNode();

    // The page of a class name; for an unknown name a page that says so.
    static TfrInfo *Create(const QString &className, QWidget *parent);
    static bool IsRegistered(const QString &className);

public:
    // Shows an error of a command (MsgError unless a test replaces it).
    static void showError(const QString &message);

public:
    static std::function<void(const QString &message)> ErrorHook;
};
