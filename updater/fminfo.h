#pragma once

#include <QDialog>

class QLabel;
class QTextBrowser;

// The information window of an update: the readme of the package (RTF, or plain text), a link
// to the product's site, "Далее >" and "Отмена".
class TfmInfo : public QDialog
{
    Q_OBJECT

public:
    TfmInfo(const QString &appCaption,
            const QString &version,
            const QString &appUrl,
            QWidget *parent = nullptr);

    // False, with the reason, when the file cannot be read.
    bool LoadFile(const QString &fileName, QString *error = nullptr);
    QTextBrowser *Text() const { return m_text; }
    QLabel *Link() const { return m_link; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void paintLink(bool hovered);

    QString m_url;
    QLabel *m_link;
    QTextBrowser *m_text;
};
