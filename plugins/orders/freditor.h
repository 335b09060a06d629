#pragma once

#include "velmorders_global.h"

#include <QByteArray>
#include <QString>
#include <QTextCharFormat>
#include <QWidget>

#include <functional>

#include <velmlib/velmutils.h>

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMenu;
class QSpinBox;
class QStatusBar;
class QToolBar;
class TEditorRuler;
class TProtectedEdit;
class TWindowActions;

// The rich-text editor of orders: a formatting tool bar, a ruler with indent markers, a status
// bar, RTF file commands and protected text that the user cannot change. The unconfirmed-orders
// window shows and edits section texts in it; the order text viewer shows one read-only.
class VELMORDERS_EXPORT TfrEditor : public QWidget
{
    Q_OBJECT

public:
    explicit TfrEditor(QWidget *parent = nullptr);

    // Called by the owner when its window is shown.
    void Initialise();
    bool Modified() const;
    void SetModified(bool modified);
    bool ReadOnly() const;
    void SetReadOnly(bool readOnly);
    // The text as RTF; loading replaces it, which changes protected text and so needs the
    // switch below when the text holds any. Errors are thrown.
    QByteArray RichText() const;
    void SetRichText(const QByteArray &rtf);
    void ClearUndo();
    bool ToolBarVisible() const;
    void SetToolBarVisible(bool visible);
    bool RulerVisible() const;
    void SetRulerVisible(bool visible);

    // While set by the owner, protected text may be changed.
    bool AllowProtectedChange = false;
    QString FileName;

    TProtectedEdit *Editor = nullptr;
    QToolBar *StandardToolBar = nullptr;
    TEditorRuler *pnRuler = nullptr;
    QStatusBar *StatusBar = nullptr;
    QLabel *StatusPanels[3] = {};
    QMenu *PopupMenu = nullptr;
    TWindowActions *Actions = nullptr;
    QComboBox *FontName = nullptr;
    QSpinBox *FontSize = nullptr;
    QAction *BoldButton = nullptr, *ItalicButton = nullptr, *UnderlineButton = nullptr;
    QAction *AlignButtons[4] = {}; // left, right, centre, justify as the tags
    QAction *BulletsButton = nullptr, *ProtectButton = nullptr;

    // Where the frame asks and tells; tests replace them.
    std::function<MsgButton(const QString &question)> Ask;
    std::function<void(const QString &message)> Warn;
    // A file to open (readOnly: whether it is to be opened read-only) or to save; empty: none.
    std::function<QString(bool forSaving, bool *readOnly)> ChooseFile;
    std::function<void(const QString &fileName)> OpenWithShell;

    void FileOpen();
    void FileSave();
    void FileSaveAs();
    void FilePrint();

signals:
    void ProtectedChangeRefused();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void CreateActions();
    void CreateToolBar();
    void BringControlsInLine();
    void ShowCaretPosition();
    void UpdateModifiedMarker();
    void UpdateEnabled();
    bool HasProtectedText() const;
    void WriteTo(const QString &fileName);
    // The current text attributes: the selection's, or the default ones with nothing selected.
    void ApplyCharFormat(const QTextCharFormat &format, bool protectionOff = false);
    void SetAlignment(int tag);
    void SetBullets(bool on);
    void SetIndents(int first, int left, int right);
    void RememberFont(const QString &family);

    bool m_updating = false;
    QStringList m_recentFonts;
};
