/*
 * Builds the update information dialog: a bold heading, a prompt naming the program and version, a
 * link to the program's site and a text browser for the readme, above the accept and cancel
 * buttons. LoadFile fills the browser from a file, rendering RTF through rtf::Reader and anything
 * else as UTF-8 plain text. The link is a plain QLabel made clickable by this dialog's event
 * filter, which changes its colour and underline on hover and opens m_url on mouse release.
 */
#include "fminfo.h"

#include "updatertr.h"

#include <lxlib/lxnls.h>
#include <velmrtf/reader.h>

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// A readme is small; anything larger is not one.
const qint64 kMaxReadme = qint64(8) << 20;

} // namespace

TfmInfo::TfmInfo(const QString &appCaption,
                 const QString &version,
                 const QString &appUrl,
                 QWidget *parent)
    : QDialog(parent)
    , m_url(appUrl)
    , m_link(new QLabel(appUrl, this))
    , m_text(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("TfmInfo"));
    setWindowTitle(UpdTr("Обновление"));
    auto *heading = new QLabel(UpdTr("Информация"), this);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    // The heading is 1.2 times the default point size; for example, 9 pt becomes 10.8 pt.
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.2);
    heading->setFont(headingFont);
    // FormatText fills the %s placeholders in order, the caption first and then the version.
    auto *prompt
            = new QLabel(FormatText(UpdTr("Прочтите важную информацию об обновлении для \"%s %s\""),
                                    {appCaption, version}),
                         this);
    prompt->setWordWrap(true);
    m_link->setCursor(Qt::PointingHandCursor);
    m_link->installEventFilter(this);
    // Gives the link its resting look, gray and not underlined, before the pointer ever enters it.
    paintLink(false);
    // The browser does not follow links inside the readme itself, so clicking one does not replace
    // the readme.
    m_text->setOpenLinks(false);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *next = buttons->addButton(UpdTr("Далее >"), QDialogButtonBox::AcceptRole);
    buttons->addButton(UpdTr("Отмена"), QDialogButtonBox::RejectRole);
    next->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(prompt);
    layout->addWidget(m_link);
    layout->addWidget(m_text, 1);
    layout->addWidget(buttons);
    resize(560, 460);
}

bool TfmInfo::LoadFile(const QString &fileName, QString *error)
{
    QFile file(fileName);
    // A file over kMaxReadme is opened and then refused; isOpen() tells the two failures apart,
    // giving the size text when the file opened and errorString() when it did not.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxReadme) {
        if (error)
            *error = FormatText(
                    UpdTr("Не удалось открыть файл \"%s\": %s"),
                    {fileName, file.isOpen() ? UpdTr("файл слишком велик") : file.errorString()});
        return false;
    }
    const QByteArray data = file.readAll();
    if (rtf::Reader::isRtf(data)) {
        rtf::Reader reader;
        // The reader writes straight into the browser's document; on failure its errorString() is
        // returned after the file name.
        if (!reader.read(data, m_text->document())) {
            if (error)
                *error = fileName + QStringLiteral(": ") + reader.errorString();
            return false;
        }
    } else {
        // Any content that isRtf rejects is taken as UTF-8 and shown as is.
        m_text->setPlainText(QString::fromUtf8(data));
    }
    return true;
}

bool TfmInfo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_link) {
        switch (event->type()) {
        case QEvent::Enter:
            paintLink(true);
            break;
        case QEvent::Leave:
            paintLink(false);
            break;
        // The URL opens on release, not on press, and returning true keeps the release from going
        // any further.
        case QEvent::MouseButtonRelease:
            QDesktopServices::openUrl(QUrl(m_url));
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfmInfo::paintLink(bool hovered)
{
    QPalette palette = m_link->palette();
    palette.setColor(QPalette::WindowText, hovered ? QColor(Qt::blue) : QColor(Qt::gray));
    m_link->setPalette(palette);
    QFont font = m_link->font();
    font.setUnderline(hovered);
    m_link->setFont(font);
}
