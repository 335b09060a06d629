/*
 * Lets the user pick one or more package files from a folder. The constructor fills a combo with
 * the places that exist on disk, builds the folder list and the package tree, and opens the folder
 * saved by the last accepted browse, else the first place, else home. Navigation from the places
 * combo, a folder double click and outside callers all goes through SetFolder, which ends by
 * calling list() to reread the folder's *.pkg files, filter them by the optional kind and collect
 * read errors in m_errors. Each package row keeps its absolute path, which SelectedFiles returns
 * and accept requires to be non-empty before the folder is saved.
 */
#include "fmbrowser.h"

#include "minstatsettings.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <lxlib/registry.h>
#include <velmlib/velmutils.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Settings section holding the last accepted folder under "Dir"; fmpackagestat.cpp reads the same
// section and key as its fallback export folder.
const char kSection[] = "TfmBrowser";

} // namespace

TfmBrowser::TfmBrowser(std::optional<TPackageInfo::Kind> kind, QWidget *parent)
    : QDialog(parent)
    , m_kind(kind)
    , m_places(new QComboBox(this))
    , m_folders(new QListWidget(this))
    , m_packages(new QTreeWidget(this))
    , m_path(new QLineEdit(this))
{
    // The field only shows the current folder; the user moves through the places combo and the
    // folder list instead.
    m_path->setReadOnly(true);
    setWindowTitle(LxTr("Проводник"));
    // The database's folder and its packages (a local database).
    const QString database
            = QFileInfo(Registry().Value(rgVelmKey(), QStringLiteral("DBName"))).absolutePath();
    // The workplace packages are looked for in the "packages" subfolder of the database's folder.
    const QString databasePackages = QDir(database).filePath(QStringLiteral("packages"));
    const QList<std::pair<QString, QString>> places = {
            {LxTr("Пакеты рабочего места"), databasePackages},
            {LxTr("Папка базы данных"), database},
            {LxTr("Домашняя папка"), QDir::homePath()},
            {LxTr("Документы"),
             QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)},
            {LxTr("Рабочий стол"),
             QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)},
            {LxTr("Корень"), QDir::rootPath()},
    };
    // Places keep this order, but one whose path is empty or missing is skipped, so the combo may
    // hold fewer than six entries and item 0 is the first that survives.
    for (const auto &[caption, path] : places) {
        // The item data holds the bare path, which SetFolder matches with findData; the caption
        // adds the path in native separators.
        if (!path.isEmpty() && QDir(path).exists())
            m_places->addItem(
                    caption + QStringLiteral("  (") + QDir::toNativeSeparators(path) + u')', path);
    }
    // activated is emitted only for a user choice, so the setCurrentIndex call inside SetFolder
    // does not re-enter SetFolder through this connection.
    connect(m_places, &QComboBox::activated, this, [this](int index) {
        SetFolder(m_places->itemData(index).toString());
    });

    m_packages->setColumnCount(3);
    m_packages->setHeaderLabels({LxTr("Файл"), LxTr("Название ВУЗа"), LxTr("Доп. инфо.")});
    m_packages->setRootIsDecorated(false);
    m_packages->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_packages->header()->setSectionResizeMode(QHeaderView::Interactive);
    m_packages->setColumnWidth(0, 180);
    m_packages->setColumnWidth(1, 260);
    // A double click goes through the overridden accept, so the empty-selection check and the
    // saving of the folder apply as they do for OK.
    connect(m_packages, &QTreeWidget::itemDoubleClicked, this, &TfmBrowser::accept);
    connect(m_folders, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        // The text is a subfolder name or ".."; SetFolder's absolutePath removes the "..", e.g.
        // /data/pkg joined with ".." becomes /data.
        SetFolder(QDir(m_folder).absoluteFilePath(item->text()));
    });

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(LxTr("ОК"));
    buttons->button(QDialogButtonBox::Cancel)->setText(LxTr("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TfmBrowser::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(LxTr("Место:"), this));
    left->addWidget(m_places);
    left->addWidget(new QLabel(LxTr("Папки:"), this));
    left->addWidget(m_path);
    left->addWidget(m_folders);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(LxTr("Пакеты:"), this));
    right->addWidget(m_packages);
    auto *top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addLayout(right, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    resize(1040, 480);

    // A saved folder that is empty or no longer exists falls back to the first existing place, or
    // to home when no place survived.
    QString folder = TMinStatSettings::Read(QLatin1String(kSection), QStringLiteral("Dir"));
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = m_places->count() > 0 ? m_places->itemData(0).toString() : QDir::homePath();
    SetFolder(folder);
}

void TfmBrowser::SetFolder(const QString &folder)
{
    // Normalised to an absolute path so that the place match and the ".." entries below work on
    // the same form.
    m_folder = QDir(folder).absolutePath();
    m_path->setText(QDir::toNativeSeparators(m_folder));
    // When the folder equals a place's path the combo follows it; otherwise the combo keeps its
    // previous selection.
    const int place = m_places->findData(m_folder);
    if (place >= 0)
        m_places->setCurrentIndex(place);
    m_folders->clear();
    QDir dir(m_folder);
    // ".." is offered everywhere except at a root and comes before the subfolders, which are
    // sorted by name ignoring case.
    if (!dir.isRoot())
        m_folders->addItem(QStringLiteral(".."));
    m_folders->addItems(
            dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase));
    list();
}

void TfmBrowser::list()
{
    // The tree and the error list are both emptied, so Errors() always describes only the latest
    // listing.
    m_packages->clear();
    m_errors.clear();
    const QDir dir(m_folder);
    const QStringList files = dir.entryList({QStringLiteral("*.pkg"), QStringLiteral("*.PKG")},
                                            QDir::Files,
                                            QDir::Name | QDir::IgnoreCase);
    for (const QString &name : files) {
        const QString path = dir.absoluteFilePath(name);
        try {
            const TPackageInfo info = TMinStatPackage::ReadInfo(path);
            // Packages of another kind are skipped silently and are not reported as errors.
            if (m_kind && info.kind != *m_kind)
                continue;
            auto *item = new QTreeWidgetItem(m_packages, {name, info.orgName, info.Description()});
            // The absolute path sits in column 0's user role; SelectedFiles reads it back.
            item->setData(0, Qt::UserRole, path);
        } catch (const LxError &error) {
            QString message = error.message();
            // Drops a leading "path: " because the line already begins with the file name, e.g.
            // "/d/a.pkg: bad header" becomes "a.pkg - bad header".
            if (message.startsWith(path + QStringLiteral(": ")))
                message = message.mid(path.size() + 2);
            m_errors << name + QStringLiteral(" - ") + message;
        }
    }
    // All failures of one listing share a single message box; with showing turned off they are
    // still kept in m_errors.
    if (!m_errors.isEmpty() && m_showErrors)
        QMessageBox::warning(this, LxTr("Ошибки в файле(ах)"), m_errors.join(u'\n'));
}

QStringList TfmBrowser::SelectedFiles() const
{
    QStringList files;
    for (const QTreeWidgetItem *item : m_packages->selectedItems())
        files << item->data(0, Qt::UserRole).toString();
    return files;
}

void TfmBrowser::accept()
{
    // With no package selected, OK or a double click leaves the dialog open.
    if (SelectedFiles().isEmpty())
        return;
    // The folder is remembered only on acceptance; cancelling leaves the saved setting unchanged.
    TMinStatSettings::Write(QLatin1String(kSection), QStringLiteral("Dir"), m_folder);
    QDialog::accept();
}
