/*
 * Edits a TRegisterFilter's condition tree in a QTreeWidget with four columns: field or group,
 * operator, and two values. Each item keeps the raw data in custom roles (FieldRole, OpRole,
 * ValueRole, GroupRole, plus GroupRole + 100 for the or flag) and shows captions as its text.
 * Reload and newItem/fillItem copy the filter into the tree. In the other direction, every edit,
 * move or deletion ends in writeBack, which rebuilds the root's children from the whole tree
 * through nodeOf and calls Changed. m_loading silences itemChanged while the code fills items
 * itself. The toolbar also opens and saves .flt text and keeps filters in a combo box for the
 * session.
 */
#include "fmfilter.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <velmdm/tdm.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmlib/fieldutils.h>
#include <velmlib/lxfield.h>
#include <velmlib/lxfields.h>
#include <velmlib/velmutils.h>

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Dates are both shown and stored in ValueRole in this form, so a date value round-trips as
// day.month.year text.
const char kDateFormat[] = "dd.MM.yyyy";
const char kAnd[] = LxTrNoop("И");
const char kOr[] = LxTrNoop("ИЛИ");

// An empty name gives nullptr without asking the repository.
const TLxField *fieldOf(const QString &name)
{
    return name.isEmpty() ? nullptr : FieldsRep().FN(name);
}

QString caption(const QString &field)
{
    const TLxField *definition = fieldOf(field);
    return definition ? LxTr(definition->GetGridCaption()) : field;
}

TRegisterFilter::FieldKind kindOf(const QString &field)
{
    const TLxField *definition = fieldOf(field);
    return definition ? TRegisterFilter::KindOf(*definition) : TRegisterFilter::FieldKind::None;
}

// The text a list value is shown as.
QString shownValue(const QString &field, const QString &value)
{
    if (kindOf(field) != TRegisterFilter::FieldKind::List)
        return value;
    QStringList items, values;
    fieldOf(field)->FillComboItems(items, values);
    const int index = values.indexOf(value);
    return index >= 0 ? items.value(index) : value;
}

} // namespace

// Editors of the condition rows: a field or И/ИЛИ list, the operators of the field's kind, and
// a value editor by kind (text, date, pick list, lookup list).
class TFilterDelegate : public QStyledItemDelegate
{
public:
    explicit TFilterDelegate(TfmFilter *panel)
        : QStyledItemDelegate(panel)
        , m_panel(panel)
    {}

    // In the field column, a group row gets the И/ИЛИ list with data false/true, and a condition
    // row gets the panel's fields. A group row has no editor in its other columns. The operator
    // column lists the kind's operators keyed by OpId. A value column beyond the operator's value
    // count gets no editor: for an operator with one value, colValue2 gives 1 - 0 = 1 ≥ 1, so it
    // returns nullptr.
    QWidget *createEditor(QWidget *parent,
                          const QStyleOptionViewItem &,
                          const QModelIndex &index) const override
    {
        const QModelIndex first = index.siblingAtColumn(TfmFilter::colField);
        const bool group = first.data(TfmFilter::GroupRole).toBool();
        const QString field = first.data(TfmFilter::FieldRole).toString();
        if (index.column() == TfmFilter::colField) {
            auto *combo = comboBox(parent);
            if (group) {
                combo->addItem(LxTr(kAnd), false);
                combo->addItem(LxTr(kOr), true);
            } else {
                for (const QString &name : m_panel->Fields())
                    combo->addItem(caption(name), name);
            }
            return combo;
        }
        if (group)
            return nullptr;
        if (index.column() == TfmFilter::colOp) {
            auto *combo = comboBox(parent);
            for (TRegisterFilter::Op op : TRegisterFilter::OperatorsFor(kindOf(field)))
                combo->addItem(TRegisterFilter::OpCaption(op), TRegisterFilter::OpId(op));
            return combo;
        }
        // op starts as Equals, and OpFromId sets it from the id held in the row's operator column.
        TRegisterFilter::Op op = TRegisterFilter::Op::Equals;
        TRegisterFilter::OpFromId(
                index.siblingAtColumn(TfmFilter::colOp).data(TfmFilter::OpRole).toString(), op);
        if (index.column() - TfmFilter::colValue1 >= TRegisterFilter::ValueCount(op))
            return nullptr;
        switch (kindOf(field)) {
        case TRegisterFilter::FieldKind::Date: {
            auto *edit = new QDateEdit(parent);
            edit->setDisplayFormat(QLatin1String(kDateFormat));
            edit->setCalendarPopup(true);
            return edit;
        }
        case TRegisterFilter::FieldKind::List: {
            auto *combo = comboBox(parent);
            QStringList items, values;
            fieldOf(field)->FillComboItems(items, values);
            for (int item = 0; item < items.size(); ++item)
                combo->addItem(items.at(item), values.value(item));
            return combo;
        }
        // With Contains, a lookup field is matched against typed text, so it falls through to a
        // line edit; every other operator picks from the cached lookup values.
        case TRegisterFilter::FieldKind::Lookup:
            if (op != TRegisterFilter::Op::Contains) {
                auto *combo = comboBox(parent);
                for (const QString &value : m_panel->LookupValues(field))
                    combo->addItem(value, value);
                return combo;
            }
            [[fallthrough]];
        default:
            return new QLineEdit(parent);
        }
    }

    // The role read depends on the column: GroupRole + 100 for a group's И/ИЛИ, FieldRole for a
    // condition's field, OpRole for the operator and ValueRole for values. A combo whose data is
    // not found shows its first entry, and an empty or invalid date shows today.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        const QVariant value = index.data(
                index.column() == TfmFilter::colField
                        ? (index.data(TfmFilter::GroupRole).toBool() ? TfmFilter::GroupRole + 100
                                                                     : int(TfmFilter::FieldRole))
                : index.column() == TfmFilter::colOp ? int(TfmFilter::OpRole)
                                                     : int(TfmFilter::ValueRole));
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            const int found = combo->findData(value);
            combo->setCurrentIndex(std::max(found, 0));
        } else if (auto *date = qobject_cast<QDateEdit *>(editor)) {
            const QDate given = QDate::fromString(value.toString(), QLatin1String(kDateFormat));
            date->setDate(given.isValid() ? given : QDate::currentDate());
        } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            line->setText(value.toString());
        }
    }

    // A combo gives its data as the value and its text as the shown caption; date and line edits
    // use the same text for both. For the И/ИЛИ list, the bool data turns into "true" or "false",
    // hence the comparison with u"true".
    void setModelData(QWidget *editor,
                      QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        QString value;
        QString shown;
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            value = combo->currentData().toString();
            shown = combo->currentText();
        } else if (auto *date = qobject_cast<QDateEdit *>(editor)) {
            value = shown = date->date().toString(QLatin1String(kDateFormat));
        } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            value = shown = line->text();
        }
        if (index.column() == TfmFilter::colField && index.data(TfmFilter::GroupRole).toBool()) {
            model->setData(index, value == u"true", TfmFilter::GroupRole + 100);
            model->setData(index, shown, Qt::DisplayRole);
            return;
        }
        const int role = index.column() == TfmFilter::colField ? int(TfmFilter::FieldRole)
                         : index.column() == TfmFilter::colOp  ? int(TfmFilter::OpRole)
                                                               : int(TfmFilter::ValueRole);
        // An unchanged value writes nothing, so reopening and closing an editor fires no
        // itemChanged and no writeBack.
        if (index.data(role).toString() == value)
            return;
        // The value goes in first, so the itemChanged this fires already sees the new field or
        // operator; the displayed text follows.
        model->setData(index, value, role);
        model->setData(index, shown, Qt::DisplayRole);
    }

private:
    // The zero-delay timer waits until the view has placed and shown the editor, and the
    // visibility check skips an editor that has already closed. The const_cast is needed because
    // the signals are non-const while createEditor is const.
    QComboBox *comboBox(QWidget *parent) const
    {
        auto *combo = new QComboBox(parent);
        // The list opens at once: the click that started editing meant to choose.
        QTimer::singleShot(0, combo, [combo] {
            if (combo->isVisible())
                combo->showPopup();
        });
        // A choice is taken as it is made; the list is not an editor one types into.
        connect(combo, &QComboBox::activated, combo, [this, combo] {
            auto *self = const_cast<TFilterDelegate *>(this);
            emit self->commitData(combo);
            emit self->closeEditor(combo);
        });
        return combo;
    }

    TfmFilter *m_panel;
};

// m_filter is a reference, so the filter must outlive the panel.
TfmFilter::TfmFilter(TRegisterFilter &filter, QWidget *parent)
    : QWidget(parent)
    , m_filter(filter)
{
    setObjectName(QStringLiteral("fmFilter"));
    setProperty("HelpContext", 2010);
    setWindowTitle(LxTr("Фильтр"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tvConditions"));
    m_tree->setColumnCount(4);
    m_tree->setHeaderLabels({LxTr("Поле"), LxTr("Условие"), LxTr("Значение"), LxTr("Значение 2")});
    m_tree->setItemDelegate(new TFilterDelegate(this));
    m_tree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                            | QAbstractItemView::EditKeyPressed);
    m_tree->setRootIsDecorated(true);
    m_tree->header()->setStretchLastSection(true);
    buildToolBar();
    layout->addWidget(m_toolBar);
    layout->addWidget(m_tree, 1);
    // Any change outside loading is written back. When a condition's field changes to one whose
    // kind does not offer the row's operator, the row takes the kind's first operator and drops
    // its values. That refill runs under m_loading, so its own setData calls do not re-enter this
    // handler.
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        if (m_loading)
            return;
        if (column == colField && !item->data(colField, GroupRole).toBool()) {
            // A new field takes its kind's first operator and loses the values of the old one.
            const QString field = item->data(colField, FieldRole).toString();
            const QList<TRegisterFilter::Op> ops = TRegisterFilter::OperatorsFor(kindOf(field));
            TRegisterFilter::Op op = TRegisterFilter::Op::Equals;
            TRegisterFilter::OpFromId(item->data(colOp, OpRole).toString(), op);
            if (!ops.isEmpty() && !ops.contains(op)) {
                TRegisterFilter::Node node = nodeOf(item);
                node.op = ops.first();
                node.values.clear();
                m_loading = true;
                fillItem(item, node);
                m_loading = false;
            }
        }
        writeBack();
    });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { updateActions(); });
    Reload();
}

void TfmFilter::buildToolBar()
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("tbFilter"));
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each action is stored by name in m_actions, and a std::exception thrown by its handler is
    // shown through showError instead of escaping the event loop.
    const auto add = [this](const char *name, const char *text, const char *tip, auto handler) {
        QAction *act = m_toolBar->addAction(LxTr(text));
        act->setObjectName(QLatin1String(name));
        act->setToolTip(LxTr(tip));
        connect(act, &QAction::triggered, this, [this, handler] {
            try {
                handler();
            } catch (const std::exception &error) {
                showError(ErrorMessage(error));
            }
        });
        m_actions.insert(QLatin1String(name), act);
    };
    // With no filterable fields, nothing is added; otherwise the first field gets its kind's first
    // operator and becomes current.
    add("actFilterAdd", "+", LxTrNoop("Добавить условие"), [this] {
        const QString field = m_fields.value(0);
        if (field.isEmpty())
            return;
        m_tree->setCurrentItem(
                AddCondition(field, TRegisterFilter::OperatorsFor(kindOf(field)).value(0)));
    });
    add("actFilterDelete", "−", LxTrNoop("Удалить условие"), [this] { deleteCurrent(); });
    add("actFilterIndent", "→", LxTrNoop("Сдвинуть вправо (в группу)"), [this] {
        indentCurrent();
    });
    add("actFilterOutdent", "←", LxTrNoop("Сдвинуть влево (из группы)"), [this] {
        outdentCurrent();
    });
    m_toolBar->addSeparator();
    add("actFilterOpen", LxTrNoop("Открыть"), LxTrNoop("Открыть фильтр из файла"), [this] {
        openFile();
    });
    add("actFilterSave", LxTrNoop("Сохранить"), LxTrNoop("Сохранить фильтр в файл"), [this] {
        saveFile();
    });
    m_toolBar->addSeparator();
    add("actFilterRemember",
        LxTrNoop("В память"),
        LxTrNoop("Запомнить фильтр на время работы"),
        [this] { remember(); });
    // Each remembered entry shows the time it was stored as its text and holds the filter text as
    // its data; choosing one loads that text.
    m_memory = new QComboBox(m_toolBar);
    m_memory->setObjectName(QStringLiteral("cbMemory"));
    m_memory->setToolTip(LxTr("Фильтры, запомненные на время работы"));
    m_memory->setMinimumContentsLength(8);
    m_memory->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_toolBar->addWidget(m_memory);
    connect(m_memory, &QComboBox::activated, this, [this](int index) {
        LoadText(m_memory->itemData(index).toString(), m_memory->itemText(index));
    });
    updateActions();
}

QAction *TfmFilter::Action(const QString &name) const
{
    return m_actions.value(name);
}

// Only filterable fields are kept, upper-cased and in the given order, and the first of them is
// the one the add action uses.
void TfmFilter::SetFields(const QStringList &registerFields)
{
    m_fields.clear();
    for (const QString &field : registerFields)
        if (TRegisterFilter::Filterable(field))
            m_fields << field.toUpper();
    updateActions();
}

void TfmFilter::updateActions()
{
    QTreeWidgetItem *current = m_tree ? m_tree->currentItem() : nullptr;
    if (QAction *act = Action(QStringLiteral("actFilterAdd")))
        act->setEnabled(!m_fields.isEmpty());
    for (const char *name : {"actFilterDelete", "actFilterIndent"})
        if (QAction *act = Action(QLatin1String(name)))
            act->setEnabled(current);
    if (QAction *act = Action(QStringLiteral("actFilterOutdent")))
        act->setEnabled(current && current->parent());
}

// All flags are set on every call. A group row blanks its other columns. For a condition, a slot
// beyond the operator's value count is written empty, so a second value left over from an earlier
// operator disappears from both data and text.
void TfmFilter::fillItem(QTreeWidgetItem *item, const TRegisterFilter::Node &node)
{
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                   | Qt::ItemIsUserCheckable);
    item->setCheckState(colField, node.enabled ? Qt::Checked : Qt::Unchecked);
    item->setData(colField, GroupRole, node.group);
    if (node.group) {
        item->setData(colField, GroupRole + 100, node.orGroup);
        item->setText(colField, LxTr(node.orGroup ? kOr : kAnd));
        for (int column = colOp; column <= colValue2; ++column)
            item->setText(column, QString());
        return;
    }
    item->setData(colField, FieldRole, node.field);
    item->setText(colField, caption(node.field));
    item->setData(colOp, OpRole, TRegisterFilter::OpId(node.op));
    item->setText(colOp, TRegisterFilter::OpCaption(node.op));
    for (int index = 0; index < 2; ++index) {
        const bool used = index < TRegisterFilter::ValueCount(node.op);
        const QString value = used ? node.values.value(index) : QString();
        item->setData(colValue1 + index, ValueRole, value);
        item->setText(colValue1 + index, shownValue(node.field, value));
    }
}

QTreeWidgetItem *TfmFilter::newItem(const TRegisterFilter::Node &node)
{
    auto *item = new QTreeWidgetItem;
    fillItem(item, node);
    for (const TRegisterFilter::Node &child : node.children)
        item->addChild(newItem(child));
    return item;
}

// The whole tree is rebuilt under m_loading, then expanded and fitted to its contents.
void TfmFilter::Reload()
{
    m_loading = true;
    m_tree->clear();
    for (const TRegisterFilter::Node &node : m_filter.Root().children)
        m_tree->addTopLevelItem(newItem(node));
    m_tree->expandAll();
    for (int column = 0; column < m_tree->columnCount(); ++column)
        m_tree->resizeColumnToContents(column);
    m_loading = false;
    updateActions();
}

// A row counts as enabled unless its check is Unchecked, so a partial check still enables it. Only
// the operator's first ValueCount value columns are read; anything else in the row is ignored.
TRegisterFilter::Node TfmFilter::nodeOf(const QTreeWidgetItem *item) const
{
    TRegisterFilter::Node node;
    node.enabled = item->checkState(colField) != Qt::Unchecked;
    node.group = item->data(colField, GroupRole).toBool();
    if (node.group) {
        node.orGroup = item->data(colField, GroupRole + 100).toBool();
        for (int child = 0; child < item->childCount(); ++child)
            node.children.push_back(nodeOf(item->child(child)));
        return node;
    }
    node.field = item->data(colField, FieldRole).toString();
    TRegisterFilter::OpFromId(item->data(colOp, OpRole).toString(), node.op);
    for (int index = 0; index < TRegisterFilter::ValueCount(node.op); ++index)
        node.values << item->data(colValue1 + index, ValueRole).toString();
    return node;
}

// The root's children are replaced wholesale from the tree on each change, so the tree is the
// source of truth after any edit; the Changed hook is optional.
void TfmFilter::writeBack()
{
    std::vector<TRegisterFilter::Node> nodes;
    for (int index = 0; index < m_tree->topLevelItemCount(); ++index)
        nodes.push_back(nodeOf(m_tree->topLevelItem(index)));
    m_filter.Root().children = std::move(nodes);
    updateActions();
    if (Changed)
        Changed();
}

// The row is added at the top level with the values as given. The width loop only ever widens: a
// column of 80 whose contents need 120 becomes 120, while contents of 50 leave it at 80.
QTreeWidgetItem *
TfmFilter::AddCondition(const QString &field, TRegisterFilter::Op op, const QStringList &values)
{
    TRegisterFilter::Node node;
    node.field = field.toUpper();
    node.op = op;
    node.values = values;
    m_loading = true;
    QTreeWidgetItem *item = newItem(node);
    m_tree->addTopLevelItem(item);
    // A column narrower than the new row's text would show its check box alone.
    for (int column = 0; column < m_tree->columnCount(); ++column) {
        const int width = m_tree->columnWidth(column);
        m_tree->resizeColumnToContents(column);
        m_tree->setColumnWidth(column, std::max(width, m_tree->columnWidth(column)));
    }
    m_loading = false;
    writeBack();
    return item;
}

// Deleting a group item also deletes its whole subtree from the tree and, after writeBack, from
// the filter.
void TfmFilter::deleteCurrent()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item)
        return;
    delete item;
    writeBack();
}

// The item is moved, with its subtree, into the sibling group just above it; otherwise a new group
// is created in the item's own place. For example, in rows A, B (a group), C, indenting C appends
// it to the end of B; in rows A, C, indenting C puts a new group at index 1 that holds C. The
// first row (place 0) always gets a new group. before is found before the take, which leaves it in
// place.
void TfmFilter::indentCurrent()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item)
        return;
    QTreeWidgetItem *parent = item->parent();
    const int place = parent ? parent->indexOfChild(item) : m_tree->indexOfTopLevelItem(item);
    QTreeWidgetItem *before
            = place > 0 ? (parent ? parent->child(place - 1) : m_tree->topLevelItem(place - 1))
                        : nullptr;
    m_loading = true;
    QTreeWidgetItem *taken = parent ? parent->takeChild(place) : m_tree->takeTopLevelItem(place);
    QTreeWidgetItem *group = nullptr;
    if (before && before->data(colField, GroupRole).toBool()) {
        // Into the group just above.
        group = before;
    } else {
        // A new И group in the row's place.
        TRegisterFilter::Node node;
        node.group = true;
        group = newItem(node);
        if (parent)
            parent->insertChild(place, group);
        else
            m_tree->insertTopLevelItem(place, group);
    }
    group->addChild(taken);
    group->setExpanded(true);
    m_loading = false;
    m_tree->setCurrentItem(taken);
    writeBack();
}

// The item is moved, with its subtree, to just after its parent, in the grandparent or at the top
// level. The parent's index is read after the take, while it has not moved.
void TfmFilter::outdentCurrent()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    QTreeWidgetItem *parent = item ? item->parent() : nullptr;
    if (!parent)
        return;
    m_loading = true;
    QTreeWidgetItem *taken = parent->takeChild(parent->indexOfChild(item));
    QTreeWidgetItem *grand = parent->parent();
    if (grand)
        grand->insertChild(grand->indexOfChild(parent) + 1, taken);
    else
        m_tree->insertTopLevelItem(m_tree->indexOfTopLevelItem(parent) + 1, taken);
    // A group left empty goes.
    if (parent->childCount() == 0)
        delete parent;
    m_loading = false;
    m_tree->setCurrentItem(taken);
    writeBack();
}

// Whitespace-only text returns false and changes nothing. On an LxError, the message is shown,
// false is returned and the tree is not reloaded. On success, Changed is called here because
// Reload itself never calls writeBack.
bool TfmFilter::LoadText(const QString &text, const QString &source)
{
    if (text.trimmed().isEmpty())
        return false;
    try {
        // The stored filter says whether it applies, so setting a favourite shows its students.
        m_filter.FromText(text, source);
    } catch (const LxError &error) {
        showError(error.message());
        return false;
    }
    Reload();
    if (Changed)
        Changed();
    return true;
}

// A cancelled dialog returns an empty name and does nothing. A file that cannot be opened throws
// to the caller. The file is read as UTF-8.
void TfmFilter::openFile()
{
    const QString fileName = QFileDialog::getOpenFileName(
            this, LxTr("Открыть фильтр"), QString(), LxTr("Фильтры (*.flt)"));
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw LxError(LxTr("Не удалось открыть файл \"%1\".").arg(fileName));
    LoadText(QString::fromUtf8(file.readAll()), fileName);
}

// The extension is appended only if missing, ignoring case: "a.FLT" is kept, while "a" becomes
// "a.flt". A failure to open or write throws.
void TfmFilter::saveFile()
{
    QString fileName = QFileDialog::getSaveFileName(
            this, LxTr("Сохранить фильтр"), QString(), LxTr("Фильтры (*.flt)"));
    if (fileName.isEmpty())
        return;
    if (!fileName.endsWith(QLatin1String(".flt"), Qt::CaseInsensitive))
        fileName += QLatin1String(".flt");
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(m_filter.ToText().toUtf8()) < 0)
        throw LxError(LxTr("Не удалось записать файл \"%1\".").arg(fileName));
}

// An empty filter is not remembered. Newer entries go on top and become the current one.
void TfmFilter::remember()
{
    if (m_filter.ConditionCount() == 0)
        return;
    m_memory->insertItem(0,
                         QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")),
                         m_filter.ToText());
    m_memory->setCurrentIndex(0);
}

// Results are cached per upper-cased field for the panel's lifetime, including an empty list after
// a failed query, which is then not retried. The query runs only when the field has lookup SQL and
// DM and its transaction exist; its errors are logged, not shown.
QStringList TfmFilter::LookupValues(const QString &field)
{
    const auto found = m_lookups.constFind(field.toUpper());
    if (found != m_lookups.constEnd())
        return found.value();
    QStringList values;
    const TLxField *definition = fieldOf(field);
    Log(QStringLiteral("PSCFltBld1ModifyPickList ") + field, elInfo);
    if (definition && !definition->GetLookupSQL().isEmpty() && DM && DM->Tran()) {
        try {
            DM->Tran()->ensureStarted();
            fb::Query query(*DM->Tran(), definition->GetLookupSQL());
            query.execute();
            // The display text, the statement's second column, is what the condition compares.
            while (query.next())
                values << query.value(1).toString();
        } catch (const std::exception &error) {
            Log(ErrorMessage(error), elAppException);
        }
    }
    m_lookups.insert(field.toUpper(), values);
    return values;
}

// Every error is logged as a warning first, then shown through the ShowError hook when set, or
// else through MsgErrorAnywhere.
void TfmFilter::showError(const QString &message)
{
    Log(message, elWarning);
    if (ShowError)
        ShowError(message);
    else
        MsgErrorAnywhere(message);
}
