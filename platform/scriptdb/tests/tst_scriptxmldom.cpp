/*
 * Checks that a script can build, query, save and reload an XML document through the engine's XML
 * document model, and that the host and the script share the same element. The local run helper
 * compiles the source and then runs its main block, returning the first error text, or an empty
 * string when both steps succeed. The test passes a file path in and reads results out through
 * engine variables. It then takes the element the script left in Root, changes it from C++, and
 * calls the script function FirstChecked to read that change back.
 */
#include <velmscriptdb/scriptxmldom.h>

#include <velmscript/engine.h>

#include <QDomDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs a script with the XML document model; returns its error or empty.
QString run(script::Engine &engine, const QString &source)
{
    // A compile failure returns here, so runMain is never reached for a script that did not
    // compile.
    if (!engine.compile(source))
        return engine.compileError().text();
    if (engine.runMain() != script::Status::Ok)
        return engine.runtimeError().text();
    return {};
}

} // namespace

TEST(ScriptXmlDom, AScriptBuildsReadsAndSavesADocument)
{
    QTemporaryDir dir;
    script::Engine engine;
    scriptdb::RegisterXmlDom(engine);
    engine.addVariable(QStringLiteral("FileName"),
                       QStringLiteral("string"),
                       script::Value(dir.filePath(QStringLiteral("options.xml"))));
    engine.addVariable(QStringLiteral("Result"), QStringLiteral("string"));
    engine.addVariable(QStringLiteral("Root"), QStringLiteral("Variant"));
    const QString error = run(engine, QStringLiteral(R"(
var Doc, Again, Node, List: Variant;
    i: Integer;

function FirstChecked: string;
begin
  Result := Root.firstChild.getAttribute('Checked');
end;

begin
  Doc := CreateOleObject('Msxml2.DOMDocument');
  Doc.loadXML('<Options><History Caption="История" Checked="-1"/>' +
              '<Photos Caption="Фотографии" Checked="0"/><Group Caption="G"><A Caption="a"/></Group></Options>');
  Root := Doc.documentElement;
  Node := Doc.selectSingleNode('Options/Photos');
  Node.setAttribute('Checked', '-1');
  List := Root.childNodes;
  Result := IntToStr(List.length);
  for i := 0 to List.length - 1 do
    Result := Result + ' ' + List.item(i).nodeName + '=' + VarToStr(List.item(i).getAttribute('Checked'));
  Result := Result + ' ' + Doc.selectSingleNode('//A').getAttribute('Caption');
  Result := Result + ' ' + Root.selectSingleNode('*[@Caption=''История'']').nodeName;
  Doc.save(FileName);
  Again := CreateOleObject('Microsoft.XMLDOM');
  if Again.load(FileName) then
    Result := Result + ' ' + Again.documentElement.firstChild.getAttribute('Caption');
  if not Again.load(FileName + '.missing') then
    Result := Result + ' missing';
end.)"));
    ASSERT_TRUE(error.isEmpty()) << qPrintable(error);
    // Trace: Options has three children, giving "3". Photos was set to -1 before the loop. Group
    // has no Checked attribute, so VarToStr gives an empty value and "Group=". "//A" finds "a",
    // and the Caption predicate finds History. The reloaded file yields the first child's caption,
    // and the failed load of the missing file appends "missing".
    EXPECT_EQ(engine.getVariable(QStringLiteral("Result")).toString(),
              QStringLiteral("3 History=-1 Photos=-1 Group= a History История missing"));

    // The host holds the script's own element: what it writes, the script reads.
    QDomElement root = scriptdb::XmlNodeOf(engine.getVariable(QStringLiteral("Root"))).toElement();
    ASSERT_FALSE(root.isNull());
    root.firstChildElement(QStringLiteral("History")).setAttribute(QStringLiteral("Checked"), 0);
    script::Value checked;
    // FirstChecked reads Root again instead of taking a copy, so it sees the 0 the host wrote
    // above.
    ASSERT_EQ(engine.call(QStringLiteral("FirstChecked"), {}, &checked), script::Status::Ok);
    EXPECT_EQ(checked.toString(), QStringLiteral("0"));
}
