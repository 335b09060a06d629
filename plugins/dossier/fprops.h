#pragma once

#include <QWidget>

class QTreeView;
class TBaseField;
class TDossier;
class TDossierLayout;
class TLxFields;
class TPropertyEditLink;
class TPropsModel;
class TPropsTree;
class TXMLIniFile;
struct TLayoutElement;
struct TPropsNode;

// The card's property tree: a frame holding one tree (VST) of two columns, "Поле" and
// "Значение", whose rows are the layout's sections and fields, each field row edited in place
// by its TBaseField.
class TFProps : public QWidget
{
    Q_OBJECT

public:
    TFProps(TDossier &card, QWidget *parent = nullptr);
    ~TFProps() override;

    QTreeView *VST() const;
    TPropsTree *Tree() const { return m_vst; }
    TPropsModel *Model() const { return m_model; }

    // Builds the rows once from the layout, the editors from the card's repository (which
    // must outlive the tree: the editors keep its definitions).
    void Build(const TDossierLayout &layout, const TLxFields &fields);
    bool Built() const { return m_built; }

    // The card's record, mode or rights changed: every editor reads its value and read-only
    // state again and the tree repaints. An active edit is dropped unwritten (the record it
    // belonged to is gone; the card ends edits before it moves).
    void Reload();

    // Ends an active in-place edit, writing its value; false when it cannot be ended.
    bool EndEdit();
    void CancelEdit();
    bool Editing() const;

    void ExpandAll();
    void CollapseAll();
    // Focuses the first field row in the value column and starts editing it when asked.
    void FocusFirstField(bool startEdit);

    // The editor of the field row of that definition name (nullptr when there is none) and
    // its row's value cell.
    TBaseField *Editor(const QString &name) const;
    QModelIndex ValueIndex(const QString &name) const;
    // The width of the caption column at start: 150 pixels of an 8-point font, at this font.
    int DefaultCaptionWidth() const;

    // "VSTColWidth" in the section, the expanded state of each top-level row in
    // section + "\Sections" under its ID.
    void SaveSettings(TXMLIniFile &settings, const QString &section) const;
    void LoadSettings(TXMLIniFile &settings, const QString &section);

signals:
    // A history field's ellipsis was pressed; the window opens the history at editor->Control().
    void HistoryRequested(TBaseField *editor);

private:
    std::unique_ptr<TPropsNode> makeNode(const TLayoutElement &element, const TLxFields &fields);
    void refreshValues();
    void spanSections(const QModelIndex &parent);

    TDossier &m_card;
    TPropsTree *m_vst = nullptr;
    TPropsModel *m_model = nullptr;
    TPropertyEditLink *m_link = nullptr;
    bool m_built = false;
    bool m_refreshPending = false;
};
