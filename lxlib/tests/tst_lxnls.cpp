/*
 * Checks the translation layer against a test catalogue: plain lookups, lookups by context and by
 * count, and in-place translation of a whole widget tree. The fixture sets LANGUAGE to "en" and
 * the message locale, then binds the test domain, so each test sees the same catalogue. TearDown
 * puts back the LANGUAGE value read in SetUp. The plural test switches language for each case
 * through LxSelectLanguage and passes the chosen pattern to FormatText. The widget test builds a
 * small main window and checks which strings change and which must stay untouched.
 */
#include <lxlib/lxnls.h>

#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <clocale>

namespace {

// Domain name of the test catalogue, used both for binding and for every lookup below.
const char kDomain[] = "lxtest";

// The test catalogue (locale/en/LC_MESSAGES/lxtest.mo beside the test program) in English.
class TranslationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved so TearDown can restore it; all tests share one process, so later tests would
        // otherwise inherit "en".
        m_language = qgetenv("LANGUAGE");
        qputenv("LANGUAGE", "en");
        std::setlocale(LC_MESSAGES, "C.UTF-8");
        // Bound after the environment is set, so the domain is bound under those settings.
        LxBindDomain(kDomain);
    }
    void TearDown() override { qputenv("LANGUAGE", m_language); }

    QByteArray m_language;
};

TEST_F(TranslationTest, TextsComeFromTheCatalogue)
{
    EXPECT_EQ(LxTrDomain(kDomain, QStringLiteral("Ошибка")), QStringLiteral("Error"));
    // A text the catalogue lacks comes back unchanged, not empty.
    EXPECT_EQ(LxTrDomain(kDomain, QStringLiteral("Нет такого текста")),
              QStringLiteral("Нет такого текста"));
    // A null text gives a null result rather than a catalogue lookup of the empty string.
    EXPECT_EQ(LxTrDomain(kDomain, QString()), QString());
    // A text the product's catalogue lacks stays Russian there too.
    EXPECT_EQ(LxTr("Нет такого текста"), QStringLiteral("Нет такого текста"));
}

// One Russian text with two meanings has a translation for each, told apart by a context.
TEST_F(TranslationTest, AContextChoosesBetweenTranslationsOfOneText)
{
    EXPECT_EQ(LxTrDomain(kDomain, QStringLiteral("По ширине")), QStringLiteral("Justify"));
    EXPECT_EQ(LxTrC("page", "По ширине", kDomain), QStringLiteral("Fit width"));
    // An unknown context falls back to the Russian source, not to the context-free "Justify".
    EXPECT_EQ(LxTrC("nowhere", "По ширине", kDomain), QStringLiteral("По ширине"));
}

// Ukrainian has three plural forms, English two; the registry's "ua" means Ukrainian.
TEST_F(TranslationTest, CountsTakeTheLanguagesPluralForm)
{
    struct Case
    {
        const char *language;
        qlonglong count;
        const char *text;
    };
    // Ukrainian needs three forms from two Russian patterns: 1 and 21 take the singular, 3, 24 and
    // 102 the few form, and 5, 11, 12 and 111 the many form. "ua" and "uk" must behave alike.
    const Case cases[] = {
            {"en", 1, "1 student"},
            {"en", 2, "2 students"},
            {"en", 0, "0 students"},
            {"ua", 1, "1 студент"},
            {"ua", 21, "21 студент"},
            {"ua", 3, "3 студенти"},
            {"ua", 24, "24 студенти"},
            {"ua", 5, "5 студентів"},
            {"ua", 11, "11 студентів"},
            {"ua", 12, "12 студентів"},
            {"uk", 111, "111 студентів"},
            {"uk", 102, "102 студенти"},
    };
    for (const Case &c : cases) {
        // Tags any failure with its language and count, since all cases share one EXPECT.
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.count));
        LxSelectLanguage(QString::fromLatin1(c.language));
        // The count picks the plural form; FormatText then puts the number into the %d slot.
        const QString pattern = LxTrN("%d студент", "%d студентов", c.count, kDomain);
        EXPECT_EQ(FormatText(pattern, {QString::number(c.count)}), QString::fromUtf8(c.text));
    }
    // The code is trimmed and lowercased, and "ua" maps to "uk"; other codes such as "ru" pass
    // through.
    EXPECT_EQ(LxLanguageCode(QStringLiteral(" UA ")), QStringLiteral("uk"));
    EXPECT_EQ(LxLanguageCode(QStringLiteral("ru")), QStringLiteral("ru"));
}

TEST_F(TranslationTest, TranslateComponentTouchesOnlyVisibleTexts)
{
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Карточка студента"));
    QMenu *menu = window.menuBar()->addMenu(QStringLiteral("Файл"));
    QAction *exit = menu->addAction(QStringLiteral("Выход"));
    // An action attached only to the window, not to a menu, checks that actions reached through
    // the window are translated too, tooltip included.
    QAction *save = new QAction(QStringLiteral("Сохранить"), &window);
    save->setToolTip(QStringLiteral("Сохранить изменения"));
    window.addAction(save);

    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    auto *label = new QLabel(QStringLiteral("Фамилия"));
    // The editor's text equals a catalogue entry on purpose: its tooltip must be translated while
    // its contents must not.
    auto *edit = new QLineEdit(QStringLiteral("Фамилия"));
    edit->setObjectName(QStringLiteral("edSurname"));
    edit->setToolTip(QStringLiteral("Фамилия"));
    auto *button = new QPushButton(QStringLiteral("Сохранить"));
    auto *group = new QGroupBox(QStringLiteral("Данные"));
    auto *tabs = new QTabWidget;
    tabs->addTab(new QWidget, QStringLiteral("Общие"));
    auto *grid = new QTableView;
    // The header labels live in the model, which is parented to the grid, so the walk has to reach
    // model headers.
    auto *model = new QStandardItemModel(0, 2, grid);
    model->setHorizontalHeaderLabels({QStringLiteral("Группа"), QStringLiteral("Курс")});
    grid->setModel(model);
    // Dynamic properties holding SQL and a date format match no visible text and must survive the
    // walk.
    grid->setProperty("SelectSQL", QStringLiteral("select * from STUDENTS"));
    grid->setProperty("DisplayFormat", QStringLiteral("dd.MM.yyyy"));
    for (QWidget *child : std::initializer_list<QWidget *>{label, edit, button, group, tabs, grid})
        layout->addWidget(child);
    window.setCentralWidget(central);

    TranslateComponent(&window, kDomain);

    EXPECT_EQ(window.windowTitle(), QStringLiteral("Student card"));
    EXPECT_EQ(menu->title(), QStringLiteral("File"));
    EXPECT_EQ(exit->text(), QStringLiteral("Exit"));
    EXPECT_EQ(save->text(), QStringLiteral("Save"));
    EXPECT_EQ(save->toolTip(), QStringLiteral("Save the changes"));
    EXPECT_EQ(label->text(), QStringLiteral("Surname"));
    EXPECT_EQ(edit->toolTip(), QStringLiteral("Surname"));
    EXPECT_EQ(button->text(), QStringLiteral("Save"));
    EXPECT_EQ(group->title(), QStringLiteral("Data"));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("General"));
    EXPECT_EQ(model->horizontalHeaderItem(0)->text(), QStringLiteral("Group"));
    EXPECT_EQ(model->horizontalHeaderItem(1)->text(), QStringLiteral("Year"));

    // Data, names, SQL and formats stay as they are.
    EXPECT_EQ(edit->text(), QStringLiteral("Фамилия"));
    EXPECT_EQ(edit->objectName(), QStringLiteral("edSurname"));
    EXPECT_EQ(grid->property("SelectSQL").toString(), QStringLiteral("select * from STUDENTS"));
    EXPECT_EQ(grid->property("DisplayFormat").toString(), QStringLiteral("dd.MM.yyyy"));
}

} // namespace
