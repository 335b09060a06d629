/*
 * Modal dialog that shows one page of a built report at a time as an image in a scroll area, with
 * toolbar commands to print, save, zoom and move between pages. Every command is made by
 * addCommand, which turns an LxError thrown by its handler into an error message. The view's state
 * is m_page, m_zoom and m_fitWidth: each setter changes it and calls render. render recomputes the
 * zoom when fitting the width, redraws the page, and updates the page label and the enabled state
 * of the four page moves. The dialog keeps only a reference to the document, which must outlive
 * it.
 */
#include "fmreportpreview.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmlib/velmutils.h>
#include <velmreports/xrpdocument.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

// Without a parent, the currently active window becomes the parent.
TfmReportPreview::TfmReportPreview(const TXrpDocument &document,
                                   const QString &name,
                                   QWidget *parent)
    : QDialog(parent ? parent : QApplication::activeWindow())
    , m_document(document)
    , m_name(name)
{
    setObjectName(QStringLiteral("TfmReportPreview"));
    setWindowTitle(LxTr("Просмотр: %1").arg(document.Title().isEmpty() ? name : document.Title()));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *toolbar = new QToolBar(this);
    layout->addWidget(toolbar);

    toolbar->addAction(addCommand(LxTr("Печать..."), QKeySequence::Print, [this] { Print(); }));
    toolbar->addSeparator();
    toolbar->addAction(addCommand(LxTr("PDF..."), QKeySequence(), [this] { SaveAs("pdf"); }));
    toolbar->addAction(addCommand(LxTr("Excel..."), QKeySequence(), [this] { SaveAs("xlsx"); }));
    toolbar->addAction(addCommand(LxTr("CSV..."), QKeySequence(), [this] { SaveAs("csv"); }));
    toolbar->addSeparator();
    // Each step divides or multiplies by 1.25, and SetZoom clamps the result; from 1, two steps
    // down give 0.8, then 0.64.
    toolbar->addAction(addCommand(
            LxTr("Уменьшить"), QKeySequence::ZoomOut, [this] { SetZoom(m_zoom / 1.25); }));
    toolbar->addAction(addCommand(
            LxTr("Увеличить"), QKeySequence::ZoomIn, [this] { SetZoom(m_zoom * 1.25); }));
    toolbar->addAction(addCommand(LxTrC("page", "По ширине"), QKeySequence(), [this] { FitWidth(); }));
    toolbar->addAction(addCommand(LxTr("100%"), QKeySequence(), [this] { SetZoom(1); }));
    toolbar->addSeparator();
    // The four page moves are kept in fields so render can enable and disable them.
    m_first = addCommand(
            LxTr("Первая страница"), QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { SetPage(0); });
    m_previous = addCommand(LxTr("Предыдущая страница"), QKeySequence(Qt::Key_PageUp), [this] {
        SetPage(m_page - 1);
    });
    m_next = addCommand(LxTr("Следующая страница"), QKeySequence(Qt::Key_PageDown), [this] {
        SetPage(m_page + 1);
    });
    m_last = addCommand(LxTr("Последняя страница"), QKeySequence(Qt::CTRL | Qt::Key_End), [this] {
        // For an empty document this asks for page -1, which SetPage clamps to 0.
        SetPage(m_document.PageCount() - 1);
    });
    // The page moves show as arrows, their names as tool tips.
    m_first->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
    m_previous->setIcon(style()->standardIcon(QStyle::SP_MediaSeekBackward));
    m_next->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
    m_last->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));
    toolbar->addAction(m_first);
    toolbar->addAction(m_previous);
    m_pageLabel = new QLabel(toolbar);
    m_pageLabel->setContentsMargins(8, 0, 8, 0);
    toolbar->addWidget(m_pageLabel);
    toolbar->addAction(m_next);
    toolbar->addAction(m_last);
    toolbar->addSeparator();
    toolbar->addAction(
            addCommand(LxTr("Закрыть"), QKeySequence(Qt::Key_Escape), [this] { reject(); }));

    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    // Created without a parent; setWidget makes the scroll area its owner.
    m_image = new QLabel;
    m_image->setObjectName(QStringLiteral("PageImage"));
    m_scroll->setWidget(m_image);
    layout->addWidget(m_scroll);

    // Without a screen, a 1024×768 area is assumed.
    const QRect screen
            = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    // 90% of the screen, with the width capped at 1000; a 1920×1080 area gives 1000×972.
    resize(std::min(1000, screen.width() * 9 / 10), screen.height() * 9 / 10);
    // Starts in fit-width mode; if the viewport is still too narrow, render keeps zoom 1, and
    // later resizes render again.
    render();
}

QAction *TfmReportPreview::addCommand(const QString &caption,
                                      const QKeySequence &key,
                                      const std::function<void()> &handler)
{
    auto *action = new QAction(caption, this);
    action->setShortcut(key);
    // The handler is copied into the slot. Only LxError is caught here; other exceptions leave the
    // slot.
    connect(action, &QAction::triggered, this, [this, handler] {
        try {
            handler();
        } catch (const LxError &error) {
            MsgErrorAnywhere(error.message());
        }
    });
    // Added to the dialog as well, so its shortcut works while the dialog has focus.
    addAction(action);
    return action;
}

void TfmReportPreview::SetPage(int page)
{
    // The upper bound is kept at least 0, so an empty document still gets a valid range. With 2
    // pages, 5 becomes 1 and -1 becomes 0.
    page = std::clamp(page, 0, std::max(0, m_document.PageCount() - 1));
    // Asking for the current page neither redraws nor scrolls.
    if (page == m_page)
        return;
    m_page = page;
    render();
    // A new page is shown from its top.
    m_scroll->verticalScrollBar()->setValue(0);
}

void TfmReportPreview::SetZoom(double zoom)
{
    // An explicit zoom ends fit-width mode, so later resizes keep it.
    m_fitWidth = false;
    m_zoom = std::clamp(zoom, 0.2, 4.0);
    render();
}

void TfmReportPreview::FitWidth()
{
    m_fitWidth = true;
    render();
}

void TfmReportPreview::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Only the fitted zoom depends on the window's size.
    if (m_fitWidth)
        render();
}

void TfmReportPreview::render()
{
    // A screen reporting no DPI is treated as 96.
    const double dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    if (m_fitWidth) {
        // 24 pixels are left for the frame and scroll bar. The zoom is only recomputed above 100
        // pixels with a positive page width, otherwise it stays as it was. An 824-pixel viewport
        // and a page 640 pixels wide at zoom 1 give 800 / 640 = 1.25.
        const double available = m_scroll->viewport()->width() - 24;
        const double pageWidth = m_document.PageSize().width() * dpi / TXrpDocument::Dpi;
        if (available > 100 && pageWidth > 0)
            m_zoom = std::clamp(available / pageWidth, 0.2, 4.0);
    }
    const double ratio = devicePixelRatioF();
    // Converts document units to device pixels. On a screen with ratio 2 the image has twice the
    // pixels in each direction, and setting its ratio and dividing the label's size keep it at its
    // logical size.
    QImage image = m_document.PageImage(m_page, m_zoom * dpi / TXrpDocument::Dpi * ratio);
    image.setDevicePixelRatio(ratio);
    m_image->setPixmap(QPixmap::fromImage(image));
    m_image->resize(image.size() / ratio);
    const int pages = m_document.PageCount();
    m_pageLabel->setText(LxTr("Страница %1 из %2").arg(m_page + 1).arg(pages));
    m_first->setEnabled(m_page > 0);
    m_previous->setEnabled(m_page > 0);
    // With one page or none, next and last are disabled along with first and previous.
    m_next->setEnabled(m_page + 1 < pages);
    m_last->setEnabled(m_page + 1 < pages);
}

void TfmReportPreview::Print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(m_document.PageLayout());
    printer.setDocName(m_name);
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, m_document.PageCount());
    // Lets the user choose a range from 1 to PageCount.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const bool range = printer.printRange() == QPrinter::PageRange;
    // A chosen range passes the printer's from and to pages; otherwise 0 and 0 are passed.
    m_document.Print(printer, range ? printer.fromPage() : 0, range ? printer.toPage() : 0);
}

void TfmReportPreview::SaveTo(const QString &format, const QString &fileName) const
{
    // Any format other than "pdf" and "csv" is exported as XLSX.
    if (format == QLatin1String("pdf"))
        m_document.WritePdf(fileName);
    else
        m_document.Export(format == QLatin1String("csv") ? TExportFormat::Csv : TExportFormat::Xlsx,
                          fileName);
}

void TfmReportPreview::SaveAs(const QString &format)
{
    // An unknown format gets the CSV filter.
    const QString filter = format == QLatin1String("pdf")    ? LxTr("Документ PDF (*.pdf)")
                           : format == QLatin1String("xlsx") ? LxTr("Книга Excel (*.xlsx)")
                                                             : LxTr("Текст CSV (*.csv)");
    QString fileName = QFileDialog::getSaveFileName(
            this, LxTr("Сохранить отчёт"), QDir::home().filePath(m_name + u'.' + format), filter);
    if (fileName.isEmpty())
        return;
    // Compared case-insensitively, so "out" becomes "out.xlsx" and "out.XLSX" is kept, while
    // "out.txt" becomes "out.txt.xlsx".
    if (QFileInfo(fileName).suffix().compare(format, Qt::CaseInsensitive) != 0)
        fileName += u'.' + format;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        SaveTo(format, fileName);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}
