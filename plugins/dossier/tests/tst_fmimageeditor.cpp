/*
 * Tests the photo editor TfmImageEditor on its own and as opened from the dossier card, with
 * scanning limited to SANE's test backend by a global environment that points SANE at a temporary
 * configuration. Pictures are built in memory and either encoded in a given format to feed
 * LoadFromField, or saved to temporary files for the load action, whose file choice is replaced.
 * Checks cover zoom, preview, frame dragging, quality and clearing, and rejection of non-picture
 * data with an error. They also cover fitting on load, the kept quality setting, the card's photo
 * stored as JPEG or null, a damaged stored photo, and scans that succeed or fail mid-read.
 */
#include "dossierfixture.h"
#include "fmdossier.h"
#include "fmimageeditor.h"

#include <lxlib/lxscanner.h>
#include <lxlib/scansettingsdialog.h>
#include <lxlib/uedbr.h>
#include <lxlib/zimage.h>
#include <velmlib/windowactions.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QImageWriter>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Encodes the image in the named format through an in-memory buffer and returns the bytes as a
// field would hold them.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return data;
}

// Returns a plain RGB32 picture of one colour.
QImage picture(int width, int height, QColor colour = QColor(90, 160, 60))
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Every editor of this program sees SANE's "test" backend alone (two virtual devices), never a
// real scanner; SANE reads the folder when it starts, once per process.
class SaneTestBackend : public ::testing::Environment
{
public:
    // Writes a dll.conf listing only the test backend and sets SANE_CONFIG_DIR to its folder
    // before any test runs. The folder lives as long as this environment object, which gtest keeps
    // until the program ends.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QFile conf(m_dir.filePath("dll.conf"));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("test\n");
        conf.close();
        qputenv("SANE_CONFIG_DIR", QDir::toNativeSeparators(m_dir.path()).toLocal8Bit());
    }

private:
    QTemporaryDir m_dir;
};
// Registered during static initialization, so gtest runs SetUp before the first test. gtest takes
// ownership of the object.
[[maybe_unused]] ::testing::Environment *const saneTestBackend
        = ::testing::AddGlobalTestEnvironment(new SaneTestBackend);

// The editor a test makes itself, its errors recorded.
class ImageEditorWindowTest : public DossierFixture
{
protected:
    // Each call makes a new editor whose errors, including those from its actions, are appended to
    // the fixture's Errors.
    std::unique_ptr<TfmImageEditor> editor()
    {
        auto window = std::make_unique<TfmImageEditor>();
        window->ShowError = [this](const QString &m) { Errors << m; };
        window->Actions().ShowError = window->ShowError;
        return window;
    }
};

// Runs the next modal photo editor with the steps, then closes it with "Сохранить и закрыть"
// (or Escape).
void driveEditor(std::function<void(TfmImageEditor &)> steps, bool save = true)
{
    // Queued with zero delay, the lambda runs once the modal editor's own event loop is spinning,
    // so driveEditor must be called before the action that opens the editor. With save set it runs
    // the save-and-close action; otherwise it rejects the editor.
    QTimer::singleShot(0, [steps, save] {
        auto *window = qobject_cast<TfmImageEditor *>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        steps(*window);
        if (save)
            window->Actions().Run("actImageEditorSaveAndClose");
        else
            window->reject();
    });
}

} // namespace

TEST_F(ImageEditorWindowTest, ThePreviewAndStatusFollowTheFrameZoomAndQuality)
{
    ASSERT_NO_FATAL_FAILURE(start());
    auto window = editor();
    // A 280x350 picture opens at zoom 50 and is shown at 140x175. The preview is 112x140, and the
    // size panel shows the byte count of the compressed crop.
    window->LoadFromField(encoded(picture(280, 350), "BMP"));
    EXPECT_EQ(window->ZoomBar()->value(), 50);
    EXPECT_EQ(window->Image()->size(), QSize(140, 175));
    EXPECT_EQ(window->ResolutionPanel(), "Разрешение: 280x350");
    EXPECT_EQ(window->SizePanel(),
              QString("Размер: %1 байт").arg(window->Editor().CompressedCrop().size()));
    EXPECT_EQ(window->PreviewImage().size(), QSize(112, 140));
    EXPECT_TRUE(window->Actions().Action("actImageEditorSaveToFile")->isEnabled());

    // At zoom 1.0 the picture is shown at full size, and the resolution panel reads 140x175
    // instead of 280x350.
    window->ZoomBar()->setValue(100);
    EXPECT_DOUBLE_EQ(window->Editor().Zoom(), 1.0);
    EXPECT_EQ(window->Image()->size(), QSize(280, 350));
    EXPECT_EQ(window->ResolutionPanel(), "Разрешение: 140x175");

    // Dragging the frame: each step refreshes the preview.
    QImage bitmap = picture(280, 350);
    // Rows from y 200 downward are red, so moving the frame down changes the preview pixel at
    // 56,130.
    for (int y = 200; y < 350; ++y)
        for (int x = 0; x < 280; ++x)
            bitmap.setPixel(x, y, qRgb(250, 10, 10));
    window->Editor().SetPicture(bitmap);
    window->ApplyZoom();
    const QRgb before = window->PreviewImage().pixel(56, 130);
    // The mouse moves by 20,100, and the frame's top-left is expected at 20,100.
    QTest::mousePress(window->Image(), Qt::LeftButton, {}, {70, 80});
    QTest::mouseMove(window->Image(), {90, 180});
    EXPECT_EQ(window->Editor().Frame().topLeft(), QPoint(20, 100));
    EXPECT_NE(window->PreviewImage().pixel(56, 130), before);
    QTest::mouseMove(window->Image(), {300, 500}); // the frame stops at the picture's edge
    QTest::mouseRelease(window->Image(), Qt::LeftButton, {}, {300, 500});
    // The value 140,175 is the picture's 280x350 less the 140x175 the resolution panel showed at
    // this zoom, so the frame stays inside the picture.
    EXPECT_EQ(window->Editor().Frame().topLeft(), QPoint(140, 175));

    const QString sizeAt50 = window->SizePanel();
    // Raising the quality to 100 must change the size panel's text.
    window->QualityBar()->setValue(100);
    EXPECT_EQ(window->Editor().Quality(), 100);
    EXPECT_NE(window->SizePanel(), sizeAt50);

    // Clearing empties the preview and disables what needs a picture.
    window->Actions().Run("actImageEditorClear");
    EXPECT_TRUE(window->Editor().Empty());
    EXPECT_FALSE(window->Actions().Action("actImageEditorClear")->isEnabled());
    EXPECT_TRUE(window->SizePanel().isEmpty());
}

TEST_F(ImageEditorWindowTest, AFieldThatIsNoPictureOpensEmptyWithTheError)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // Plain text and a three-byte fragment each leave the editor empty with exactly one error.
    // Saving to a file is disabled, while loading from one stays enabled.
    for (const QByteArray &data : {QByteArray("random bytes here"), QByteArray("\xFF\xD8\xFF")}) {
        Errors.clear();
        auto window = editor();
        window->LoadFromField(data);
        EXPECT_TRUE(window->Editor().Empty());
        ASSERT_EQ(Errors.size(), 1);
        EXPECT_FALSE(window->Actions().Action("actImageEditorSaveToFile")->isEnabled());
        EXPECT_TRUE(window->Actions().Action("actImageEditorLoadFromFile")->isEnabled());
    }
}

TEST_F(ImageEditorWindowTest, LoadingAFileFitsAndANonPictureFileIsNamed)
{
    ASSERT_NO_FATAL_FAILURE(start());
    QTemporaryDir dir;
    const QString good = dir.filePath("photo.bmp");
    ASSERT_TRUE(picture(560, 700).save(good, "BMP"));
    const QString bad = dir.filePath("broken.jpg");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\xFF\xD8 only a start");
    file.close();

    auto window = editor();
    // A selection offset set before loading must be reset to 0,0 by the load.
    window->Image()->SetSelPos({30, 30});
    window->ChooseFileToLoad = [&] { return good; };
    EXPECT_TRUE(window->Actions().Run("actImageEditorLoadFromFile"));
    EXPECT_EQ(window->Editor().Picture().size(), QSize(560, 700));
    // A 560x700 picture is fitted at zoom 25, showing 140x175 just as 280x350 does at zoom 50.
    EXPECT_EQ(window->ZoomBar()->value(), 25);
    EXPECT_EQ(window->Image()->GetSelPos(), QPoint(0, 0));

    window->ChooseFileToLoad = [&] { return bad; };
    // The broken file fails the action with one error naming its path and leaves the loaded
    // picture as it was.
    EXPECT_FALSE(window->Actions().Run("actImageEditorLoadFromFile"));
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_TRUE(Errors[0].contains(bad));
    EXPECT_EQ(window->Editor().Picture().size(), QSize(560, 700));
}

TEST_F(ImageEditorWindowTest, TheQualityIsKeptInTheUserSettings)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // Each temporary editor is destroyed at the end of its statement, so the second one reads 83
    // from the user settings and not from the first editor.
    editor()->QualityBar()->setValue(83);
    EXPECT_EQ(editor()->QualityBar()->value(), 83);
}

TEST_F(ImageEditorWindowTest, TheCardsPhotoIsEditedAndSavedAsJpegOrNull)
{
    ASSERT_NO_FATAL_FAILURE(start());
    QTemporaryDir dir;
    const QString file = dir.filePath("photo.bmp");
    ASSERT_TRUE(picture(280, 350, Qt::blue).save(file, "BMP"));
    TfmDossier card(&m_application);
    card.Card().ShowError = m_card->ShowError;
    card.Actions().ShowError = m_card->ShowError;
    card.ShowCard(false);
    QAction *edit = card.Action("actDossierPhotoEdit");
    ASSERT_TRUE(edit->isEnabled());

    // Closing the editor any other way changes nothing.
    driveEditor([](TfmImageEditor &) {}, false);
    edit->trigger();
    EXPECT_FALSE(card.Card().ChangesPending());

    // Loading the blue 280x350 file and saving marks the card as changed. After Save, the PHOTO
    // column holds JPEG bytes that decode to the same size.
    driveEditor([&](TfmImageEditor &window) {
        window.ChooseFileToLoad = [&] { return file; };
        window.Actions().Run("actImageEditorLoadFromFile");
    });
    edit->trigger();
    EXPECT_TRUE(card.Card().ChangesPending());
    ASSERT_TRUE(card.Card().Save());
    const QByteArray stored
            = scalar("select PHOTO from STUDENTS where STUDENTID = 101").toByteArray();
    EXPECT_EQ(PictureFormatOf(stored), TPictureFormat::Jpeg);
    QImage back;
    LoadPictureEx(stored, back);
    EXPECT_EQ(back.size(), QSize(280, 350));

    // The editor opens on the stored photo; cleared and saved, PHOTO is null.
    driveEditor([](TfmImageEditor &window) {
        EXPECT_EQ(window.Editor().Picture().size(), QSize(280, 350));
        window.Actions().Run("actImageEditorClear");
    });
    edit->trigger();
    ASSERT_TRUE(card.Card().Save());
    EXPECT_TRUE(scalar("select PHOTO from STUDENTS where STUDENTID = 101").isNull());
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join("\n").toStdString();
}

TEST_F(ImageEditorWindowTest, ADamagedPhotoLeavesTheCardWorking)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // PHOTO holds text that is not a picture. grab() forces the card to paint, and photo editing
    // and insertion must stay enabled.
    sql("update STUDENTS set PHOTO = 'not a picture at all' where STUDENTID = 101");
    TfmDossier card(&m_application);
    card.Card().ShowError = m_card->ShowError;
    card.ShowCard(false);
    card.grab();
    EXPECT_TRUE(card.Action("actDossierPhotoEdit")->isEnabled());
    EXPECT_TRUE(card.Action("actDossierInsert")->isEnabled());
}

TEST_F(ImageEditorWindowTest, AScanFromTheTestBackendReplacesThePicture)
{
    ASSERT_NO_FATAL_FAILURE(start());

    auto window = editor();
    ASSERT_TRUE(window->Actions().Action("actImageEditorAquare")->isEnabled());
    // Opens device test:0 of the backend with its colour pattern picture.
    window->Twain().Scanner().Open("test:0");
    window->Twain().Scanner().SetOption("test-picture", "Color pattern");
    window->LoadFromField(encoded(picture(280, 350), "BMP"));
    window->ZoomBar()->setValue(100);
    window->Image()->SetSelPos({10, 20});
    // Answers the scan settings dialog that the action opens modally: colour mode at 100 dpi, then
    // accept.
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<TScanSettingsDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->ModeBox()->setCurrentText("Color");
        dialog->ResolutionBox()->setCurrentText("100");
        dialog->accept();
    });
    EXPECT_TRUE(window->Actions().Run("actImageEditorAquare"));
    // A scan replaces the picture without fitting, keeping zoom 100 and the selection offset
    // 10,20.
    EXPECT_EQ(window->Editor().Picture().size(), QSize(314, 393)); // 80 by 100 mm at 100 dpi
    EXPECT_EQ(window->ZoomBar()->value(), 100);                    // no fit after a scan
    EXPECT_EQ(window->Image()->GetSelPos(), QPoint(10, 20));

    // A device failing mid-scan: SANE's text, the picture as it was.
    window->Twain().Scanner().SetOption("read-return-value", "SANE_STATUS_IO_ERROR");
    QTimer::singleShot(0, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->accept();
    });
    EXPECT_FALSE(window->Actions().Run("actImageEditorAquare"));
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_TRUE(Errors[0].contains("Error during device I/O")) << Errors[0].toStdString();
    EXPECT_EQ(window->Editor().Picture().size(), QSize(314, 393));
}
