#pragma once

#include <velmordertemplates/corozivoza.h>

#include <velmfb/testing/testdatabase.h>
#include <velmtypelib/lxparamsobject.h>

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// An embedded database with the few columns templates read (students 1 to 5, the first three
// applicants), a folder for template files and an engine connected to both, its events
// recorded in Events.
class TemplateFixture : public testing::Test
{
protected:
    TemplateFixture();
    ~TemplateFixture() override;
    void SetUp() override;
    void TearDown() override;

    // A template file of the folder: the XML around Body, the body's paragraphs as RTF.
    QString writeTemplate(const QString &name, const QString &xml, const QStringList &body);
    static QByteArray rtfOf(const QStringList &paragraphs);
    // The paragraphs of a rendered text.
    static QStringList paragraphs(const QByteArray &rtf);

    fb::TestDatabase m_db;
    QTemporaryDir m_dir;
    LxParamsObject m_orderParams;
    std::unique_ptr<CoRoZivoza> m_engine;
    QStringList Events;
    bool CancelAt = false;
    int CancelPosition = 0;

private:
    struct Sink;
    std::unique_ptr<Sink> m_sink;
};
