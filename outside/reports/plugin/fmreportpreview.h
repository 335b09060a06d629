#pragma once

#include <QDialog>

class QAction;
class QLabel;
class QScrollArea;
class TXrpDocument;

// The modal preview of a built report: its pages one at a time, zoom, page moves, printing,
// and saving as PDF, XLSX or CSV.
class TfmReportPreview : public QDialog
{
    Q_OBJECT

public:
    // name: the report's name, for the window's caption and the suggested file names.
    TfmReportPreview(const TXrpDocument &document, const QString &name, QWidget *parent = nullptr);

    int Page() const { return m_page; }
    double Zoom() const { return m_zoom; }
    void SetPage(int page);
    void SetZoom(double zoom);
    // Fits the page's width into the window.
    void FitWidth();

    void Print();
    // Asks for a file and saves the report into it: "pdf", "xlsx" or "csv".
    void SaveAs(const QString &format);
    // Saves without asking; LxError on failure.
    void SaveTo(const QString &format, const QString &fileName) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    QAction *addCommand(const QString &caption,
                        const QKeySequence &key,
                        const std::function<void()> &handler);

    const TXrpDocument &m_document;
    QString m_name;
    int m_page = 0;
    double m_zoom = 1;
    bool m_fitWidth = true;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_image = nullptr;
    QLabel *m_pageLabel = nullptr;
    QAction *m_first = nullptr;
    QAction *m_previous = nullptr;
    QAction *m_next = nullptr;
    QAction *m_last = nullptr;
};
