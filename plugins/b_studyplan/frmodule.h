#pragma once

#include <QFrame>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class TVariantEditor;

// One module of the variant editor: its number (read only), theme, credits (0 to 100 by 0.5),
// the semester of its final control (fixed once the module has sheets), the hours by kind and
// their total without practice. Every change goes to the editor at once; a refused value is
// shown and the frame shows the module as it is.
class TfrModule : public QFrame
{
    Q_OBJECT

public:
    TfrModule(TVariantEditor &editor, qint64 moduleId, QWidget *parent = nullptr);

    qint64 ModuleId() const { return m_id; }
    // Reads the module again from the editor.
    void Show();
    void SetFocused(bool focused);
    bool Focused() const { return m_focused; }

    QPlainTextEdit *ThemeEdit() const { return m_theme; }
    QDoubleSpinBox *CreditsEdit() const { return m_credits; }
    QComboBox *DeltaBox() const { return m_delta; }
    QSpinBox *HoursEdit(const QString &column) const;

    std::function<void(const QString &message)> ShowError;

signals:
    void Entered(TfrModule *frame);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    int index() const;
    void write(const QString &column, const QVariant &value);

    TVariantEditor &m_editor;
    qint64 m_id;
    QLabel *m_number = nullptr;
    QPlainTextEdit *m_theme = nullptr;
    QDoubleSpinBox *m_credits = nullptr;
    QComboBox *m_delta = nullptr;
    QLabel *m_total = nullptr;
    QList<QPair<QString, QSpinBox *>> m_hours;
    bool m_showing = false;
    bool m_focused = false;
};
