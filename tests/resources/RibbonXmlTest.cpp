#include "ResourceFiles.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using resources_test::readResource;

const std::string customUi = "http://schemas.microsoft.com/office/2006/01/customui";

struct Element {
    std::string name; // namespace, a blank, local name
    std::map<std::string, std::string> attributes;
};

struct Parsed {
    bool wellFormed = false;
    std::string error;
    std::vector<Element> elements; // in document order, the root first
};

Parsed parse(const std::string& xml) {
    Parsed parsed;
    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreateNS(nullptr, ' '),
                                                                        &XML_ParserFree);
    XML_SetUserData(parser.get(), &parsed.elements);
    XML_SetStartElementHandler(parser.get(), [](void* data, const XML_Char* name, const XML_Char** attributes) {
        Element element{name, {}};
        for (auto at = attributes; *at; at += 2)
            element.attributes[at[0]] = at[1];
        static_cast<std::vector<Element>*>(data)->push_back(std::move(element));
    });
    parsed.wellFormed = XML_Parse(parser.get(), xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
    if (!parsed.wellFormed)
        parsed.error = std::string(XML_ErrorString(XML_GetErrorCode(parser.get()))) + " at line " +
                       std::to_string(XML_GetCurrentLineNumber(parser.get()));
    return parsed;
}

Parsed ribbonXml() { return parse(readResource("LXT2.xml")); }

TEST(RibbonXml, IsAsciiCustomUiOf2006LoadedThroughOnRibbonLoad) {
    const std::string xml = readResource("LXT2.xml");
    ASSERT_FALSE(xml.empty()) << "resources/LXT2.xml is missing";
    EXPECT_TRUE(std::all_of(xml.begin(), xml.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    const Parsed parsed = parse(xml);
    ASSERT_TRUE(parsed.wellFormed) << parsed.error;
    ASSERT_FALSE(parsed.elements.empty());
    EXPECT_EQ(parsed.elements[0].name, customUi + " customUI");
    EXPECT_EQ(parsed.elements[0].attributes, (std::map<std::string, std::string>{{"onLoad", "OnRibbonLoad"}}));
    for (const auto& element : parsed.elements)
        EXPECT_EQ(element.name.substr(0, customUi.size() + 1), customUi + " ") << element.name;
}

// The label callback and the click handlers match these ids exactly.
TEST(RibbonXml, BindsEveryControlOfTheAddInWithItsCallbacks) {
    struct Control {
        std::string id;
        std::string kind;
        std::map<std::string, std::string> callbacks;
    };
    const std::string label = "setDefaultLanguage";
    const Control controls[] = {
        {"Group1", "group", {{"getLabel", label}}},
        {"btnCountActiveSheet", "button", {{"onAction", "btnCountActiveSheet_Click"}, {"getLabel", label}}},
        {"btnCountAllSheets", "button", {{"onAction", "btnCountAllSheets_Click"}, {"getLabel", label}}},
        {"btnCountSelectedCells", "button", {{"onAction", "btnCountSelectedCells_Click"}, {"getLabel", label}}},
        {"Group2", "group", {{"getLabel", label}}},
        {"mnuLanguage",
         "dynamicMenu",
         {{"getContent", "GetContent"}, {"getLabel", label}, {"getImage", "setDefaultLanguageImage"}}},
        {"btnAbout", "button", {{"onAction", "btnAbout_Click"}, {"getLabel", label}}},
        {"btnExit", "button", {{"onAction", "btnExit_Click"}, {"getLabel", label}}},
        {"btnHelp", "button", {{"onAction", "btnHelp_Click"}, {"getLabel", label}}},
        {"btnFeedback", "button", {{"onAction", "btnFeedback_Click"}, {"getLabel", label}}},
    };
    const Parsed parsed = ribbonXml();
    ASSERT_TRUE(parsed.wellFormed) << parsed.error;
    for (const auto& control : controls) {
        SCOPED_TRACE(control.id);
        const auto element = std::find_if(parsed.elements.begin(), parsed.elements.end(), [&](const Element& e) {
            auto id = e.attributes.find("id");
            return id != e.attributes.end() && id->second == control.id;
        });
        ASSERT_NE(element, parsed.elements.end());
        EXPECT_EQ(element->name, customUi + " " + control.kind);
        for (const auto& [attribute, callback] : control.callbacks) {
            const auto bound = element->attributes.find(attribute);
            EXPECT_TRUE(bound != element->attributes.end() && bound->second == callback) << attribute;
        }
        // The language table carries the labels: no fixed English one beside them.
        EXPECT_EQ(element->attributes.count("label"), 0u);
    }
}

// The schema takes each property either fixed or from a callback, and
// needs ids unique.
TEST(RibbonXml, NoPropertyIsBothFixedAndDynamicAndIdsAreUnique) {
    const Parsed parsed = ribbonXml();
    ASSERT_TRUE(parsed.wellFormed) << parsed.error;
    std::map<std::string, int> ids;
    for (const auto& element : parsed.elements) {
        const auto& attributes = element.attributes;
        if (auto id = attributes.find("id"); id != attributes.end()) ++ids[id->second];
        for (const auto& [name, value] : attributes) {
            if (name.size() < 4 || name.compare(0, 3, "get") != 0 || !std::isupper(static_cast<unsigned char>(name[3])))
                continue;
            std::string fixed = name.substr(3);
            fixed[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(fixed[0])));
            EXPECT_EQ(attributes.count(fixed), 0u) << element.name << " has " << fixed << " and " << name;
            if (name == "getImage") {
                EXPECT_EQ(attributes.count("imageMso"), 0u) << element.name;
            }
        }
        EXPECT_FALSE(attributes.count("image") && attributes.count("imageMso")) << element.name;
    }
    for (const auto& [id, count] : ids)
        EXPECT_EQ(count, 1) << id;
}

} // namespace
