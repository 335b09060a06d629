#pragma once

#include "minstatpackage.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QLineEdit;
class QListWidget;
class QTreeWidget;

// "Проводник": packages of a folder. Places (the workplace's packages beside a local database,
// its folder, home, documents, desktop, the root)
// stand where drives were; the folder list walks the tree and the package list shows every
// *.pkg whose info.xml reads, with its organisation and description, several at a time. Files
// that fail are named once in one message. The last folder is kept under "Dir".
class TfmBrowser : public QDialog
{
    Q_OBJECT

public:
    // kind: only packages of that kind are listed.
    explicit TfmBrowser(std::optional<TPackageInfo::Kind> kind = {}, QWidget *parent = nullptr);

    QStringList SelectedFiles() const;
    QString Folder() const { return m_folder; }
    void SetFolder(const QString &folder);
    QTreeWidget *PackageList() const { return m_packages; }
    // The errors of the last listing, "file - message".
    const QStringList &Errors() const { return m_errors; }
    // Errors are shown in a message box unless this is off (tests read Errors()).
    void SetShowErrors(bool show) { m_showErrors = show; }

    void accept() override;

private:
    void list();

    std::optional<TPackageInfo::Kind> m_kind;
    QString m_folder;
    QComboBox *m_places;
    QListWidget *m_folders;
    QTreeWidget *m_packages;
    QLineEdit *m_path;
    QStringList m_errors;
    bool m_showErrors = true;
};
