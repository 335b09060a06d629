#pragma once

#include "velmorders_global.h"

#include <QTextEdit>

#include <functional>

// The rich-text control of the order editor: protected characters (rtf::Protection) cannot be
// changed by typing, input methods, Delete and Backspace, cut, paste or drop, and nothing can be
// put between two of them, unless the owner allows it for a while. Text typed next to protected
// text is not protected. The clipboard gets RTF (with the protection), HTML and plain text.
class VELMORDERS_EXPORT TProtectedEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit TProtectedEdit(QWidget *parent = nullptr);

    // While it answers true, protected text may be changed; none: never.
    std::function<bool()> ProtectedChangeAllowed;

    // Whether [from, to) may be replaced (or, when equal, text inserted there).
    bool CanChange(int from, int to) const;
    // Whether the selection may be replaced or reformatted.
    bool CanChangeSelection() const;
    // Whether the paragraphs of the selection may be reformatted.
    bool CanChangeParagraphs() const;

signals:
    void ProtectedChangeRefused();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    QMimeData *createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool Allowed() const { return ProtectedChangeAllowed && ProtectedChangeAllowed(); }
    bool Refuse();
    // New text at the cursor does not take the protection of the text before it.
    void UnprotectInsertion();
};
