/*
 * A rich-text editor frame around a TProtectedEdit, with a toolbar of file, edit and format
 * commands, a ruler for paragraph indents and a status bar. The commands live in a TWindowActions
 * whose enabled conditions read the editor's state. The formatting paths, ApplyCharFormat,
 * SetAlignment, SetBullets and SetIndents, first check read-only and protected text and emit
 * ProtectedChangeRefused instead of changing anything. BringControlsInLine works in the other
 * direction: it sets the toolbar, ruler and status from the caret's formats under m_updating, so
 * setting a control does not re-apply a format. Text enters and leaves as RTF, and Ask, Warn,
 * ChooseFile and OpenWithShell are the replaceable points where the file commands reach the user.
 */
#include "freditor.h"

#include "editorruler.h"
#include "protectededit.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmlib/windowactions.h>
#include <velmrtf/protection.h>
#include <velmrtf/reader.h>
#include <velmrtf/writer.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextList>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Points to pixels at 96/72: 12 pt is 16 px. Block margins are stored in pixels, while the ruler
// works in points.
constexpr double pixelsPerPoint = 4.0 / 3.0;
// The title of a text with no file. FileSave and FilePrint compare FileName with its translation
// to detect that case.
const char *const untitled = LxTrNoop("Без названия");
const char *const filter = "Rich Text Files (*.RTF)";

} // namespace

TfrEditor::TfrEditor(QWidget *parent)
    : QWidget(parent)
{
    Ask = [](const QString &question) { return MsgConfirmation(question, true); };
    Warn = [](const QString &message) { MsgWarning(message); };
    // The default chooser never marks a file read-only. It returns an empty string on cancel,
    // which callers treat as doing nothing.
    ChooseFile = [this](bool forSaving, bool *readOnly) {
        QFileDialog dialog(this);
        dialog.setNameFilter(QString::fromLatin1(filter));
        dialog.setDefaultSuffix("rtf");
        dialog.setAcceptMode(forSaving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(forSaving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        // the question of overwriting is the frame's own
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        if (readOnly)
            *readOnly = false;
        return dialog.selectedFiles().first();
    };
    OpenWithShell = [](const QString &fileName) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
    };

    FileName = LxTr(untitled);
    Editor = new TProtectedEdit(this);
    Editor->setObjectName("Editor");
    Editor->setTabChangesFocus(false);
    Editor->setAutoFormatting(QTextEdit::AutoNone);
    Editor->document()->setDocumentMargin(6);
    // The edit asks the frame each time, so a change of AllowProtectedChange applies at once.
    Editor->ProtectedChangeAllowed = [this] { return AllowProtectedChange; };
    connect(Editor,
            &TProtectedEdit::ProtectedChangeRefused,
            this,
            &TfrEditor::ProtectedChangeRefused);

    pnRuler = new TEditorRuler(this);
    pnRuler->setObjectName("pnRuler");
    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    // Panel 0 shows the caret position, panel 1 the modified marker, and panel 2 stretches over
    // the rest.
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel(StatusBar);
        StatusBar->addWidget(StatusPanels[i], i == 2 ? 1 : 0);
    }
    StatusPanels[0]->setMinimumWidth(140);
    StatusPanels[1]->setMinimumWidth(80);

    CreateActions();
    CreateToolBar();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(StandardToolBar);
    layout->addWidget(pnRuler);
    layout->addWidget(Editor, 1);
    layout->addWidget(StatusBar);

    // The toolbar and the ruler share one popup for showing or hiding them. Its check marks are
    // refreshed from the real visibility just before it opens.
    PopupMenu = new QMenu(this);
    PopupMenu->addAction(Actions->Action("actFormatVisible"));
    PopupMenu->addAction(Actions->Action("actRulerVisible"));
    for (QWidget *w : {static_cast<QWidget *>(StandardToolBar), static_cast<QWidget *>(pnRuler)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint &at) {
            Actions->Action("actFormatVisible")->setChecked(StandardToolBar->isVisible());
            Actions->Action("actRulerVisible")->setChecked(pnRuler->isVisible());
            PopupMenu->popup(w->mapToGlobal(at));
        });
    }
    // the editor's own menu: the frame's commands, so every path goes through their rules
    Editor->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const char *name : {"EditUndoCmd", "EditCutCmd", "EditCopyCmd", "EditPasteCmd"})
        Editor->addAction(Actions->Action(name));

    // Moving the caret, changing the selection or changing the typing format refreshes the
    // toolbar, ruler and caret position.
    connect(Editor, &QTextEdit::cursorPositionChanged, this, &TfrEditor::BringControlsInLine);
    connect(Editor, &QTextEdit::selectionChanged, this, &TfrEditor::BringControlsInLine);
    connect(Editor, &QTextEdit::currentCharFormatChanged, this, &TfrEditor::BringControlsInLine);
    // Text edits and modified-flag changes both refresh the marker and the commands' enabled
    // state; for example, Save becomes available on the first change.
    connect(Editor->document(), &QTextDocument::contentsChanged, this, [this] {
        UpdateModifiedMarker();
        Actions->Update();
    });
    connect(Editor->document(), &QTextDocument::modificationChanged, this, [this] {
        UpdateModifiedMarker();
        Actions->Update();
    });
    connect(Editor, &QTextEdit::undoAvailable, Actions, &TWindowActions::Update);
    // Paste depends on the clipboard's contents, so a clipboard change re-evaluates the commands.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, Actions, &TWindowActions::Update);
    connect(pnRuler, &TEditorRuler::IndentsDropped, this, &TfrEditor::SetIndents);
    UpdateEnabled();
}

// Each entry pairs a command with an optional enabled condition. Save needs unsaved changes, Save
// As a non-empty document, Undo, Cut and Paste an editable editor, and Copy only a selection.
void TfrEditor::CreateActions()
{
    Actions = new TWindowActions(this);
    auto hasSelection = [this] { return Editor->textCursor().hasSelection(); };
    auto editable = [this] { return !Editor->isReadOnly(); };
    Actions->Add({
            {"FileOpenCmd",
             LxTrNoop("&Открыть..."),
             QKeySequence("Ctrl+O"),
             [this] { FileOpen(); },
             nullptr,
             false,
             false},
            {"FileSaveCmd",
             LxTrNoop("&Сохранить"),
             QKeySequence("Ctrl+S"),
             [this] { FileSave(); },
             [this] { return Modified(); },
             false,
             false},
            {"FileSaveAsCmd",
             LxTrNoop("Сохранить как..."),
             QKeySequence(),
             [this] { FileSaveAs(); },
             [this] { return !Editor->document()->isEmpty(); },
             false,
             false},
            {"FilePrintCmd",
             LxTrNoop("&Печатать"),
             QKeySequence("Ctrl+P"),
             [this] { FilePrint(); },
             nullptr,
             false,
             false},
            {"EditUndoCmd",
             LxTrNoop("&Отменить"),
             QKeySequence("Ctrl+Z"),
             [this] { Editor->undo(); },
             [this, editable] { return editable() && Editor->document()->isUndoAvailable(); },
             false,
             false},
            {"EditCutCmd",
             LxTrNoop("Вырезать"),
             QKeySequence("Ctrl+X"),
             [this] {
                 // A selection that touches protected text is refused with the signal, and nothing
                 // is cut.
                 if (!Editor->CanChangeSelection()) {
                     emit ProtectedChangeRefused();
                     return;
                 }
                 Editor->cut();
             },
             [=] { return editable() && hasSelection(); },
             false,
             false},
            // Copy only copies: it leaves the text unchanged, and read-only viewers may copy too
            {"EditCopyCmd",
             LxTrNoop("Копировать"),
             QKeySequence("Ctrl+C"),
             [this] { Editor->copy(); },
             hasSelection,
             false,
             false},
            {"EditPasteCmd",
             LxTrNoop("Вставить"),
             QKeySequence("Ctrl+V"),
             [this] { Editor->paste(); },
             [=] { return editable() && Editor->canPaste(); },
             false,
             false},
            {"actFormatVisible",
             LxTrNoop("Форматирование"),
             QKeySequence(),
             [this] { SetToolBarVisible(!StandardToolBar->isVisible()); },
             nullptr,
             true,
             false},
            {"actRulerVisible",
             LxTrNoop("Линейка"),
             QKeySequence(),
             [this] { SetRulerVisible(!pnRuler->isVisible()); },
             nullptr,
             true,
             false},
    });
    const std::pair<const char *, const char *> hints[] = {
            {"FileOpenCmd", LxTrNoop("Открыть файл")},
            {"FileSaveCmd", LxTrNoop("Сохранить в файл")},
            {"FileSaveAsCmd", LxTrNoop("Сохранить как")},
            {"FilePrintCmd", LxTrNoop("Печатать документ")},
            {"EditUndoCmd", LxTrNoop("Отменить последние изменения")},
            {"EditCutCmd", LxTrNoop("Вырезать")},
            {"EditCopyCmd", LxTrNoop("Копировать в буфер")},
            {"EditPasteCmd", LxTrNoop("Вставить из буфера")},
    };
    for (const auto &[name, hint] : hints) {
        QAction *a = Actions->Action(name);
        a->setToolTip(LxTr(hint));
        a->setStatusTip(LxTr(hint));
    }
    // Only the file commands and Undo get a standard style icon.
    const std::pair<const char *, QStyle::StandardPixmap> icons[] = {
            {"FileOpenCmd", QStyle::SP_DialogOpenButton},
            {"FileSaveCmd", QStyle::SP_DialogSaveButton},
            {"FileSaveAsCmd", QStyle::SP_DriveFDIcon},
            {"FilePrintCmd", QStyle::SP_FileIcon},
            {"EditUndoCmd", QStyle::SP_ArrowBack},
    };
    for (const auto &[name, icon] : icons)
        Actions->Action(name)->setIcon(style()->standardIcon(icon));
}

// Groups, separated in order: file commands, edit commands, font name and size, the style toggles,
// the four alignments, then bullets and protection.
void TfrEditor::CreateToolBar()
{
    StandardToolBar = new QToolBar(this);
    StandardToolBar->setObjectName("StandardToolBar");
    StandardToolBar->setIconSize(QSize(16, 16));
    for (const char *name : {"FileOpenCmd", "FileSaveCmd", "FileSaveAsCmd", "FilePrintCmd"})
        StandardToolBar->addAction(Actions->Action(name));
    StandardToolBar->addSeparator();
    for (const char *name : {"EditCutCmd", "EditCopyCmd", "EditPasteCmd", "EditUndoCmd"})
        StandardToolBar->addAction(Actions->Action(name));
    StandardToolBar->addSeparator();

    FontName = new QComboBox(StandardToolBar);
    FontName->setObjectName("FontName");
    FontName->setMinimumContentsLength(18);
    FontName->setToolTip(LxTr("Шрифт"));
    StandardToolBar->addWidget(FontName);
    FontSize = new QSpinBox(StandardToolBar);
    FontSize->setObjectName("FontSize");
    // Whole points from 1 to 100; BringControlsInLine rounds a fractional size to fit.
    FontSize->setRange(1, 100);
    FontSize->setValue(12);
    FontSize->setToolTip(LxTr("Размер шрифта"));
    StandardToolBar->addWidget(FontSize);
    StandardToolBar->addSeparator();

    auto check = [this](const char *text, const char *hint, const char *name) {
        QAction *a = StandardToolBar->addAction(LxTr(text));
        a->setObjectName(name);
        a->setCheckable(true);
        a->setToolTip(LxTr(hint));
        a->setStatusTip(LxTr(hint));
        return a;
    };
    BoldButton = check(LxTrNoop("Ж"), LxTrNoop("Жирный"), "BoldButton");
    QFont bold = BoldButton->font();
    bold.setBold(true);
    BoldButton->setFont(bold);
    ItalicButton = check(LxTrNoop("К"), LxTrNoop("Курсив"), "ItalicButton");
    QFont italic = ItalicButton->font();
    italic.setItalic(true);
    ItalicButton->setFont(italic);
    UnderlineButton = check(LxTrNoop("Ч"), LxTrNoop("Подчёркнутый"), "UnderlineButton");
    QFont underline = UnderlineButton->font();
    underline.setUnderline(true);
    UnderlineButton->setFont(underline);
    StandardToolBar->addSeparator();
    // The alignment buttons are exclusive, so checking one in BringControlsInLine unchecks the
    // others.
    auto *group = new QActionGroup(this);
    group->setExclusive(true);
    const std::pair<const char *, QStyle::StandardPixmap> aligns[] = {
            {LxTrNoop("По левому краю"), QStyle::SP_ArrowLeft},
            {LxTrNoop("По правому краю"), QStyle::SP_ArrowRight},
            {LxTrNoop("По центру"), QStyle::SP_ArrowUp},
            {LxTrNoop("По ширине"), QStyle::SP_ToolBarHorizontalExtensionButton},
    };
    const char *const texts[] = {"⇤", "⇥", "↔", "☰"};
    // The tag is the index into SetAlignment's table: 0 left, 1 right, 2 centre, 3 justify. The
    // object name gets the tag appended so each button has its own.
    for (int tag = 0; tag < 4; ++tag) {
        AlignButtons[tag] = check(texts[tag], aligns[tag].first, "AlignButton");
        AlignButtons[tag]->setObjectName(QStringLiteral("AlignButton%1").arg(tag));
        AlignButtons[tag]->setData(tag);
        group->addAction(AlignButtons[tag]);
        connect(AlignButtons[tag], &QAction::triggered, this, [this, tag] { SetAlignment(tag); });
    }
    StandardToolBar->addSeparator();
    BulletsButton = check("•", LxTrNoop("Список"), "BulletsButton");
    ProtectButton = check(LxTrNoop("З"), LxTrNoop("Защита"), "ProtectButton");

    connect(BoldButton, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        ApplyCharFormat(f);
    });
    connect(ItalicButton, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontItalic(on);
        ApplyCharFormat(f);
    });
    connect(UnderlineButton, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontUnderline(on);
        ApplyCharFormat(f);
    });
    connect(BulletsButton, &QAction::triggered, this, [this](bool on) { SetBullets(on); });
    // Switching protection off passes protectionOff, so ApplyCharFormat requires a changeable
    // selection; switching it on does not.
    connect(ProtectButton, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat f;
        f.setProperty(rtf::Protection::Property, on);
        ApplyCharFormat(f, !on);
    });
    // textActivated fires only for a user's choice, not for the index changes that
    // BringControlsInLine and RememberFont make.
    connect(FontName, &QComboBox::textActivated, this, [this](const QString &family) {
        if (family.isEmpty())
            return;
        QTextCharFormat f;
        f.setFontFamilies({family});
        ApplyCharFormat(f);
        RememberFont(family);
    });
    // valueChanged also fires when BringControlsInLine sets the size; m_updating makes
    // ApplyCharFormat ignore that case.
    connect(FontSize, &QSpinBox::valueChanged, this, [this](int size) {
        QTextCharFormat f;
        f.setFontPointSize(size);
        ApplyCharFormat(f);
    });
}

// Fills the font list, which the constructor leaves empty, makes Times New Roman 12 both the
// default and the typing format, and then clears the modified flag.
void TfrEditor::Initialise()
{
    FileName = LxTr(untitled);
    // The guard keeps the refill of the combo box from applying any format.
    m_updating = true;
    QStringList families = QFontDatabase::families(QFontDatabase::Any);
    families.sort(Qt::CaseInsensitive);
    FontName->clear();
    FontName->addItems(families);
    m_updating = false;
    BringControlsInLine();
    Editor->document()->setDefaultFont(QFont("Times New Roman", 12));
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("Times New Roman")});
    f.setFontPointSize(12);
    ApplyCharFormat(f);
    ShowCaretPosition();
    SetModified(false);
    Editor->setFocus();
}

// Keeps at most four families, newest first. For example, choosing C after A and B gives C, A, B,
// and choosing A again then gives A, C, B.
void TfrEditor::RememberFont(const QString &family)
{
    // the four fonts used last stand at the top of the list
    m_recentFonts.removeAll(family);
    m_recentFonts.prepend(family);
    while (m_recentFonts.size() > 4)
        m_recentFonts.removeLast();
    m_updating = true;
    // The separator carries the data "recent-end". The old recent block, up to and including the
    // separator, is removed from the top. With no separator yet, nothing is removed.
    const int separator = FontName->findData("recent-end");
    for (int i = 0; separator >= 0 && i <= separator; ++i)
        FontName->removeItem(0);
    for (int i = int(m_recentFonts.size()) - 1; i >= 0; --i)
        FontName->insertItem(0, m_recentFonts[i]);
    // The separator goes right after the recent names, and the full sorted list still follows, so
    // a recent family appears twice.
    FontName->insertSeparator(int(m_recentFonts.size()));
    FontName->setItemData(int(m_recentFonts.size()), "recent-end");
    FontName->setCurrentIndex(0);
    m_updating = false;
}

bool TfrEditor::Modified() const
{
    return Editor->document()->isModified();
}

void TfrEditor::SetModified(bool modified)
{
    Editor->document()->setModified(modified);
    UpdateModifiedMarker();
}

bool TfrEditor::ReadOnly() const
{
    return Editor->isReadOnly();
}

// Also switches the formatting controls and the ruler through UpdateEnabled.
void TfrEditor::SetReadOnly(bool readOnly)
{
    Editor->setReadOnly(readOnly);
    UpdateEnabled();
}

void TfrEditor::UpdateEnabled()
{
    const bool editable = !Editor->isReadOnly();
    for (QWidget *w : {static_cast<QWidget *>(FontName), static_cast<QWidget *>(FontSize)})
        w->setEnabled(editable);
    for (QAction *a : {BoldButton, ItalicButton, UnderlineButton, BulletsButton, ProtectButton})
        a->setEnabled(editable);
    for (QAction *a : AlignButtons)
        a->setEnabled(editable);
    pnRuler->SetReadOnly(!editable);
    Actions->Update();
}

QByteArray TfrEditor::RichText() const
{
    return rtf::Writer().write(Editor->document());
}

// The refusal looks at the current text, not at the new one. The modified flag is not cleared
// here; the order text window clears it after loading.
void TfrEditor::SetRichText(const QByteArray &rtfText)
{
    if (HasProtectedText() && !AllowProtectedChange)
        throw LxError(LxTr("Текст содержит защищённые части и не может быть заменён."));
    rtf::Reader reader;
    if (!reader.read(rtfText, Editor->document()))
        throw LxError(reader.errorString());
    BringControlsInLine();
}

void TfrEditor::ClearUndo()
{
    Editor->document()->clearUndoRedoStacks();
    Actions->Update();
}

// isHidden reports the bar's own state even before the frame is shown, when isVisible would be
// false.
bool TfrEditor::ToolBarVisible() const
{
    return !StandardToolBar->isHidden();
}

void TfrEditor::SetToolBarVisible(bool visible)
{
    StandardToolBar->setVisible(visible);
    Actions->Action("actFormatVisible")->setChecked(visible);
}

bool TfrEditor::RulerVisible() const
{
    return !pnRuler->isHidden();
}

void TfrEditor::SetRulerVisible(bool visible)
{
    pnRuler->setVisible(visible);
    Actions->Action("actRulerVisible")->setChecked(visible);
}

bool TfrEditor::HasProtectedText() const
{
    return rtf::Protection::anyProtected(
            Editor->document(), 0, Editor->document()->characterCount());
}

// With a selection, the format is merged into it; without one, it changes only what is typed next.
// Read-only editors and calls during m_updating are ignored.
void TfrEditor::ApplyCharFormat(const QTextCharFormat &format, bool protectionOff)
{
    if (m_updating || Editor->isReadOnly())
        return;
    QTextCursor c = Editor->textCursor();
    if (c.hasSelection()) {
        // turning protection on changes nothing protected; anything else needs the text free
        const bool protectOnly = format.properties().size() == 1
                                 && format.hasProperty(rtf::Protection::Property) && !protectionOff;
        if (!protectOnly && !Editor->CanChangeSelection()) {
            emit ProtectedChangeRefused();
            // After a refusal the controls are reset from the text, which unchecks a button the
            // user just pressed.
            BringControlsInLine();
            return;
        }
        c.mergeCharFormat(format);
    } else {
        // the default attributes: what is typed next, not the text around
        QTextCharFormat current = Editor->currentCharFormat();
        current.merge(format);
        c.setCharFormat(current);
        Editor->setTextCursor(c);
    }
    BringControlsInLine();
}

void TfrEditor::SetAlignment(int tag)
{
    if (m_updating || Editor->isReadOnly())
        return;
    if (!Editor->CanChangeParagraphs()) {
        emit ProtectedChangeRefused();
        BringControlsInLine();
        return;
    }
    // Left and right carry AlignAbsolute so they keep their side in right-to-left text. The clamp
    // sends an out-of-range tag to left or justify.
    static const Qt::Alignment alignments[] = {Qt::AlignLeft | Qt::AlignAbsolute,
                                               Qt::AlignRight | Qt::AlignAbsolute,
                                               Qt::AlignHCenter,
                                               Qt::AlignJustify};
    Editor->setAlignment(alignments[std::clamp(tag, 0, 3)]);
    BringControlsInLine();
}

void TfrEditor::SetBullets(bool on)
{
    if (m_updating || Editor->isReadOnly())
        return;
    if (!Editor->CanChangeParagraphs()) {
        emit ProtectedChangeRefused();
        BringControlsInLine();
        return;
    }
    QTextCursor c = Editor->textCursor();
    // One edit block, so the whole change undoes in one step.
    c.beginEditBlock();
    if (on) {
        // Switching on creates a disc list only when the caret's block is not already in a list.
        if (!c.currentList()) {
            QTextListFormat f;
            f.setStyle(QTextListFormat::ListDisc);
            c.createList(f);
        }
    } else {
        // Switching off walks every block from the selection's start block to its end block, takes
        // each out of its list and resets its indent to 0.
        const QTextBlock last = Editor->document()->findBlock(c.selectionEnd());
        for (QTextBlock b = Editor->document()->findBlock(c.selectionStart()); b.isValid();
             b = b.next()) {
            if (QTextList *list = b.textList()) {
                list->remove(b);
                QTextCursor bc(b);
                QTextBlockFormat bf = b.blockFormat();
                bf.setIndent(0);
                bc.setBlockFormat(bf);
            }
            if (b == last)
                break;
        }
    }
    c.endEditBlock();
    BringControlsInLine();
}

void TfrEditor::SetIndents(int first, int left, int right)
{
    if (Editor->isReadOnly())
        return;
    if (!Editor->CanChangeParagraphs()) {
        emit ProtectedChangeRefused();
        BringControlsInLine();
        return;
    }
    // F is the first line's indent, L the other lines' from it (points)
    QTextBlockFormat f;
    // Example: first 20, left 10, right 0 gives a left margin of 40 px and a text indent of -13.3
    // px. The first line then starts at 26.7 px (20 pt) and the other lines at 40 px (30 pt).
    f.setLeftMargin((first + left) * pixelsPerPoint);
    f.setTextIndent(-left * pixelsPerPoint);
    f.setRightMargin(right * pixelsPerPoint);
    // Merged into each block the cursor covers, so their other paragraph settings stay.
    Editor->textCursor().mergeBlockFormat(f);
    BringControlsInLine();
}

void TfrEditor::BringControlsInLine()
{
    if (m_updating)
        return;
    // The flag stops the control signals fired below, such as FontSize's valueChanged, from
    // re-applying formats, and it stops re-entry.
    m_updating = true;
    const QTextCursor c = Editor->textCursor();
    const QTextBlockFormat bf = c.blockFormat();
    // The inverse of SetIndents: a 40 px margin and a -13.3 px indent give first 20 and left 10,
    // truncated to whole points.
    const double left = bf.leftMargin() / pixelsPerPoint;
    const double indent = bf.textIndent() / pixelsPerPoint;
    pnRuler->SetIndents(int(std::trunc(left + indent)),
                        int(std::trunc(-indent)),
                        int(std::trunc(bf.rightMargin() / pixelsPerPoint)));
    const QTextCharFormat cf = Editor->currentCharFormat();
    BoldButton->setChecked(cf.fontWeight() >= QFont::Bold);
    ItalicButton->setChecked(cf.fontItalic());
    UnderlineButton->setChecked(cf.fontUnderline());
    BulletsButton->setChecked(c.currentList() != nullptr);
    // A character format without its own size falls back to the document's default font size.
    const double size = cf.fontPointSize() > 0 ? cf.fontPointSize()
                                               : Editor->document()->defaultFont().pointSizeF();
    FontSize->setValue(int(std::lround(size)));
    QString family = cf.fontFamilies().toStringList().value(0);
    if (family.isEmpty())
        family = Editor->document()->defaultFont().family();
    int index = FontName->findText(family);
    if (index < 0) {
        // a family the screen knows only by another name (fontconfig's metric aliases)
        const int recent = FontName->findData("recent-end");
        index = recent + 1;
        while (index < FontName->count()
               && QString::compare(FontName->itemText(index), family, Qt::CaseInsensitive) < 0)
            ++index;
        FontName->insertItem(index, family);
    }
    FontName->setCurrentIndex(index);
    // Only the horizontal flags count; anything that is not right, centre or justify shows as
    // left.
    const Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
    int tag = 0;
    if (a & Qt::AlignRight)
        tag = 1;
    else if (a & Qt::AlignHCenter)
        tag = 2;
    else if (a & Qt::AlignJustify)
        tag = 3;
    AlignButtons[tag]->setChecked(true);
    ProtectButton->setChecked(rtf::Protection::isProtected(cf));
    ShowCaretPosition();
    m_updating = false;
    Actions->Update();
}

void TfrEditor::ShowCaretPosition()
{
    const QTextCursor c = Editor->textCursor();
    const QTextBlock block = c.block();
    // the line of the caret among the lines the text is laid out in
    int line = 0;
    int lineStart = block.position();
    for (QTextBlock b = Editor->document()->begin(); b.isValid() && b != block; b = b.next())
        line += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
    if (QTextLayout *layout = block.layout(); layout && layout->lineCount() > 0) {
        const QTextLine l = layout->lineForTextPosition(c.positionInBlock());
        if (l.isValid()) {
            line += l.lineNumber();
            lineStart = block.position() + l.textStart();
        }
    }
    const QString pattern = LxTr("Стр: %3d   Кол: %3d");
    // The translated pattern is printf-style, with each number padded to three places.
    StatusPanels[0]->setText(QString::asprintf(
            pattern.toUtf8().constData(), line + 1, c.position() - lineStart + 1));
}

void TfrEditor::UpdateModifiedMarker()
{
    StatusPanels[1]->setText(Modified() ? LxTr("Изменено") : QString());
}

void TfrEditor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Editor->document()->setDocumentMargin(6);
    BringControlsInLine();
}

// Throws the writer's error on failure. FileName and the modified flag are left to the caller.
void TfrEditor::WriteTo(const QString &fileName)
{
    rtf::Writer writer;
    if (!writer.writeFile(fileName, Editor->document()))
        throw LxError(writer.errorString());
}

void TfrEditor::FileOpen()
{
    // Opening replaces the text: a change of protected text, refused before anything else
    if (HasProtectedText() && !AllowProtectedChange) {
        Warn(LxTr("Текст содержит защищённые части и не может быть заменён."));
        return;
    }
    if (Modified()) {
        const MsgButton answer = Ask(FormatText(LxTr("Сохранить изменения в %s?"), {FileName}));
        if (answer == MsgButton::Cancel)
            return;
        if (answer == MsgButton::Yes) {
            FileSave();
            // When Yes did not save, for example because Save As was cancelled, the text is still
            // modified and opening stops.
            if (Modified())
                return;
        }
    }
    bool readOnly = false;
    // When the chooser marks the file read-only, the editor becomes read-only after loading.
    const QString name = ChooseFile(false, &readOnly);
    if (name.isEmpty())
        return;
    rtf::Reader reader;
    // FileName and the flags change only after a successful read.
    if (!reader.readFile(name, Editor->document()))
        throw LxError(reader.errorString());
    FileName = name;
    Editor->setFocus();
    SetModified(false);
    if (readOnly)
        SetReadOnly(true);
    BringControlsInLine();
}

void TfrEditor::FileSave()
{
    if (FileName == LxTr(untitled)) {
        FileSaveAs();
        return;
    }
    WriteTo(FileName);
    SetModified(false);
}

void TfrEditor::FileSaveAs()
{
    const QString name = ChooseFile(true, nullptr);
    if (name.isEmpty())
        return;
    // The dialog does not ask about overwriting, so the question is asked here; any answer other
    // than Yes keeps the old file.
    if (QFileInfo::exists(name)
        && Ask(FormatText(LxTr("Перезаписать %s"), {name})) != MsgButton::Yes)
        return;
    WriteTo(name);
    FileName = name;
    SetModified(false);
}

void TfrEditor::FilePrint()
{
    // The file on disk is passed to OpenWithShell, by default the desktop's opener. An untitled
    // text therefore does nothing, and unsaved edits are not included.
    if (FileName == LxTr(untitled))
        return;
    OpenWithShell(FileName);
}
