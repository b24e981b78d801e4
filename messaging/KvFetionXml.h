// XML helpers shared by the Fetion client's sources: bodies as compact text, loading, and finding elements.
#pragma once

#include <pugixml.hpp>

#include <sstream>
#include <string>
#include <string_view>

namespace KvFetionXml {

// An XML body without declaration or formatting.
inline std::string XmlText(const pugi::xml_document& doc)
{
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

// False when the UTF-8 text does not parse or holds no element.
inline bool LoadXml(pugi::xml_document& doc, const std::string& text)
{
    return doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8) &&
           doc.document_element();
}

// The first element of that name below root, at any depth.
inline pugi::xml_node FindElement(const pugi::xml_node& root, const char* name)
{
    return root.find_node([name](const pugi::xml_node& n) {
        return n.type() == pugi::node_element && std::string_view(n.name()) == name;
    });
}

inline pugi::xml_node FirstElement(const pugi::xml_node& parent)
{
    for (pugi::xml_node child : parent.children())
        if (child.type() == pugi::node_element) return child;
    return {};
}

inline std::string Attribute(const pugi::xml_node& node, const char* name) { return node.attribute(name).value(); }

}  // namespace KvFetionXml
