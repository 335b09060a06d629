/*
 * Lets the user tick the columns of the register's field set, each as a check item that carries
 * the field's upper-cased name in Qt::UserRole. The initial checks come from shown, and fields in
 * filtered cannot be changed by the user. Toggling sort refills the list from the current checks,
 * so a user's ticks survive the reordering. The sort state and size are read from the settings
 * when the dialog is built and written back when it is destroyed. The caller reads the result
 * through Entries or CheckedFields.
 */
#include "fmfieldsvis.h"

#include <lxlib/lxnls.h>
#include <lxlib/xmlinifile.h>
#include <velmlib/fieldutils.h>
#include <velmlib/lxfield.h>
#include <velmlib/lxfields.h>

#include <QDialogButtonBox>
#include <QDomDocument>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char kSection[] = "TfmFieldsVis";
const char kRegisterSet[] = "StudentList";

} // namespace

TfmFieldsVis::TfmFieldsVis(const QSet<QString> &shown,
                           const QSet<QString> &filtered,
                           QDomDocument *settings,
                           QWidget *parent)
    : QDialog(parent)
    , m_filtered(filtered)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("fmFieldsVis"));
    setProperty("HelpContext", 2020);
    setWindowTitle(LxTr("Видимость столбцов"));
    setWindowFlag(Qt::Tool);
    auto *layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lbFields"));
    layout->addWidget(m_list, 1);
    auto *buttons = new QHBoxLayout;
    m_sort = new QPushButton(LxTr("Сортировка"), this);
    m_sort->setObjectName(QStringLiteral("btSort"));
    m_sort->setCheckable(true);
    buttons->addWidget(m_sort);
    buttons->addStretch(1);
    auto *ok = new QPushButton(LxTr("Подтвердить изменения"), this);
    ok->setObjectName(QStringLiteral("btOk"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(LxTr("Отменить изменения"), this);
    cancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(320, 480);
    if (m_settings) {
        TXMLIniFile props(*m_settings);
        const QString section = QLatin1String(kSection);
        // Settings are read before fill, so a stored sort applies to the first fill. The toggled
        // handler is connected only afterwards, so restoring the check does not cause a second
        // fill.
        m_sort->setChecked(props.ReadBool(section, QStringLiteral("Sort"), false));
        const int width = props.ReadInteger(section, QStringLiteral("Width"), 0);
        const int height = props.ReadInteger(section, QStringLiteral("Height"), 0);
        // A stored size is used only when both sides exceed 100; when nothing is stored, the zero
        // defaults keep the 320 by 480 size.
        if (width > 100 && height > 100)
            resize(width, height);
    }
    fill(shown);
    connect(m_sort, &QPushButton::toggled, this, [this] { fill(checkedSet()); });
}

// Runs however the dialog closed, so the sort state and size are saved on cancel too.
TfmFieldsVis::~TfmFieldsVis()
{
    if (!m_settings)
        return;
    TXMLIniFile props(*m_settings);
    const QString section = QLatin1String(kSection);
    props.WriteBool(section, QStringLiteral("Sort"), m_sort->isChecked());
    props.WriteInteger(section, QStringLiteral("Width"), width());
    props.WriteInteger(section, QStringLiteral("Height"), height());
}

// Rebuilds the list. Sorting is switched off while rows are added, so they keep the field set's
// order, and the rows are sorted by caption text only when the toggle is on. Unknown fields and
// those whose Hidden attribute is "1" are skipped. Because names are matched upper-cased, shown
// and filtered must hold upper-case names.
void TfmFieldsVis::fill(const QSet<QString> &checked)
{
    m_list->clear();
    m_list->setSortingEnabled(false);
    for (const QString &name : FieldsRep().FieldSetFields(QLatin1String(kRegisterSet))) {
        const TLxField *field = FieldsRep().FN(name);
        if (!field || field->GetAttribute(QStringLiteral("Hidden")) == u"1")
            continue;
        auto *item = new QListWidgetItem(LxTr(field->GetGridCaption()), m_list);
        const QString upper = field->GetName().toUpper();
        item->setData(Qt::UserRole, upper);
        // Without ItemIsEnabled, a filtered field's check cannot be toggled; its state still comes
        // from checked.
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsSelectable
                       | (m_filtered.contains(upper) ? Qt::NoItemFlags : Qt::ItemIsEnabled));
        item->setCheckState(checked.contains(upper) ? Qt::Checked : Qt::Unchecked);
    }
    if (m_sort->isChecked())
        m_list->sortItems();
}

// Used to refill the list after a sort toggle while keeping the current ticks.
QSet<QString> TfmFieldsVis::checkedSet() const
{
    QSet<QString> checked;
    for (const auto &entry : Entries())
        if (entry.second)
            checked << entry.first;
    return checked;
}

QList<QPair<QString, bool>> TfmFieldsVis::Entries() const
{
    QList<QPair<QString, bool>> entries;
    for (int row = 0; row < m_list->count(); ++row) {
        const QListWidgetItem *item = m_list->item(row);
        entries.append({item->data(Qt::UserRole).toString(), item->checkState() == Qt::Checked});
    }
    return entries;
}

QStringList TfmFieldsVis::CheckedFields() const
{
    QStringList fields;
    for (const auto &entry : Entries())
        if (entry.second)
            fields << entry.first;
    return fields;
}
