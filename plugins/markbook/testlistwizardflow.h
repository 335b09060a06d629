#pragma once

// What a sheet wizard does at each step; the traditional wizard and the module sheets' wizard
// each give their own.
class ITestListWizardSteps
{
public:
    virtual ~ITestListWizardSteps() = default;
    // Prepares the sheets from the parameters; answers how many there are.
    virtual int Prepare() = 0;
    // Keeps the edits of the sheet shown into the prepared sheet.
    virtual void StoreShown() = 0;
    // Shows a prepared sheet (-1: none).
    virtual void Show(int index) = 0;
    // Creates the prepared sheets (raises with nothing written on a failure).
    virtual void Create() = 0;
    virtual void Print() = 0;
};

// The pages of a sheet wizard and their buttons, without widgets: parameters, the prepared
// sheets one at a time, the creation, the printing. Leaving the parameters prepares the sheets
// anew; a failing step leaves the wizard where it was.
class TTestListWizardFlow
{
public:
    enum Page { pgParams = 0, pgSheets = 1, pgCreate = 2, pgPrint = 3 };

    explicit TTestListWizardFlow(ITestListWizardSteps &steps)
        : m_steps(steps)
    {}

    Page CurrentPage() const { return m_page; }
    int SheetIndex() const { return m_index; }
    int SheetCount() const { return m_count; }

    // "<< Назад", "Далее >>" and "Готово" are shown on the first two pages.
    bool StepButtonsShown() const { return m_page == pgParams || m_page == pgSheets; }
    bool CanBack() const { return m_page == pgSheets; }
    bool CanNext() const { return m_page == pgParams || m_index + 1 < m_count; }
    bool CanDone() const { return m_page == pgSheets && m_count > 0; }
    // The default button ("Создать", then "Печать") on the last two pages.
    bool DefaultShown() const { return m_page == pgCreate || m_page == pgPrint; }
    bool DefaultPrints() const { return m_page == pgPrint; }
    // "Отмена" becomes "Закрыть" once the sheets are created; closing is a success then.
    bool Created() const { return m_page == pgPrint; }

    void Next()
    {
        if (m_page == pgParams) {
            m_count = m_steps.Prepare();
            m_page = pgSheets;
            show(m_count > 0 ? 0 : -1);
        } else if (m_page == pgSheets && m_index + 1 < m_count) {
            m_steps.StoreShown();
            show(m_index + 1);
        }
    }
    void Back()
    {
        if (m_page != pgSheets)
            return;
        m_steps.StoreShown();
        if (m_index > 0) {
            show(m_index - 1);
            return;
        }
        show(-1);
        m_page = pgParams;
    }
    void Done()
    {
        if (!CanDone())
            return;
        m_steps.StoreShown();
        m_page = pgCreate;
    }
    void Default()
    {
        if (m_page == pgCreate) {
            m_steps.Create();
            m_page = pgPrint;
        } else if (m_page == pgPrint) {
            m_steps.Print();
        }
    }

private:
    void show(int index)
    {
        m_index = index;
        m_steps.Show(index);
    }

    ITestListWizardSteps &m_steps;
    Page m_page = pgParams;
    int m_index = -1;
    int m_count = 0;
};
