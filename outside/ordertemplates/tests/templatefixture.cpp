/*
 * Prepares each test by building a small students and departments database and creating the engine
 * on it, with OrderParams and CurDate set. It also connects a sink that records every event the
 * engine raises into Events, and can ask a progress event to stop. The static helpers turn a list
 * of paragraphs into RTF and back. writeTemplate writes a template and its body file into the
 * temporary folder and returns the template's path for LoadFromFile.
 */
#include "templatefixture.h"

#include <velmrtf/reader.h>
#include <velmrtf/writer.h>

#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

// Records each call as dispid(args), with the arguments joined by commas and a cancel flag shown
// as &cancel; for example, dispid 203 with argument 1 becomes 203(1).
struct TemplateFixture::Sink : IVelmDispatch
{
    TemplateFixture *fixture = nullptr;
    // The fixture owns the sink through m_sink, so these counts only satisfy the interface.
    int AddRef() override { return 2; }
    int Release() override { return 1; }
    HRESULT Invoke(int dispid, InvokeKind, const QVariantList &args, QVariant *) override
    {
        QStringList parts;
        for (const QVariant &a : args)
            parts << (a.canConvert<RzCancelFlag>()
                                      && a.metaType() == QMetaType::fromType<RzCancelFlag>()
                              ? QStringLiteral("&cancel")
                              : a.toString());
        fixture->Events << QStringLiteral("%1(%2)").arg(dispid).arg(parts.join(QLatin1Char(',')));
        // When CancelAt is set and the first argument has reached CancelPosition, the third
        // argument's cancel flag is raised so the engine stops the run.
        if (dispid == int(IRoZivozaEventsDispid::OnProgress) && fixture->CancelAt
            && args.value(0).toInt() >= fixture->CancelPosition)
            *args.value(2).value<RzCancelFlag>().cancel = true;
        return S_OK;
    }
};

TemplateFixture::TemplateFixture() = default;
TemplateFixture::~TemplateFixture() = default;

void TemplateFixture::SetUp()
{
    // Students 1 to 3 have status 6 and the others status 1. Student 3 is in department 2, and
    // that student's name holds braces and a backslash, which RTF has to escape.
    m_db.run(QStringLiteral(
            "create table STUDENTS (STUDENTID bigint not null primary key, FIO varchar(100), "
            "SEX char(1), STATUSID smallint, DEPARTMENTID smallint, COURSE smallint);"
            "create table GUIDE_DEPARTMENT (DEPARTMENTID smallint not null primary key, "
            "DEPARTMENT varchar(100), DEAN varchar(100));"
            "insert into GUIDE_DEPARTMENT values (1, 'Лечебный факультет', 'Петров П. П.');"
            "insert into GUIDE_DEPARTMENT values (2, 'Педиатрический факультет', 'Сидорова А. А.');"
            "insert into STUDENTS values (1, 'Андреев Андрей Андреевич', 'М', 6, 1, 1);"
            "insert into STUDENTS values (2, 'Борисова Бэлла Борисовна', 'Ж', 6, 1, 1);"
            "insert into STUDENTS values (3, 'Васильев {Вася} \\ Васильевич', 'М', 6, 2, 1);"
            "insert into STUDENTS values (4, 'Григорьев Григорий Григорьевич', 'М', 1, 1, 2);"
            "insert into STUDENTS values (5, 'Дмитриева Дарья Дмитриевна', 'Ж', 1, 2, 3)"));
    m_engine = std::make_unique<CoRoZivoza>();
    // The engine borrows the database that m_db owns; TearDown resets the engine first.
    m_engine->Database().Handle = &m_db.database();
    m_engine->SetVariable(QStringLiteral("OrderParams"),
                          QVariant::fromValue<QObject *>(&m_orderParams));
    m_engine->SetVariable(QStringLiteral("CurDate"), QDate(2026, 9, 1));
    m_sink = std::make_unique<Sink>();
    m_sink->fixture = this;
    // m_sink->fixture is set before Advise, so the first event already has a place to be recorded.
    m_engine->FindConnectionPoint(IID_IRoZivozaEvents)->Advise(m_sink.get());
}

void TemplateFixture::TearDown()
{
    m_engine.reset();
}

QByteArray TemplateFixture::rtfOf(const QStringList &paragraphs)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    for (int i = 0; i < paragraphs.size(); ++i) {
        // A new block goes before every paragraph except the first, giving exactly one document
        // block per string.
        if (i)
            cursor.insertBlock();
        cursor.insertText(paragraphs[i]);
    }
    return rtf::Writer().write(&doc);
}

QStringList TemplateFixture::paragraphs(const QByteArray &rtf)
{
    QTextDocument doc;
    rtf::Reader reader;
    EXPECT_TRUE(reader.read(rtf, &doc)) << reader.errorString().toStdString();
    QStringList lines;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        lines << b.text();
    // Trailing empty paragraphs are dropped, so the list compares equal however many empty blocks
    // end the document.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString
TemplateFixture::writeTemplate(const QString &name, const QString &xml, const QStringList &body)
{
    const QString rtfName = name + QStringLiteral(".rtf");
    QFile rtf(m_dir.filePath(rtfName));
    EXPECT_TRUE(rtf.open(QIODevice::WriteOnly));
    rtf.write(rtfOf(body));
    rtf.close();
    const QString path = m_dir.filePath(name + QStringLiteral(".rzt"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Template>\n%1\n"
                              "<Body File=\"%2\"/>\n</Template>\n")
                       .arg(xml, rtfName)
                       .toUtf8());
    return path;
}
