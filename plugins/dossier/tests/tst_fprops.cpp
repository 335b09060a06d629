/*
 * Drives the dossier's property tree (TFProps) over a fixture database, using a field dictionary
 * and a layout written here. The tests check which rows it builds and how they are drawn, how each
 * in-place editor writes into the card, and what rows that cannot be bound or may not change do.
 * They also cover how keys, clicks and the caption splitter move the focus and the edit, and which
 * settings are saved and restored. Every test first gets the card from build(), or from start()
 * followed by makeTree(), so the card exists before a tree is built over it. The helpers reach a
 * row's value index, its editor and the editor's Qt control by field name.
 */
#include "dossierfixture.h"

#include "basefield.h"
#include "dossierlayout.h"
#include "fmstudentlist.h"
#include "fprops.h"
#include "inplcheckfield.h"
#include "inpldatefield.h"
#include "inpllookupcombofield.h"
#include "inplmemofield.h"
#include "inplstringfield.h"
#include "multilinebasefield.h"
#include "propertyeditlink.h"
#include "propsmodel.h"
#include "propstree.h"

#include <lxlib/xmlinifile.h>
#include <velmfb/dataset.h>
#include <velmlib/lxfields.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDomDocument>
#include <QFile>
#include <QFont>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Every kind of editor, a definition with a history, one whose column STUDENTS lacks and a
// lookup whose query cannot run.
const char *const FieldsXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<Fields>
  <Field Name="FIO" CardCaption="ФИО" ControlType="0"><History Table="HS_FIO"/></Field>
  <Field Name="LASTNAME" ControlType="0"/>
  <Field Name="PHONE" ControlType="0"/>
  <Field Name="NOTE" ControlType="1"/>
  <Field Name="SEX" ControlType="2"><Item Value="М">мужской</Item><Item Value="Ж">женский</Item></Field>
  <Field Name="COURSE" ControlType="2"><History Table="HS_COURSE"/>
    <Item Value="1">первый</Item><Item Value="2">второй</Item></Field>
  <Field Name="HOSTEL" ControlType="3"/>
  <Field Name="BIRTHDATE" CardCaption="Дата рождения" ControlType="6"/>
  <Field Name="DEPARTMENT" ControlType="5" Origin="DEPARTMENTID"
         LookupSQL="select DEPARTMENTID, DEPARTMENT from GUIDE_DEPARTMENT order by DEPARTMENTID"/>
  <Field Name="BADLOOKUP" CardCaption="Регион проживания" ControlType="5" Origin="REGIONID"
         LookupSQL="select REGIONID, REGION from NO_SUCH_TABLE"/>
  <Field Name="NOCOLUMN" ControlType="0" Origin="NO_SUCH_COLUMN"/>
  <Field Name="SNILS" ControlType="0" EditMask="999-999-999 99;0;_"/>
  <Field Name="PHOTO" ControlType="4"/>
</Fields>)";

// Two sections over the dictionary above. The first mixes a required field, a read-only field, a
// hidden field, a hidden subsection, a field whose column STUDENTS lacks and a name the dictionary
// lacks, so the first test can check which rows survive. Only NOTE and PHOTO set a row height.
const char *const LayoutXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<Dossier>
  <Sections>
    <Section Label="Личные данные" ID="Personal">
      <Field Name="FIO" Label="ФИО" Required="1"/>
      <Field Name="LASTNAME" Label="Фамилия" ReadOnly="1"/>
      <Field Name="SEX" Label="Пол"/>
      <Field Name="BIRTHDATE" Label="Дата рождения"/>
      <Field Name="PHONE" Label="Телефон" Visible="0"/>
      <Section Label="Скрытый раздел" ID="Hidden" Visible="0">
        <Field Name="NOTE" Label="Не видна"/>
      </Section>
      <Field Name="NOCOLUMN" Label="Без столбца"/>
      <Field Name="UNKNOWN" Label="Нет в справочнике"/>
    </Section>
    <Section Label="Учёба" ID="Study">
      <Field Name="COURSE" Label="Курс"/>
      <Field Name="DEPARTMENT" Label="Факультет"/>
      <Field Name="HOSTEL" Label="Общежитие"/>
      <Field Name="NOTE" Label="Примечание" Height="48"/>
      <Field Name="SNILS" Label="СНИЛС"/>
      <Field Name="BADLOOKUP" Label="Регион"/>
      <Field Name="PHOTO" Label="Фото" Height="146"/>
    </Section>
  </Sections>
</Dossier>)";

// Adds the dictionary, the layout and the tree to the dossier fixture. The dictionary and layout
// are loaded once per test, while the tree is rebuilt each time makeTree runs.
class FPropsTest : public DossierFixture
{
protected:
    void SetUp() override
    {
        // A failed assertion inside a helper only returns from that helper, so the wrapper is what
        // stops this SetUp as well.
        ASSERT_NO_FATAL_FAILURE(DossierFixture::SetUp());
        // The rights of the installation: without them even SYSDBA may change nothing.
        const QString rights = QStringLiteral(VELMOR_BIN_DIR "/../options/rights.cml");
        // The rights file is copied only when the options folder lacks it, so a copy already there
        // is kept. A failed copy stops the test and names the source path.
        if (!QFile::exists(m_options.filePath("rights.cml")))
            ASSERT_TRUE(QFile::copy(rights, m_options.filePath("rights.cml")))
                    << "no " << rights.toStdString();
    }
    void TearDown() override
    {
        // The tree is destroyed before the fixture's own teardown, so it goes while the card it
        // was built over still exists.
        m_props.reset();
        DossierFixture::TearDown();
    }

    // The card shown for the register's current student, and the tree built from the
    // layout above, shown and active.
    void build()
    {
        // start() gives the card; the tree is built only after Show(), over the card's current
        // student.
        ASSERT_NO_FATAL_FAILURE(start());
        m_card->Show();
        ASSERT_NO_FATAL_FAILURE(makeTree());
    }

    void makeTree()
    {
        // The dictionary and layout are loaded only while the dictionary is empty, so a second
        // makeTree in one test reuses them. The dictionary is written to a file because
        // LoadFromFile takes a path; the layout is parsed from memory, with the dictionary to
        // resolve its names.
        if (m_fields.Count() == 0) {
            const QString fileName = m_options.filePath("test-fields.xml");
            QFile file(fileName);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(FieldsXml);
            file.close();
            m_fields.LoadFromFile(fileName);
            m_layout.LoadFromData(LayoutXml, QStringLiteral("pers.xml"), &m_fields);
        }
        // Build must follow construction and come before show(), because the rows come from the
        // layout and dictionary.
        m_props = std::make_unique<TFProps>(*m_card);
        m_props->Build(m_layout, m_fields);
        m_props->resize(600, 900);
        m_props->show();
        m_props->activateWindow();
        // Later key and mouse events need an active window; if the window never becomes active the
        // test stops here.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_props.get()));
    }

public:
    TPropsTree &tree() const { return *m_props->Tree(); }
    TBaseField *editor(const QString &name) const { return m_props->Editor(name); }
    // Returns the editor's control when it is a T, otherwise the first T among its children (for
    // example the line edit inside a composite control), or null when the control is null. The
    // named editor must exist.
    template<class T>
    T *control(const QString &name) const
    {
        QWidget *control = editor(name)->Control();
        if (auto *widget = qobject_cast<T *>(control))
            return widget;
        return control ? control->findChild<T *>() : nullptr;
    }
    // Starts editing the value cell of the named row and returns whether editing began.
    bool begin(const QString &name) { return tree().BeginEdit(m_props->ValueIndex(name), false); }
    // The value cell's rectangle in viewport coordinates, as mouse clicks on the viewport need.
    QRect cell(const QString &name) const { return tree().visualRect(m_props->ValueIndex(name)); }
    // The column-0 texts of the parent's children, in row order. An invalid parent gives the
    // top-level sections.
    QStringList labels(const QModelIndex &parent) const
    {
        QStringList labels;
        const TPropsModel &model = *m_props->Model();
        for (int row = 0; row < model.rowCount(parent); ++row)
            labels << model.index(row, 0, parent).data().toString();
        return labels;
    }

protected:
    TLxFields m_fields;
    TDossierLayout m_layout;
    std::unique_ptr<TFProps> m_props;
};

TEST_F(FPropsTest, BuildsTheVisibleRowsOfTheLayoutWithTheirDrawingRules)
{
    ASSERT_NO_FATAL_FAILURE(build());
    const TPropsModel &model = *m_props->Model();
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Поле");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Значение");
    EXPECT_EQ(labels({}), QStringList({"Личные данные", "Учёба"}));
    const QModelIndex personal = model.index(0, 0);
    // Invisible rows and sections are left out, so is the field the repository lacks.
    EXPECT_EQ(labels(personal),
              QStringList({"ФИО", "Фамилия", "Пол", "Дата рождения", "Без столбца"}));
    // The caption column starts at the tree's default width, which must leave at least 150 pixels.
    EXPECT_EQ(tree().columnWidth(0), m_props->DefaultCaptionWidth());
    EXPECT_GE(m_props->DefaultCaptionWidth(), 150);

    // Sections span both columns and start expanded; required captions are bold, captions of
    // a field with a history blue.
    EXPECT_TRUE(tree().isFirstColumnSpanned(0, {}));
    EXPECT_TRUE(tree().isExpanded(personal));
    const QModelIndex fio = m_props->ValueIndex("FIO").siblingAtColumn(0);
    const QModelIndex sex = m_props->ValueIndex("SEX").siblingAtColumn(0);
    EXPECT_TRUE(fio.data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(sex.data(Qt::FontRole).isValid());
    EXPECT_EQ(fio.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
    EXPECT_EQ(sex.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
    // Section rows are filled grey; caption cells of fields set no font unless the field is
    // required.
    EXPECT_EQ(personal.data(Qt::BackgroundRole).value<QColor>(), QColor(0xC0, 0xC0, 0xC0));
    // The value cell shows the card's value for the current student of the fixture's register.
    EXPECT_EQ(m_props->ValueIndex("FIO").data().toString(), "Андреев");

    // Rows are tall enough for their controls at this font, and for the layout's height.
    const QFontMetrics metrics = tree().fontMetrics();
    // Each kind of single-line control is compared with its own size hint, so a font change that
    // grows a control is caught.
    for (const char *name : {"FIO", "SEX", "BIRTHDATE", "DEPARTMENT", "HOSTEL"})
        EXPECT_GE(cell(name).height(), editor(name)->Control()->sizeHint().height()) << name;
    // NOTE's layout height of 48 is scaled by the tree's font metrics before the comparison.
    EXPECT_GE(cell("NOTE").height(), TPropertyEditLink::Scaled(48, metrics));
    EXPECT_GE(cell("PHOTO").height(), 140);
    // Grabbing the tree paints every row and editor kind once.
    EXPECT_TRUE(m_props->VST()->grab().width() > 0); // paints every kind without failing
}

TEST_F(FPropsTest, RowsThatCannotBeBoundShowButWriteNothing)
{
    ASSERT_NO_FATAL_FAILURE(build());
    // A lookup whose query fails is reported, naming the field and the database's words.
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_TRUE(Errors.at(0).contains("Регион проживания")) << Errors.at(0).toStdString();
    EXPECT_TRUE(Errors.at(0).contains("NO_SUCH_TABLE")) << Errors.at(0).toStdString();
    // Both rows keep an editor but are neither bound nor editable. Whether editing starts on them
    // is left open; only ending it must succeed.
    for (const char *name : {"BADLOOKUP", "NOCOLUMN"}) {
        SCOPED_TRACE(name);
        TBaseField *field = editor(name);
        ASSERT_NE(field, nullptr);
        EXPECT_FALSE(field->Bound());
        EXPECT_FALSE(field->Editable());
        begin(name);
        EXPECT_TRUE(tree().EndEdit());
    }
    // Text put into the read-only control by code is dropped on EndEdit, so the control shows the
    // unbound row's empty value again and the card has nothing pending.
    auto *edit = control<QLineEdit>("NOCOLUMN");
    ASSERT_TRUE(begin("NOCOLUMN"));
    EXPECT_TRUE(edit->isReadOnly());
    edit->setText("что-то");
    EXPECT_TRUE(m_props->EndEdit());
    EXPECT_EQ(edit->text(), "");
    EXPECT_FALSE(m_card->ChangesPending());
    // Reload rebinds the rows without running the failing lookup's report again.
    EXPECT_EQ(Errors.size(), 1); // reloading does not report the lookup again
    m_props->Reload();
    EXPECT_EQ(Errors.size(), 1);

    // The card goes on working.
    EXPECT_TRUE(m_card->CanModify());
    EXPECT_TRUE(editor("FIO")->Editable());
    ASSERT_TRUE(begin("FIO"));
    EXPECT_EQ(tree().EditingField(), editor("FIO"));
    control<QLineEdit>("FIO")->setText("Андреева");
    EXPECT_TRUE(m_props->EndEdit());
    EXPECT_EQ(Errors.size(), 1) << Errors.join("\n").toStdString();
    EXPECT_EQ(m_card->Value("FIO").toString(), "Андреева");
}

TEST_F(FPropsTest, EachKindOfEditorWritesWhatTheCardStores)
{
    ASSERT_NO_FATAL_FAILURE(build());
    // One editor kind per case. column is the card column read back, which differs from the row
    // name where the field has an Origin, as DEPARTMENT's DEPARTMENTID does. type acts on the
    // control while its row is being edited.
    struct Case
    {
        const char *name;
        const char *column;
        std::function<void(FPropsTest &)> type;
        QVariant expected;
    };
    // The popup is closed first, so a popup left open by the edit does not hold the old choice. A
    // text that is not in the list gives index -1 and no choice.
    const auto choose = [](const char *name, const char *text) {
        return [name, text](FPropsTest &test) {
            QComboBox *combo = test.control<QComboBox>(name);
            combo->hidePopup();
            combo->setCurrentIndex(combo->findText(QString::fromUtf8(text)));
        };
    };
    // The text is cleared with select-all and Delete, and the cursor is moved home so a masked
    // edit fills from its first position. Latin text such as "05032001" is typed key by key;
    // Cyrillic text such as FIO's is inserted whole.
    const auto keys = [](const char *name, const char *text) {
        return [name, text](FPropsTest &test) {
            QLineEdit *edit = test.control<QLineEdit>(name);
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            edit->home(false);
            // The test's key events carry Latin letters only.
            const QString typed = QString::fromUtf8(text);
            if (typed.toLatin1() == QByteArray(text))
                QTest::keyClicks(edit, typed);
            else
                edit->insert(typed);
        };
    };
    // BIRTHDATE's keys 05032001 fill the date mask as day, month and year, giving 5 March 2001.
    // DEPARTMENT stores the id of the department chosen by its text.
    const Case cases[] = {
            {"FIO", "FIO", keys("FIO", "Андреев Пётр"), QString("Андреев Пётр")},
            {"SEX", "SEX", choose("SEX", "женский"), QString("Ж")},
            // A list of a numeric column stores the number.
            {"COURSE", "COURSE", choose("COURSE", "второй"), 2},
            {"DEPARTMENT", "DEPARTMENTID", choose("DEPARTMENT", "Педиатрический факультет"), 2},
            {"BIRTHDATE", "BIRTHDATE", keys("BIRTHDATE", "05032001"), QDate(2001, 3, 5)},
            {"SNILS",
             "SNILS",
             keys("SNILS", "12345678901"),
             QString("12345678901")}, // the mask keeps no literals
            {"NOTE",
             "NOTE",
             [](FPropsTest &test) {
                 test.control<QPlainTextEdit>("NOTE")->setPlainText("первая\nвторая");
             },
             QString("первая\nвторая")},
            {"HOSTEL",
             "HOSTEL",
             [](FPropsTest &test) { test.control<QCheckBox>("HOSTEL")->setChecked(true); },
             1},
    };
    // The cases run in order on one card, so each edit adds to the earlier ones before the final
    // Save.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(begin(c.name));
        c.type(*this);
        ASSERT_TRUE(m_props->EndEdit());
        EXPECT_FALSE(m_props->Editing());
        const QVariant value = m_card->Value(c.column);
        // Integer expectations are compared as 64-bit numbers, so the test does not depend on
        // which integer type the card holds; the type name is printed on failure.
        if (c.expected.typeId() == QMetaType::Int)
            EXPECT_EQ(value.toLongLong(), c.expected.toLongLong()) << value.typeName();
        else
            EXPECT_EQ(value, c.expected) << value.toString().toStdString();
    }
    // The cells show the choice, not the stored value.
    EXPECT_EQ(m_props->ValueIndex("SEX").data().toString(), "женский");
    EXPECT_EQ(m_props->ValueIndex("DEPARTMENT").data().toString(), "Педиатрический факультет");
    // The date cell shows day.month.year.
    EXPECT_EQ(m_props->ValueIndex("BIRTHDATE").data().toString(), "05.03.2001");

    // Unticking stores 0; an emptied date stores null.
    ASSERT_TRUE(begin("HOSTEL"));
    control<QCheckBox>("HOSTEL")->setChecked(false);
    ASSERT_TRUE(m_props->EndEdit());
    EXPECT_EQ(m_card->Value("HOSTEL").toString(), "0");
    ASSERT_TRUE(begin("BIRTHDATE"));
    control<QLineEdit>("BIRTHDATE")->clear();
    ASSERT_TRUE(m_props->EndEdit());
    EXPECT_TRUE(m_card->Value("BIRTHDATE").isNull());

    // Saved, the values reach the database.
    ASSERT_TRUE(m_card->Save());
    // The concatenation traces the stored values: SEX "Ж", COURSE 2, DEPARTMENTID 2 and HOSTEL 0
    // after unticking give "Ж220".
    EXPECT_EQ(scalar("select SEX || COURSE || DEPARTMENTID || HOSTEL from STUDENTS where STUDENTID "
                     "= 101")
                      .toString(),
              "Ж220");
}

TEST_F(FPropsTest, PassingThroughTheRowsWritesNothing)
{
    // A value the editor cannot show as stored (one the mask does not fit, an empty check
    // box) used to be written back as shown by merely passing through its row, and for a
    // selection an unticked box became "0" for every selected student.
    sql("update STUDENTS set SNILS = 'abc', HOSTEL = null, COURSE = 5 where STUDENTID = 101");
    // The update comes before start() so the card loads values its editors cannot show: 'abc' does
    // not fit SNILS's mask, a null HOSTEL, and COURSE 5, which is not among the list's items 1 and
    // 2.
    ASSERT_NO_FATAL_FAILURE(start());
    // The same walk runs first on one student, then on a selection of rows 0, 2 and 4, which turns
    // the card to Multiple mode. The tree is rebuilt for each mode.
    for (bool selection : {false, true}) {
        SCOPED_TRACE(selection ? "selection" : "one student");
        if (selection)
            mark({0, 2, 4});
        m_card->Show();
        ASSERT_EQ(m_card->Mode(), selection ? TDossierMode::Multiple : TDossierMode::Single);
        m_props.reset();
        ASSERT_NO_FATAL_FAILURE(makeTree());
        // Every field row is begun and ended without changing anything. begin's result is not
        // checked because some rows refuse editing. After each row the card must still have
        // nothing pending.
        for (TPropsNode *node : m_props->Model()->Fields()) {
            SCOPED_TRACE(node->name.toStdString());
            begin(node->name);
            ASSERT_TRUE(m_props->EndEdit());
            EXPECT_FALSE(m_card->ChangesPending());
        }
    }
    // coalesce turns the still-null HOSTEL into the text 'null', so "abc5null" proves all three
    // columns are untouched.
    EXPECT_EQ(scalar("select SNILS || COURSE || coalesce(HOSTEL, 'null') from STUDENTS "
                     "where STUDENTID = 101")
                      .toString(),
              "abc5null");
}

TEST_F(FPropsTest, ATextTheColumnCannotTakeIsRefusedAndStaysForCorrection)
{
    ASSERT_NO_FATAL_FAILURE(build());
    ASSERT_TRUE(begin("BIRTHDATE"));
    // 31 February is no date, so the card's column refuses it.
    QTest::keyClicks(control<QLineEdit>("BIRTHDATE"), "31022001");
    EXPECT_FALSE(m_props->EndEdit());
    EXPECT_TRUE(m_props->Editing());
    // The error names the field by its dictionary CardCaption. The edit stays open and keeps the
    // typed text, shown through the mask's dots.
    ASSERT_EQ(Errors.size(), 2); // the failing lookup, then the date
    EXPECT_TRUE(Errors.at(1).contains("Дата рождения")) << Errors.at(1).toStdString();
    EXPECT_EQ(control<QLineEdit>("BIRTHDATE")->displayText(), "31.02.2001");
    EXPECT_FALSE(m_card->ChangesPending());
}

TEST_F(FPropsTest, EnterWritesAndEditsTheNextRowEscapeCancels)
{
    ASSERT_NO_FATAL_FAILURE(build());
    ASSERT_TRUE(begin("FIO"));
    QLineEdit *fio = control<QLineEdit>("FIO");
    fio->selectAll();
    fio->insert("Андреев А.");
    // Return writes the value and then opens the editor of the next row.
    QTest::keyClick(fio, Qt::Key_Return);
    EXPECT_EQ(m_card->Value("FIO").toString(), "Андреев А.");
    // The next row that takes the focus, read-only as it is, is edited now.
    EXPECT_EQ(tree().EditingIndex(), m_props->ValueIndex("LASTNAME"));
    EXPECT_EQ(tree().currentIndex(), m_props->ValueIndex("LASTNAME"));
    EXPECT_TRUE(control<QLineEdit>("LASTNAME")->isVisible());
    EXPECT_FALSE(fio->isVisible());

    // The last row of a section goes on into the next section.
    ASSERT_TRUE(begin("NOCOLUMN"));
    // NOCOLUMN is the last visible row of the first section, since PHONE and the hidden subsection
    // are left out; Enter works like Return.
    QTest::keyClick(control<QLineEdit>("NOCOLUMN"), Qt::Key_Enter);
    EXPECT_EQ(tree().EditingIndex(), m_props->ValueIndex("COURSE"));

    ASSERT_TRUE(begin("BIRTHDATE"));
    QLineEdit *date = control<QLineEdit>("BIRTHDATE");
    QTest::keyClicks(date, "01012000");
    // Escape drops the typed date: the card's value stays null, the control shows only the mask's
    // dots, and the focus stays on the row.
    QTest::keyClick(date, Qt::Key_Escape);
    EXPECT_FALSE(m_props->Editing());
    EXPECT_TRUE(m_card->Value("BIRTHDATE").isNull());
    EXPECT_EQ(date->text(), "..");
    EXPECT_EQ(tree().currentIndex(), m_props->ValueIndex("BIRTHDATE"));
}

TEST_F(FPropsTest, TheTreeKeysMoveOnlyBetweenFieldValues)
{
    ASSERT_NO_FATAL_FAILURE(build());
    m_props->FocusFirstField(false);
    EXPECT_EQ(tree().currentIndex(), m_props->ValueIndex("FIO"));
    QTest::keyClick(&tree(), Qt::Key_Up); // nothing above the first field
    EXPECT_EQ(tree().currentIndex(), m_props->ValueIndex("FIO"));
    QTest::keyClick(&tree(), Qt::Key_Down);
    EXPECT_EQ(tree().currentIndex(), m_props->ValueIndex("LASTNAME"));
    // PHONE is hidden, so three steps down from LASTNAME pass SEX and BIRTHDATE and reach
    // NOCOLUMN.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(&tree(), Qt::Key_Down);
    EXPECT_EQ(tree().currentIndex(), m_props->ValueIndex("NOCOLUMN"));
    QTest::keyClick(&tree(), Qt::Key_Down); // over the section row
    EXPECT_EQ(tree().currentIndex(), m_props->ValueIndex("COURSE"));
    QTest::keyClick(&tree(), Qt::Key_Up);
    EXPECT_EQ(tree().currentIndex(), m_props->ValueIndex("NOCOLUMN"));
    // Tab moves down like the Down key.
    QTest::keyClick(&tree(), Qt::Key_Tab);
    EXPECT_EQ(tree().currentIndex(), m_props->ValueIndex("COURSE"));

    // Collapsed rows are skipped.
    QTest::keyClick(&tree(), Qt::Key_Up);
    tree().collapse(m_props->Model()->index(1, 0));
    QTest::keyClick(&tree(), Qt::Key_Down);
    EXPECT_EQ(tree().currentIndex(), m_props->ValueIndex("NOCOLUMN"));
    tree().expandAll();

    // Return and F2 on a focused value both start editing it.
    QTest::keyClick(&tree(), Qt::Key_Return);
    EXPECT_EQ(tree().EditingIndex(), m_props->ValueIndex("NOCOLUMN"));
    m_props->CancelEdit();
    QTest::keyClick(&tree(), Qt::Key_F2);
    EXPECT_TRUE(m_props->Editing());
}

TEST_F(FPropsTest, AClickOnAValueEditsItAndTicksACheckBoxOnlyWhereTheRecordMayChange)
{
    ASSERT_NO_FATAL_FAILURE(build());
    // A single click both opens the check box's editor and toggles it from unticked to ticked.
    QTest::mouseClick(tree().viewport(), Qt::LeftButton, {}, cell("HOSTEL").center());
    EXPECT_EQ(tree().EditingIndex(), m_props->ValueIndex("HOSTEL"));
    EXPECT_TRUE(control<QCheckBox>("HOSTEL")->isChecked());
    // A click on another value ends this edit, writing it.
    QTest::mouseClick(tree().viewport(), Qt::LeftButton, {}, cell("FIO").center());
    EXPECT_EQ(tree().EditingIndex(), m_props->ValueIndex("FIO"));
    EXPECT_EQ(m_card->Value("HOSTEL").toString(), "1");
    // A click on a caption moves the focus to its value without editing.
    QTest::mouseClick(tree().viewport(),
                      Qt::LeftButton,
                      {},
                      tree().visualRect(m_props->ValueIndex("SEX").siblingAtColumn(0)).center());
    EXPECT_FALSE(m_props->Editing());
    EXPECT_EQ(tree().currentIndex(), m_props->ValueIndex("SEX"));

    // No student in the register: nothing may change, the click ticks nothing.
    m_props.reset();
    sql("delete from STUDENTS");
    m_window->Students()->reopen();
    m_card->Show();
    ASSERT_FALSE(m_card->CanModify());
    ASSERT_NO_FATAL_FAILURE(makeTree());
    QTest::mouseClick(tree().viewport(), Qt::LeftButton, {}, cell("HOSTEL").center());
    EXPECT_FALSE(control<QCheckBox>("HOSTEL")->isChecked());
    EXPECT_FALSE(editor("FIO")->Editable());
    // With nothing editable the click starts no write, and ending the edit still succeeds.
    EXPECT_TRUE(m_props->EndEdit());
}

TEST_F(FPropsTest, ReadOnlyRowsWriteNothing)
{
    ASSERT_NO_FATAL_FAILURE(build());
    // The value is captured before the edit, so the control's text can also be checked to come
    // back to it.
    const QVariant before = m_card->Value("LASTNAME");
    ASSERT_TRUE(begin("LASTNAME"));
    QLineEdit *edit = control<QLineEdit>("LASTNAME");
    EXPECT_TRUE(edit->isReadOnly());
    edit->setText("Другой"); // as a program could
    EXPECT_TRUE(m_props->EndEdit());
    EXPECT_FALSE(m_card->ChangesPending());
    EXPECT_EQ(m_card->Value("LASTNAME"), before);
    EXPECT_EQ(edit->text(), before.toString());
}

TEST_F(FPropsTest, TheHistoryButtonWaitsUntilANewStudentIsSaved)
{
    ASSERT_NO_FATAL_FAILURE(build());
    // Only fields with a History element in the dictionary get a button: FIO and COURSE have one,
    // SEX does not.
    QToolButton *button = editor("FIO")->HistoryButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(editor("SEX")->HistoryButton(), nullptr);
    EXPECT_TRUE(button->isEnabled());
    // While FIO is edited, a click emits the request once, carrying FIO's editor.
    QSignalSpy requested(m_props.get(), &TFProps::HistoryRequested);
    ASSERT_TRUE(begin("FIO"));
    button->click();
    ASSERT_EQ(requested.size(), 1);
    EXPECT_EQ(requested.at(0).at(0).value<TBaseField *>(), editor("FIO"));

    // The edit is cancelled before NewStudent. Reload then shows the unsaved student, whose
    // history buttons are disabled with the explanatory tooltip. click() on a disabled button
    // emits nothing.
    m_props->CancelEdit();
    m_card->NewStudent();
    m_props->Reload();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->toolTip(), TBaseField::NoHistoryBeforeSaveText());
    EXPECT_FALSE(editor("COURSE")->HistoryButton()->isEnabled());
    button->click();
    EXPECT_EQ(requested.size(), 1);
    // The new student's fields are editable.
    EXPECT_TRUE(editor("FIO")->Editable());
}

TEST_F(FPropsTest, TheColumnWidthAndTheExpandedSectionsComeBack)
{
    ASSERT_NO_FATAL_FAILURE(build());
    tree().setColumnWidth(0, 222);
    tree().collapse(m_props->Model()->index(1, 0));
    QDomDocument document;
    TXMLIniFile settings(document);
    // Settings go under the given section: VSTColWidth holds the caption width, and the Sections
    // subsection holds one flag per section ID, true when expanded. The read defaults are the
    // opposite of the expected values, so a missing key fails.
    m_props->SaveSettings(settings, "TfmDossier");
    EXPECT_EQ(settings.ReadInteger("TfmDossier", "VSTColWidth", 0), 222);
    EXPECT_TRUE(settings.ReadBool("TfmDossier\\Sections", "Personal", false));
    EXPECT_FALSE(settings.ReadBool("TfmDossier\\Sections", "Study", true));

    // A fresh tree starts at the default width and with every section expanded; LoadSettings
    // restores both and puts the focus on the first field.
    m_props.reset();
    ASSERT_NO_FATAL_FAILURE(makeTree());
    EXPECT_NE(tree().columnWidth(0), 222);
    m_props->LoadSettings(settings, "TfmDossier");
    EXPECT_EQ(tree().columnWidth(0), 222);
    EXPECT_TRUE(tree().isExpanded(m_props->Model()->index(0, 0)));
    EXPECT_FALSE(tree().isExpanded(m_props->Model()->index(1, 0)));
    EXPECT_EQ(tree().currentIndex(), m_props->ValueIndex("FIO"));

    // A section the settings do not know starts expanded.
    QDomDocument empty;
    TXMLIniFile none(empty);
    m_props->LoadSettings(none, "TfmDossier");
    EXPECT_TRUE(tree().isExpanded(m_props->Model()->index(1, 0)));
}

TEST_F(FPropsTest, TheSplitterAtTheCaptionEdgeDragsItsWidth)
{
    ASSERT_NO_FATAL_FAILURE(build());
    const int edge = tree().columnWidth(0);
    const int y = cell("FIO").center().y();
    QTest::mouseMove(tree().viewport(), QPoint(edge, y));
    EXPECT_EQ(tree().viewport()->cursor().shape(), Qt::SplitHCursor);
    // Pressing at the caption column's edge starts a drag rather than an edit.
    QTest::mousePress(tree().viewport(), Qt::LeftButton, {}, QPoint(edge, y));
    // The move is built by hand so it carries the held left button.
    QMouseEvent move(QEvent::MouseMove,
                     QPointF(edge + 40, y),
                     tree().viewport()->mapToGlobal(QPointF(edge + 40, y)),
                     Qt::NoButton,
                     Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(tree().viewport(), &move);
    QTest::mouseRelease(tree().viewport(), Qt::LeftButton, {}, QPoint(edge + 40, y));
    EXPECT_EQ(tree().columnWidth(0), edge + 41);
    EXPECT_FALSE(m_props->Editing());
}

TEST(InplStringField, ConvertsTheCardsEditMasks)
{
    // Per the expectations: the card's "9" becomes "0" and "0" becomes "9"; "L" becomes "A" and
    // "a" becomes "n"; an escaped character is kept. The middle part 1 or 0 sets keepLiterals, and
    // a mask with no blank part gets "_".
    const auto snils = TInplStringField::ConvertEditMask("999-999-999 99;1;_");
    EXPECT_EQ(snils.inputMask, "000-000-000 00;_");
    EXPECT_TRUE(snils.keepLiterals);
    const auto inn = TInplStringField::ConvertEditMask("000000;0;*");
    EXPECT_EQ(inn.inputMask, "999999;*");
    EXPECT_FALSE(inn.keepLiterals);
    EXPECT_EQ(TInplStringField::ConvertEditMask(">LL\\9a").inputMask, ">AA\\9n;_");
}

} // namespace
