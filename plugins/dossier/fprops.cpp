/*
 * Builds and drives the card's property tree. The constructor wires a TPropsTree view, a
 * TPropsModel and a TPropertyEditLink delegate together. Build turns the layout's elements into
 * TPropsNode rows, and each field row owns a TBaseField editor created on the tree's viewport.
 * Build runs once and ends with Reload, which loads every editor's value. After that, the card's
 * ValueChanged refreshes values at once, while bursts of Changed are merged into one deferred
 * refresh. Edits are begun, ended and dropped through the tree, and the settings keep the caption
 * column's width and each top-level section's expanded state.
 */
#include "fprops.h"

#include "basefield.h"
#include "dossier.h"
#include "dossierlayout.h"
#include "propertyeditlink.h"
#include "propsmodel.h"
#include "propstree.h"

#include <lxlib/xmlinifile.h>
#include <velmlib/fieldutils.h>
#include <velmlib/lxfields.h>

#include <QHeaderView>
#include <QTimer>
#include <QVBoxLayout>

TFProps::TFProps(TDossier &card, QWidget *parent)
    : QWidget(parent)
    , m_card(card)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_vst = new TPropsTree(this);
    m_vst->setObjectName(QStringLiteral("VST"));
    m_model = new TPropsModel(this);
    m_link = new TPropertyEditLink(*m_model, this);
    m_vst->setModel(m_model);
    m_vst->setItemDelegate(m_link);
    m_vst->setColumnWidth(0, DefaultCaptionWidth());
    layout->addWidget(m_vst);
    setFocusProxy(m_vst);

    // A value typed into one row can change what others show (two rows of one column, a
    // lookup whose list depends on it); the mode, the record or the rights change every row.
    connect(&m_card, &TDossier::ValueChanged, this, [this](const QString &) { refreshValues(); });
    // Several Changed signals in one event-loop turn schedule a single refresh: the flag stays set
    // until the zero-delay timer fires, so three changes in a row cost one refreshValues instead
    // of three.
    connect(&m_card, &TDossier::Changed, this, [this] {
        if (m_refreshPending)
            return;
        m_refreshPending = true;
        QTimer::singleShot(0, this, [this] {
            m_refreshPending = false;
            refreshValues();
        });
    });
}

TFProps::~TFProps()
{
    // The rows own the editors and the editors their controls, children of the tree: they go
    // before the tree does.
    m_vst->DropEdit();
    m_model->Clear();
}

QTreeView *TFProps::VST() const
{
    return m_vst;
}

int TFProps::DefaultCaptionWidth() const
{
    return TPropertyEditLink::ScaledWidth(150, m_vst->fontMetrics());
}

// Builds one row recursively. A section keeps only the children that produced rows and is returned
// even when it ends up empty. A field returns nullptr when the repository lacks its name, and the
// caller then drops it.
std::unique_ptr<TPropsNode> TFProps::makeNode(const TLayoutElement &element,
                                              const TLxFields &fields)
{
    auto node = std::make_unique<TPropsNode>();
    node->section = element.IsSection();
    node->label = element.label;
    node->id = element.id;
    node->name = element.name;
    node->required = element.required;
    node->height = element.height;
    if (node->section) {
        for (const auto &child : element.children)
            if (auto made = makeNode(*child, fields))
                node->children.push_back(std::move(made));
        return node;
    }
    // The layout has already named a field the repository lacks; it gets no row.
    const TLxField *field = fields.FN(element.name);
    if (!field)
        return nullptr;
    // The history flag comes from the global repository's definition when that repository is
    // loaded and knows the name; otherwise it comes from the card's own definition.
    const TLxField *global = FieldsRepLoaded() ? FieldsRep().FN(element.name) : nullptr;
    node->history = (global ? global : field)->GetIsHistory();
    if (node->label.isEmpty())
        node->label = field->GetCardCaption();
    // Parenting to the viewport puts the editor's controls inside the tree's cells; the node holds
    // the editor from here on.
    TBaseField *editor = TBaseField::CreateField(m_card, *field, m_vst->viewport());
    node->editor.reset(editor);
    // A definition marked read-only (a value kept by orders) is read-only on every card.
    editor->SetReadOnly(element.readOnly
                        || field->GetAttribute(QStringLiteral("ReadOnly")) == QStringLiteral("1"));
    editor->SetHistoryReadOnly(element.historyReadOnly);
    // The editor's finishing keys are routed to the tree, which writes, cancels or moves the
    // in-place edit.
    connect(editor, &TBaseField::HistoryRequested, this, &TFProps::HistoryRequested);
    connect(editor, &TBaseField::EditAccepted, m_vst, &TPropsTree::AcceptEdit);
    connect(editor, &TBaseField::EditCancelled, m_vst, &TPropsTree::CancelEdit);
    connect(editor, &TBaseField::EditTabbed, m_vst, &TPropsTree::TabFromEdit);
    return node;
}

// Walks the model depth-first and makes every section row, at any level, span both columns so its
// label is drawn across the tree.
void TFProps::spanSections(const QModelIndex &parent)
{
    for (int row = 0; row < m_model->rowCount(parent); ++row) {
        const QModelIndex index = m_model->index(row, 0, parent);
        if (m_model->Node(index)->section) {
            m_vst->setFirstColumnSpanned(row, parent, true);
            spanSections(index);
        }
    }
}

// A second call is ignored, so rows and editors exist once per tree; top-level elements that yield
// no node are skipped.
void TFProps::Build(const TDossierLayout &layout, const TLxFields &fields)
{
    if (m_built)
        return;
    std::vector<std::unique_ptr<TPropsNode>> top;
    for (const auto &element : layout.Sections())
        if (auto node = makeNode(*element, fields))
            top.push_back(std::move(node));
    m_model->SetNodes(std::move(top));
    // Spanning and expanding need the model's indexes, so they follow SetNodes, and Reload comes
    // last so that row heights are laid out with loaded controls.
    spanSections({});
    m_vst->expandAll();
    m_built = true;
    Reload();
}

// Every editor except the active one re-reads its value, so a refresh caused by the typed value
// does not overwrite the text still in the open control.
void TFProps::refreshValues()
{
    TBaseField *active = m_vst->EditingField();
    for (TPropsNode *node : m_model->Fields())
        if (node->editor && node->editor.get() != active)
            node->editor->LoadValue();
    m_vst->viewport()->update();
}

void TFProps::Reload()
{
    m_vst->DropEdit();
    for (TPropsNode *node : m_model->Fields())
        if (node->editor)
            node->editor->LoadValue();
    // Row heights follow the controls, which know their size only now.
    m_vst->doItemsLayout();
    m_vst->viewport()->update();
}

bool TFProps::EndEdit()
{
    return m_vst->EndEdit();
}

void TFProps::CancelEdit()
{
    m_vst->CancelEdit();
}

bool TFProps::Editing() const
{
    return m_vst->Editing();
}

void TFProps::ExpandAll()
{
    m_vst->expandAll();
}

void TFProps::CollapseAll()
{
    // Collapsing would hide the edited row: the edit is written when it can be ended, otherwise it
    // is dropped unwritten.
    if (!m_vst->EndEdit())
        m_vst->DropEdit();
    m_vst->collapseAll();
}

void TFProps::FocusFirstField(bool startEdit)
{
    // Starts from the tree's first focusable index; when there is none (no rows), nothing is
    // focused.
    QModelIndex first = m_vst->FocusableIndex({}, true);
    if (!first.isValid())
        return;
    // An edit starts in the first row that can take a value (not the photo, not a read-only
    // row), so a new student is typed from his name on.
    if (startEdit)
        for (QModelIndex at = first; at.isValid(); at = m_vst->FocusableIndex(at, true)) {
            const TPropsNode *node = m_model->Node(at);
            if (node && node->editor && node->editor->Editable()) {
                first = at;
                break;
            }
        }
    m_vst->setFocus(Qt::OtherFocusReason);
    m_vst->setCurrentIndex(first);
    m_vst->scrollTo(first);
    if (startEdit)
        m_vst->BeginEdit(first, false);
}

// A linear, case-insensitive search over the field rows; if two rows share a name, the first one
// in model order wins.
TBaseField *TFProps::Editor(const QString &name) const
{
    for (TPropsNode *node : m_model->Fields())
        if (node->name.compare(name, Qt::CaseInsensitive) == 0)
            return node->editor.get();
    return nullptr;
}

QModelIndex TFProps::ValueIndex(const QString &name) const
{
    for (TPropsNode *node : m_model->Fields())
        if (node->name.compare(name, Qt::CaseInsensitive) == 0)
            return m_model->IndexOf(node, TPropsModel::ValueColumn);
    return {};
}

// Rows with an empty ID are skipped because they would have no key; the width is written from
// column 0 as it is now.
void TFProps::SaveSettings(TXMLIniFile &settings, const QString &section) const
{
    settings.WriteInteger(section, QStringLiteral("VSTColWidth"), m_vst->columnWidth(0));
    const QString sections = section + QStringLiteral("\\Sections");
    for (const auto &node : m_model->Top())
        if (!node->id.isEmpty())
            settings.WriteBool(
                    sections, node->id, m_vst->isExpanded(m_model->IndexOf(node.get(), 0)));
}

// A stored width of zero or less keeps the current width, and a section with no stored state opens
// expanded; the method ends by focusing the first field without starting an edit.
void TFProps::LoadSettings(TXMLIniFile &settings, const QString &section)
{
    const int width
            = settings.ReadInteger(section, QStringLiteral("VSTColWidth"), m_vst->columnWidth(0));
    if (width > 0)
        m_vst->setColumnWidth(0, width);
    const QString sections = section + QStringLiteral("\\Sections");
    for (const auto &node : m_model->Top())
        if (!node->id.isEmpty())
            m_vst->setExpanded(m_model->IndexOf(node.get(), 0),
                               settings.ReadBool(sections, node->id, true));
    FocusFirstField(false);
}
