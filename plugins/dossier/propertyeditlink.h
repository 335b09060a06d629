#pragma once

#include <QStyledItemDelegate>

class TBaseField;
class TPropsModel;
struct TPropsNode;

// The tree's in-place edit link: beginning an edit shows the row editor's own control in the
// value cell (placed by the editor's SetBounds); ending it hides the control again, which the
// editor keeps. Values move between control and card through the editor (Apply, Cancel), not
// through the model. It also paints the rows: sections bold white on silver across both
// columns, required captions bold, captions of fields with a history blue, and a value cell
// white, then the editor's background, its display text and its own painting.
class TPropertyEditLink : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit TPropertyEditLink(TPropsModel &model, QObject *parent = nullptr);

    // The height of a row: the layout's height (given for an 8-point font of 13 pixels'
    // line height) scaled to the font, and never less than the editor's control needs.
    static int RowHeight(const TPropsNode &node, const QFontMetrics &metrics);
    // A height given for that font, at the current font.
    static int Scaled(int pixels, const QFontMetrics &metrics);
    // A width given for that font, at the current font (by the width of its Cyrillic text).
    static int ScaledWidth(int pixels, const QFontMetrics &metrics);

    QWidget *createEditor(QWidget *parent,
                          const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor,
                      QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor,
                              const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    void paint(QPainter *painter,
               const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    // The editors handle their keys themselves and the tree decides when an edit ends.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TBaseField *editorOf(const QModelIndex &index) const;

    TPropsModel &m_model;
};
