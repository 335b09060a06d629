#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

class QKeyEvent;
class QPainter;
class QToolButton;
class QWidget;
class TDossier;
class TLxField;

// The in-place editor of one field row of the card: it owns its control (a child of the tree,
// hidden until the row is edited), reads the card's value into it and writes the typed value
// back through TDossier::SetValue. The kinds derive from it (string, memo, list, lookup, check
// box, date, image); CreateField makes the one a definition's control type asks for.
//
// An editor is read-only when its layout row says so, when the card's record cannot be
// changed, or when it is unbound: the card's data set lacks its column (or its list could not
// be read). An unbound row still shows, but nothing is written.
class TBaseField : public QObject
{
    Q_OBJECT

public:
    TBaseField(TDossier &card, const TLxField &field, QWidget *tree);
    ~TBaseField() override;

    // The editor of the definition's kind (low seven bits of its control type).
    static TBaseField *CreateField(TDossier &card, const TLxField &field, QWidget *tree);

    TDossier &Card() const { return m_card; }
    const TLxField &Field() const { return m_field; }
    // The in-place control, a child of the tree; nullptr for an editor without one. The
    // editor is no child of the tree: the tree's row owns it.
    QWidget *Control() const { return m_control.data(); }

    // The layout's read-only flag.
    bool ReadOnly() const { return m_readOnly; }
    virtual void SetReadOnly(bool readOnly);
    bool HistoryReadOnly() const { return m_historyReadOnly; }
    void SetHistoryReadOnly(bool readOnly) { m_historyReadOnly = readOnly; }

    // The card's column the editor reads and writes: the definition's column (its key column
    // for a lookup, its name for the image).
    virtual QString Column() const;
    // Whether the card's data set has the column, so that the control is bound to it.
    virtual bool Bound() const;
    // Whether a typed value may be written now (see the class comment).
    bool Editable() const;
    // Whether the row shows its control while it is edited (a read-only list draws its text
    // in the cell instead).
    virtual bool ShowsControl() const { return m_control != nullptr; }

    // The card's value into the control (the record, the mode or the rights changed); also
    // sets the control's read-only state and the history button's.
    virtual void LoadValue();
    virtual QString GetDisplayText() const;
    virtual void SetBounds(const QRect &cell);
    virtual void PaintBackground(QPainter &painter, const QRect &cell) const;
    virtual void Paint(QPainter &painter, const QRect &cell) const;
    // The control has just been shown for editing; byClick when a mouse click started it.
    virtual void AfterBeginEdit(bool byClick);
    // Writes the control's value into the card (LxError for a value the column cannot take;
    // the control keeps it for correction).
    virtual void Apply();
    // Puts the card's value back into the control.
    virtual void Cancel();
    // A key pressed in the control; true when the editor took it. Enter ends the edit and
    // Escape cancels it; both are swallowed.
    virtual bool KeyDown(QKeyEvent *event);

    // The text of the history button's tool tip while a new student has no key yet.
    static QString NoHistoryBeforeSaveText();
    // The history button (nullptr without a history).
    QToolButton *HistoryButton() const { return m_historyButton; }

signals:
    // The ellipsis button of a field with a history was pressed.
    void HistoryRequested(TBaseField *editor);
    // Enter in the control: the tree ends the edit and moves to the next row; Escape cancels.
    void EditAccepted();
    void EditCancelled();
    // Tab (or Shift+Tab) in the control: the tree ends the edit and moves the focus.
    void EditTabbed(bool backward);

protected:
    // Takes the control; for a field with a history it is put beside an ellipsis button in a
    // frame of its own, which then becomes the control.
    void setControl(QWidget *control);
    // The control's own read-only state (LoadValue passes !Editable()).
    virtual void setControlReadOnly(bool readOnly);
    // A typed text as the column's type: a number (a decimal comma allowed) or a date typed
    // dd.mm.yyyy; an empty text is null. LxError naming the field when the text does not fit.
    QVariant ToColumnValue(const QVariant &value) const;
    // Writes the value when it differs from the card's (an unchanged row starts no edit);
    // nothing when the editor is not editable.
    void writeValue(const QVariant &value);
    // Reports an error of the editor to the user (the card's ShowError, else a message box).
    void showError(const QString &message) const;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The value cell's text area: the cell less the margins of the editor's kind.
    static QRect textRect(const QRect &cell, int left);

private:
    void watch(QWidget *widget);
    void updateHistoryButton();

    TDossier &m_card;
    const TLxField &m_field;
    QPointer<QWidget> m_tree;
    QPointer<QWidget> m_control;
    QToolButton *m_historyButton = nullptr;
    bool m_readOnly = false;
    bool m_historyReadOnly = false;
};
