#pragma once

#include "velmscriptdb_global.h"

#include <velmscript/value.h>

#include <QDomNode>

namespace script {
class Engine;
}

namespace scriptdb {

// The XML document model scripts use (MSXML's members over QDomDocument): a script makes a
// document with CreateOleObject('Msxml2.DOMDocument') (or 'Microsoft.XMLDOM') and works with
// load, loadXML, save, xml, documentElement, createElement, appendChild, removeChild,
// setAttribute, getAttribute, removeAttribute, attributes, childNodes, item(i), length,
// nodeName, text, selectSingleNode, selectNodes (child paths, "*", "//name" and [@attr='v']),
// parentNode, hasChildNodes, firstChild, lastChild, nextSibling, previousSibling.
//
// A node is a reference: the host and the script see one document (the options tree writes
// the choices into the script's own elements).
VELMSCRIPTDB_EXPORT void RegisterXmlDom(script::Engine &engine);

// A node as a script value, and back (a null QDomNode for a value that holds no node).
VELMSCRIPTDB_EXPORT script::Value XmlNodeValue(const QDomNode &node);
VELMSCRIPTDB_EXPORT QDomNode XmlNodeOf(const script::Value &value);

} // namespace scriptdb
