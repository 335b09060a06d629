#pragma once

#include "variantselector.h"

#include <QDialog>

class QComboBox;
class QPushButton;
class TfrVariant;
class TWindowActions;

// "Выбор/редактор варианта": the discipline and the year above the variant tree, the
// commands of TVariantSelector on a tool bar and the tree's pop-up menu, and "Выбрать" /
// "Отмена" (hidden when the selector only maintains variants). Closing with changes asks
// whether to keep them.
class TfmVariantSelector : public QDialog
{
    Q_OBJECT

public:
    TfmVariantSelector(const TStudyplanParams &params,
                       TVariantEntries *entries,
                       QWidget *parent = nullptr);
    ~TfmVariantSelector() override;

    TVariantSelector &Selector() { return m_selector; }
    TWindowActions &Actions() const { return *m_actions; }
    TfrVariant *Frame() const { return m_frame; }
    QComboBox *DisciplineBox() const { return m_discipline; }
    QComboBox *YearBox() const { return m_year; }

    void accept() override;
    void reject() override;

    std::function<void(const QString &message)> ShowError;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void refresh();
    void run(const std::function<void()> &work);

    TVariantSelector m_selector;
    TWindowActions *m_actions = nullptr;
    TfrVariant *m_frame = nullptr;
    QComboBox *m_discipline = nullptr;
    QComboBox *m_year = nullptr;
    QPushButton *m_choose = nullptr;
    bool m_filling = false;
    bool m_closing = false;
};
