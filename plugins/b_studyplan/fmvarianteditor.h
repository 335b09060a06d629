#pragma once

#include "varianteditor.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class QVBoxLayout;
class TfrModule;
class TWindowActions;

// "Добавить вариант" / "Изменить вариант": the variant's speciality, stream, additional
// information and discipline type, the years it is valid in, its usage ("Инфо."), and a frame
// per module in number order with commands to add, delete and move modules. Works inside the
// caller's transaction (TVariantEditor): OK keeps the changes; "Отмена", Escape and the close
// button all undo them.
class TfmVariantEditor : public QDialog
{
    Q_OBJECT

public:
    TfmVariantEditor(fb::Transaction &transaction,
                     const TStudyplanParams &params,
                     QWidget *parent = nullptr);
    ~TfmVariantEditor() override;

    // Opens the variant (0: a new one); LxError when it cannot be edited.
    void Open(qint64 variantId);
    TVariantEditor &Editor() { return m_editor; }
    TWindowActions &Actions() const { return *m_actions; }
    QList<TfrModule *> Frames() const { return m_frames; }
    TfrModule *FocusedFrame() const;
    QComboBox *SpecialityBox() const { return m_speciality; }
    QSpinBox *StreamEdit() const { return m_stream; }
    QComboBox *AddInfoBox() const { return m_addInfo; }
    QComboBox *TypeBox() const { return m_type; }
    QLabel *YearsLabel() const { return m_years; }

    void accept() override;
    void reject() override;

    std::function<void(const QString &message)> ShowError;
    std::function<void(const QString &message)> ShowInformation;
    std::function<bool(const QString &text)> Confirm;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildFrames();
    void focusFrame(TfrModule *frame);
    void refresh();
    void run(const std::function<void()> &work);
    void writeValue(const QString &column, const QVariant &value);
    int focusedIndex() const;

    TVariantEditor m_editor;
    TWindowActions *m_actions = nullptr;
    QComboBox *m_speciality = nullptr;
    QSpinBox *m_stream = nullptr;
    QComboBox *m_addInfo = nullptr;
    QComboBox *m_type = nullptr;
    QLabel *m_years = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_box = nullptr;
    QVBoxLayout *m_boxLayout = nullptr;
    QList<TfrModule *> m_frames;
    qint64 m_focusedId = 0;
    bool m_filling = false;
};
