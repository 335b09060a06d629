// The order text editor frame on real widgets (offscreen): protection on every path of change,
// Copy, the owner's switch, the ruler's marker arithmetic, read-only rules and the file commands.

#include "editorruler.h"
#include "freditor.h"
#include "protectededit.h"
#include <velmlib/windowactions.h>
#include <velmrtf/protection.h>
#include <velmrtf/reader.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>

#include <gtest/gtest.h>

namespace {

// "free PROT text" / "WHOLE" / "end": PROT (5..8) and the paragraph WHOLE (15..19) protected
const QByteArray orderText = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}free {\\protect PROT} "
                             "text\\par{\\protect WHOLE}\\par end\\par}";

// Wraps a shown TfrEditor whose Ask, Warn and error hooks record into asked and warned instead of
// opening boxes; Ask hands out the queued answers in order and Cancel once they run out.
struct Frame
{
    TfrEditor frame;
    QStringList asked, warned;
    QList<MsgButton> answers;

    Frame()
    {
        frame.resize(800, 500);
        frame.show();
        frame.Ask = [this](const QString &q) {
            asked << q;
            return answers.isEmpty() ? MsgButton::Cancel : answers.takeFirst();
        };
        frame.Warn = [this](const QString &m) { warned << m; };
        frame.Actions->ShowError = [this](const QString &m) { warned << m; };
        // Initialise runs after the hooks are set, so anything it reports is recorded.
        frame.Initialise();
    }

    // Loading over protected text needs the switch; it is turned off again, and undo and the
    // modified flag are cleared, so each test starts from an unmodified text with nothing to undo.
    void load(const QByteArray &rtf = orderText)
    {
        frame.AllowProtectedChange = true;
        frame.SetRichText(rtf);
        frame.AllowProtectedChange = false;
        frame.ClearUndo();
        frame.SetModified(false);
    }

    // Selects from anchor to position in plain-text positions; equal values just place the caret.
    void select(int anchor, int position)
    {
        QTextCursor c(frame.Editor->document());
        c.setPosition(anchor);
        c.setPosition(position, QTextCursor::KeepAnchor);
        frame.Editor->setTextCursor(c);
    }

    QString text() const { return frame.Editor->toPlainText(); }
};

// Without a window system's drag in progress Qt delivers no drop event, so the editor's own
// handler is called, as the viewport would call it.
struct DropHandler : TProtectedEdit
{
    using TProtectedEdit::dropEvent;
};

// Builds a copy drop of text at the centre of the caret rectangle for position and calls the
// handler through a member pointer taken via DropHandler, because dropEvent is protected in
// TProtectedEdit.
void sendDrop(TProtectedEdit *editor, int position, const QString &text)
{
    QTextCursor c(editor->document());
    c.setPosition(position);
    const QPoint at = editor->cursorRect(c).center();
    QMimeData mime;
    mime.setText(text);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    void (TProtectedEdit::*handler)(QDropEvent *) = &DropHandler::dropEvent;
    (editor->*handler)(&drop);
}

// One way of changing text: the selection to start from, the edit, and whether the editor must
// refuse it.
struct EditCase
{
    const char *name;
    int anchor, position;
    std::function<void(Frame &)> edit;
    bool refused;
};

// Positions count in the plain text "free PROT text", "WHOLE", "end" joined by paragraph breaks:
// PROT is 5 to 8, WHOLE 15 to 19 and "end" 21 to 23. So Backspace at 9 would remove the T at 8 and
// is refused, while Backspace at 5 removes the free space at 4.
const EditCase editCases[] = {
        {"TypeInFreeText", 2, 2, [](Frame &f) { QTest::keyClicks(f.frame.Editor, "x"); }, false},
        {"TypeInsideProtected",
         7,
         7,
         [](Frame &f) { QTest::keyClicks(f.frame.Editor, "x"); },
         true},
        {"TypeOverASelectionWithProtected",
         3,
         7,
         [](Frame &f) { QTest::keyClicks(f.frame.Editor, "x"); },
         true},
        {"EnterInsideAProtectedParagraph",
         17,
         17,
         [](Frame &f) { QTest::keyClick(f.frame.Editor, Qt::Key_Return); },
         true},
        {"EnterAfterAProtectedParagraph",
         20,
         20,
         [](Frame &f) { QTest::keyClick(f.frame.Editor, Qt::Key_Return); },
         false},
        {"BackspaceIntoProtected",
         9,
         9,
         [](Frame &f) { QTest::keyClick(f.frame.Editor, Qt::Key_Backspace); },
         true},
        {"BackspaceBeforeProtected",
         5,
         5,
         [](Frame &f) { QTest::keyClick(f.frame.Editor, Qt::Key_Backspace); },
         false},
        {"DeleteIntoProtected",
         5,
         5,
         [](Frame &f) { QTest::keyClick(f.frame.Editor, Qt::Key_Delete); },
         true},
        {"DeleteBeforeProtected",
         4,
         4,
         [](Frame &f) { QTest::keyClick(f.frame.Editor, Qt::Key_Delete); },
         false},
        {"CtrlBackspaceIntoProtected",
         9,
         9,
         [](Frame &f) { QTest::keyClick(f.frame.Editor, Qt::Key_Backspace, Qt::ControlModifier); },
         true},
        {"DeleteASelectionWithProtected",
         3,
         16,
         [](Frame &f) { QTest::keyClick(f.frame.Editor, Qt::Key_Delete); },
         true},
        {"CutWithProtected",
         3,
         7,
         [](Frame &f) { QTest::keyClick(f.frame.Editor, Qt::Key_X, Qt::ControlModifier); },
         true},
        {"CutCommandWithProtected",
         3,
         7,
         [](Frame &f) { f.frame.Actions->Run("EditCutCmd"); },
         true},
        {"CutFreeText",
         0,
         4,
         [](Frame &f) { QTest::keyClick(f.frame.Editor, Qt::Key_X, Qt::ControlModifier); },
         false},
        {"PasteInsideProtected",
         6,
         6,
         [](Frame &f) {
             // The clipboard is filled first so that Ctrl+V pastes known text.
             QApplication::clipboard()->setText("zz");
             QTest::keyClick(f.frame.Editor, Qt::Key_V, Qt::ControlModifier);
         },
         true},
        {"PasteCommandInFreeText",
         22,
         22,
         [](Frame &f) {
             // The paste command at 22 lands inside "end", which is free text.
             QApplication::clipboard()->setText("zz");
             f.frame.Actions->Run("EditPasteCmd");
         },
         false},
        {"InputMethodInsideProtected",
         6,
         6,
         [](Frame &f) {
             // A commit-only input method event inserts the text at the caret the way composed
             // input does, without any key event.
             QInputMethodEvent e;
             e.setCommitString("ы");
             QApplication::sendEvent(f.frame.Editor, &e);
         },
         true},
        {"InputMethodInFreeText",
         22,
         22,
         [](Frame &f) {
             // The same input at 22, inside "end", must be accepted.
             QInputMethodEvent e;
             e.setCommitString("ы");
             QApplication::sendEvent(f.frame.Editor, &e);
         },
         false},
        {"DropInsideProtected",
         22,
         22,
         [](Frame &f) { sendDrop(f.frame.Editor, 6, "dropped"); },
         true},
        {"DropInFreeText", 0, 0, [](Frame &f) { sendDrop(f.frame.Editor, 22, "dropped"); }, false},
        {"BoldOnProtected", 5, 9, [](Frame &f) { f.frame.BoldButton->trigger(); }, true},
        {"FontSizeOnProtected", 5, 9, [](Frame &f) { f.frame.FontSize->setValue(20); }, true},
        {"ProtectOffOnProtected", 5, 9, [](Frame &f) { f.frame.ProtectButton->trigger(); }, true},
        {"ProtectOnFreeText", 0, 4, [](Frame &f) { f.frame.ProtectButton->trigger(); }, false},
        {"AlignAProtectedParagraph",
         17,
         17,
         [](Frame &f) { f.frame.AlignButtons[2]->trigger(); },
         true},
        {"AlignAFreeParagraph",
         22,
         22,
         [](Frame &f) { f.frame.AlignButtons[2]->trigger(); },
         false},
};

// Each EditCase runs on a freshly loaded Frame.
class EditorProtection : public ::testing::TestWithParam<EditCase>
{};

TEST_P(EditorProtection, AChangeOfProtectedTextIsRefusedOnEveryPath)
{
    Frame f;
    f.load();
    const EditCase &e = GetParam();
    f.select(e.anchor, e.position);
    f.frame.Editor->setFocus();
    // The whole RTF is compared, so a refused edit must leave formatting as well as text
    // unchanged, emit ProtectedChangeRefused at least once and leave the frame unmodified; an
    // accepted one must change the RTF and emit nothing.
    const QByteArray before = f.frame.RichText();
    QSignalSpy refused(&f.frame, &TfrEditor::ProtectedChangeRefused);
    e.edit(f);
    const QByteArray after = f.frame.RichText();
    if (e.refused) {
        EXPECT_EQ(after.toStdString(), before.toStdString());
        EXPECT_GE(refused.count(), 1);
        EXPECT_FALSE(f.frame.Modified());
    } else {
        EXPECT_NE(after, before);
        EXPECT_EQ(refused.count(), 0);
    }
}

// Each instance is named by its case's name, so a failure names the path it took.
INSTANTIATE_TEST_SUITE_P(Edits,
                         EditorProtection,
                         ::testing::ValuesIn(editCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(EditorProtectionSwitch, WhileTheOwnerAllowsItProtectedTextChanges)
{
    Frame f;
    f.load();
    // The caret at 7 lies inside PROT; with the switch on, the typed x lands between R and O.
    f.select(7, 7);
    f.frame.AllowProtectedChange = true;
    QTest::keyClicks(f.frame.Editor, "x");
    EXPECT_EQ(f.text().left(10), "free PRxOT");
}

TEST(EditorProtectionSwitch, LoadingOverProtectedTextNeedsTheSwitch)
{
    Frame f;
    f.load();
    // Replacing a text that holds protected runs throws while the switch is off, and the old text
    // stays.
    EXPECT_THROW(f.frame.SetRichText("{\\rtf1 other\\par}"), std::exception);
    EXPECT_TRUE(f.text().startsWith("free PROT"));
    f.frame.AllowProtectedChange = true;
    f.frame.SetRichText("{\\rtf1 {\\protect other}\\par}");
    EXPECT_EQ(f.text(), "other");
}

TEST(EditorTyping, TextTypedAtTheEdgeOfAProtectedRunIsNotProtected)
{
    Frame f;
    f.load();
    // 9 comes first so the insert after PROT leaves PROT starting at 5 for the second edit;
    // position at + 1 reads the format of the character just typed, since a cursor's charFormat is
    // that of the character before it.
    for (int at : {9, 5}) {
        f.select(at, at);
        QTest::keyClicks(f.frame.Editor, "y");
        QTextCursor c(f.frame.Editor->document());
        c.setPosition(at + 1);
        EXPECT_FALSE(rtf::Protection::isProtected(c.charFormat())) << at;
    }
    EXPECT_EQ(f.text().left(16), "free yPROTy text");
}

TEST(EditorCopy, CopyOfProtectedTextCopiesOnlyAndLeavesTheTextUnmodified)
{
    Frame f;
    f.load();
    // Read-only still allows copying; 3 to 12 spans "e PROT te".
    f.frame.SetReadOnly(true);
    f.select(3, 12);
    f.frame.Actions->Update();
    ASSERT_TRUE(f.frame.Actions->Action("EditCopyCmd")->isEnabled()) << "viewers may copy";
    const QByteArray before = f.frame.RichText();
    ASSERT_TRUE(f.frame.Actions->Run("EditCopyCmd"));
    // Copy must neither change the RTF nor set the modified flag.
    EXPECT_EQ(f.frame.RichText(), before);
    EXPECT_FALSE(f.frame.Modified());
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime);
    EXPECT_EQ(mime->text(), "e PROT te");
    EXPECT_TRUE(mime->hasHtml());
    // Besides plain text and HTML the clipboard carries RTF, and the protect control word in it is
    // what carries the protection across.
    const QByteArray rtf = mime->data("text/rtf");
    EXPECT_TRUE(rtf.contains("\\protect")) << rtf.toStdString();

    // pasted elsewhere, the protection comes along
    Frame other;
    // The second frame is never loaded; the paste puts the copy at its start.
    other.select(0, 0);
    other.frame.Actions->Run("EditPasteCmd");
    EXPECT_EQ(other.text(), "e PROT te");
    QTextCursor c(other.frame.Editor->document());
    // Position 4 reads the character at 3, the R of the pasted "e PROT te".
    c.setPosition(4);
    EXPECT_TRUE(rtf::Protection::isProtected(c.charFormat()));
}

TEST(EditorFormatting, WithNothingSelectedBoldSetsTheDefaultAttributesOnly)
{
    Frame f;
    f.load("{\\rtf1 plain words\\par}");
    f.select(3, 3);
    // Bold with nothing selected only sets the format for what is typed next, so the text stays
    // unmodified; the B typed at 3 reads bold at position 4, while the character before position 3
    // stays normal.
    f.frame.BoldButton->trigger();
    EXPECT_FALSE(f.frame.Modified());
    QTest::keyClicks(f.frame.Editor, "B");
    QTextCursor c(f.frame.Editor->document());
    c.setPosition(4);
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
    c.setPosition(3);
    EXPECT_NE(c.charFormat().fontWeight(), QFont::Bold);
}

TEST(EditorRuler, DraggingTheFirstLineMarkerKeepsTheLeftMarkerWhereItWas)
{
    Frame f;
    // RTF indents are in twips, twenty per point: \li720 is 36 pt and \fi360 is 18 pt.
    f.load("{\\rtf1 \\li720\\fi360 an indented paragraph\\par}");
    f.select(2, 2);
    TEditorRuler *ruler = f.frame.pnRuler;
    // F = 54 pt (36 + 18), L = -18 pt
    EXPECT_EQ(ruler->First(), 54);
    EXPECT_EQ(ruler->Left(), -18);
    const int leftBefore = ruler->MarkerLeft(TEditorRuler::LeftIndent);
    QWidget *marker = ruler->MarkerWidget(TEditorRuler::FirstIndent);
    const QPoint centre(marker->width() / 2, marker->height() / 2);
    QTest::mousePress(marker, Qt::LeftButton, Qt::NoModifier, centre);
    // A plain move event with the left button held, 40 pixels to the left in global coordinates,
    // as a drag would send it.
    QMouseEvent move(QEvent::MouseMove,
                     QPointF(centre),
                     QPointF(marker->mapToGlobal(centre) + QPoint(-40, 0)),
                     Qt::NoButton,
                     Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(marker, &move);
    QTest::mouseRelease(marker, Qt::LeftButton, Qt::NoModifier, centre);
    // F goes from 54 to 24 and L from -18 to 12, so the other lines stay at 24 + 12 = 36 pt, which
    // is why the left marker does not move.
    EXPECT_EQ(ruler->First(), 24) << "40 pixels are 30 points to the left";
    EXPECT_EQ(ruler->Left(), 12);
    EXPECT_NEAR(ruler->MarkerLeft(TEditorRuler::LeftIndent), leftBefore, 1);
    const QTextBlockFormat bf = f.frame.Editor->textCursor().blockFormat();
    // The block format holds pixels, four for every three points here: the left margin of 36 pt is
    // 48 and the first-line indent of 24 - 36 = -12 pt is -16.
    EXPECT_NEAR(bf.leftMargin(), 48, 1.5);
    EXPECT_NEAR(bf.textIndent(), -16, 1.5);
}

TEST(EditorReadOnly, FormattingCutPasteAndTheRulerStop)
{
    Frame f;
    f.load("{\\rtf1 some text\\par}");
    f.frame.SetReadOnly(true);
    f.select(0, 4);
    QApplication::clipboard()->setText("x");
    f.frame.Actions->Update();
    EXPECT_FALSE(f.frame.Actions->Action("EditCutCmd")->isEnabled());
    EXPECT_FALSE(f.frame.Actions->Action("EditPasteCmd")->isEnabled());
    EXPECT_TRUE(f.frame.Actions->Action("EditCopyCmd")->isEnabled());
    for (QAction *a : {f.frame.BoldButton,
                       f.frame.ItalicButton,
                       f.frame.UnderlineButton,
                       f.frame.BulletsButton,
                       f.frame.ProtectButton,
                       f.frame.AlignButtons[0]})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_FALSE(f.frame.FontName->isEnabled());
    EXPECT_FALSE(f.frame.FontSize->isEnabled());
    const int before = f.frame.pnRuler->MarkerLeft(TEditorRuler::FirstIndent);
    QWidget *marker = f.frame.pnRuler->MarkerWidget(TEditorRuler::FirstIndent);
    // A press and a release 26 pixels apart, with no move between them, must leave the first-line
    // marker where it was.
    QTest::mousePress(marker, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    QTest::mouseRelease(marker, Qt::LeftButton, Qt::NoModifier, QPoint(30, 4));
    EXPECT_EQ(f.frame.pnRuler->MarkerLeft(TEditorRuler::FirstIndent), before);
}

TEST(EditorStatus, CaretPositionAndModifiedMarker)
{
    Frame f;
    f.load("{\\rtf1 first line\\par second\\par}");
    f.select(10, 10);
    EXPECT_EQ(f.frame.StatusPanels[0]->text(), "Стр:   1   Кол:  11");
    f.select(13, 13);
    EXPECT_EQ(f.frame.StatusPanels[0]->text(), "Стр:   2   Кол:   3");
    EXPECT_EQ(f.frame.StatusPanels[1]->text(), "");
    QTest::keyClicks(f.frame.Editor, "z");
    // The second panel shows "Изменено" while the text is modified and goes blank once the flag is
    // cleared.
    EXPECT_EQ(f.frame.StatusPanels[1]->text(), "Изменено");
    f.frame.SetModified(false);
    EXPECT_EQ(f.frame.StatusPanels[1]->text(), "");
}

TEST(EditorCommands, TheTableGivesCaptionsHintsAndKeys)
{
    Frame f;
    const struct
    {
        const char *name, *caption, *hint, *key;
    } expected[] = {
            {"FileOpenCmd", "&Открыть...", "Открыть файл", "Ctrl+O"},
            {"FileSaveCmd", "&Сохранить", "Сохранить в файл", "Ctrl+S"},
            {"FileSaveAsCmd", "Сохранить как...", "Сохранить как", ""},
            {"FilePrintCmd", "&Печатать", "Печатать документ", "Ctrl+P"},
            {"EditUndoCmd", "&Отменить", "Отменить последние изменения", "Ctrl+Z"},
            {"EditCutCmd", "Вырезать", "Вырезать", "Ctrl+X"},
            {"EditCopyCmd", "Копировать", "Копировать в буфер", "Ctrl+C"},
            {"EditPasteCmd", "Вставить", "Вставить из буфера", "Ctrl+V"},
            {"actFormatVisible", "Форматирование", "", ""},
            {"actRulerVisible", "Линейка", "", ""},
    };
    for (const auto &e : expected) {
        QAction *a = f.frame.Actions->Action(e.name);
        ASSERT_TRUE(a) << e.name;
        EXPECT_EQ(a->text(), QString::fromUtf8(e.caption));
        // An empty hint skips the tooltip check; keys are always compared, and an empty key must
        // give an empty sequence.
        if (*e.hint)
            EXPECT_EQ(a->toolTip(), QString::fromUtf8(e.hint));
        EXPECT_EQ(a->shortcut(), QKeySequence(e.key)) << e.name;
    }
    // One run of each action hides the ruler and the format toolbar.
    f.frame.Actions->Run("actRulerVisible");
    EXPECT_FALSE(f.frame.RulerVisible());
    f.frame.Actions->Run("actFormatVisible");
    EXPECT_FALSE(f.frame.ToolBarVisible());
}

TEST(EditorFiles, OpenOverProtectedTextIsRefusedAndChangesNothing)
{
    QTemporaryDir dir;
    const QString other = dir.filePath("other.rtf");
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\\rtf1 other\\par}");
    file.close();
    Frame f;
    f.load();
    QTest::keyClicks(f.frame.Editor, "q"); // at the start: free text, now modified
    bool chosen = false;
    f.frame.ChooseFile = [&](bool, bool *) {
        chosen = true;
        return other;
    };
    // Opening is refused before any file is chosen, with one warning, because the current text
    // holds protected runs.
    f.frame.Actions->Run("FileOpenCmd");
    EXPECT_FALSE(chosen);
    EXPECT_EQ(f.warned.size(), 1);
    EXPECT_TRUE(f.frame.Modified());
    EXPECT_EQ(f.frame.FileName, "Без названия");
    EXPECT_TRUE(f.text().contains("PROT"));

    // free text opens, after the question about the changes
    Frame g;
    g.load("{\\rtf1 free\\par}");
    QTest::keyClicks(g.frame.Editor, "q");
    // The queued No answers the question about saving and drops the typed change; the chooser asks
    // for read-only, so the frame ends read-only.
    g.answers = {MsgButton::No};
    g.frame.ChooseFile = [&](bool, bool *readOnly) {
        *readOnly = true;
        return other;
    };
    g.frame.Actions->Run("FileOpenCmd");
    EXPECT_EQ(g.asked, QStringList{"Сохранить изменения в Без названия?"});
    EXPECT_EQ(g.text(), "other");
    EXPECT_EQ(g.frame.FileName, other);
    EXPECT_FALSE(g.frame.Modified());
    EXPECT_TRUE(g.frame.ReadOnly());
}

TEST(EditorFiles, SaveOfAnUntitledTextIsSaveAsAndPrintDoesNothing)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("order.rtf");
    Frame f;
    f.load("{\\rtf1 text\\par}");
    int opened = 0;
    f.frame.OpenWithShell = [&](const QString &) { ++opened; };
    // Printing an untitled text opens nothing; once the text is saved, printing hands the file to
    // the shell once.
    f.frame.Actions->Run("FilePrintCmd");
    EXPECT_EQ(opened, 0);
    f.select(0, 0);
    QTest::keyClicks(f.frame.Editor, "x");
    f.frame.ChooseFile = [&](bool forSaving, bool *) {
        EXPECT_TRUE(forSaving);
        return name;
    };
    // Save on an untitled text asks for a file with forSaving set, writes it and takes its name;
    // read back with rtf::Reader, the file starts with the typed x.
    f.frame.Actions->Run("FileSaveCmd");
    EXPECT_EQ(f.frame.FileName, name);
    EXPECT_FALSE(f.frame.Modified());
    QTextDocument saved;
    ASSERT_TRUE(rtf::Reader().readFile(name, &saved));
    EXPECT_EQ(saved.toPlainText(), "xtext");
    // an existing file is overwritten only on "yes"
    QTest::keyClicks(f.frame.Editor, "y");
    f.answers = {MsgButton::No};
    // Save As onto the same existing name asks before overwriting, and No leaves the text
    // modified.
    f.frame.Actions->Run("FileSaveAsCmd");
    EXPECT_EQ(f.asked.last(), "Перезаписать " + name);
    EXPECT_TRUE(f.frame.Modified());
    f.frame.Actions->Run("FilePrintCmd");
    EXPECT_EQ(opened, 1);
}

} // namespace

namespace {

// The sample order as the frame shows it; with VELMOR_SCREENSHOT_DIR set the picture is kept
// there, to be set beside a word processor's rendering of order.rtf.
TEST(EditorLook, ASampleOrderShowsWithItsHeadingListAndTable)
{
    QFile file(QStringLiteral(VELMOR_TEST_DATA "/order.rtf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    Frame f;
    f.frame.resize(900, 700);
    f.frame.AllowProtectedChange = true;
    f.frame.SetRichText(file.readAll());
    f.frame.AllowProtectedChange = false;
    f.select(2, 2);
    QTextDocument *doc = f.frame.Editor->document();
    // The first paragraph is centred; the loop counts blocks that belong to a list and blocks
    // inside a table whose text is "ФИО".
    EXPECT_EQ(doc->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    int listItems = 0, tables = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        listItems += b.textList() ? 1 : 0;
        tables += QTextCursor(b).currentTable() && b.text() == "ФИО" ? 1 : 0;
    }
    EXPECT_EQ(listItems, 2);
    EXPECT_EQ(tables, 1);
    // The picture is saved only when the variable is set.
    const QString dir = qEnvironmentVariable("VELMOR_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        f.frame.grab().save(dir + "/freditor-order.png");
}

} // namespace
