#pragma once

#include "replconsole.h"

#include <QTextEdit>

// The wizards' console: read-only rich text, each message in its colour, size and
// background, the end kept in view; the progress line's number is replaced in place.
class TReplRichConsole : public QTextEdit, public IReplConsole
{
public:
    explicit TReplRichConsole(QWidget *parent = nullptr);

    void Clear() override;
    void OutMessage(const QString &text, int color, int size, int background) override;
    void StartProgress() override;
    void ShowPercent(int percent) override;
    void ProcessEvents() override;

    // A TColor as the script passes it (0x00BBGGRR, or clWindowText / clWindow).
    QColor ColorOf(int color) const;

private:
    void append(const QString &text, const QTextCharFormat &format);

    int m_percentStart = -1; // where the progress number begins
    QTextCharFormat m_progressFormat;
};
