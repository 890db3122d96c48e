/*
 * Tests two stages of handling settings text. CVoskUserDataParser looks up keys in a text of
 * [section] headers and key=value lines, and hands back a pointer and length, a filled string or a
 * comparison result. Broken syntax ends the scan and is counted both in the parser and in a total
 * shared by all parsers. CVoskIniVariableDefinition holds named values and replaces <<name>>
 * references in a string with them, in one pass.
 */
#include "foundation/VoskUserDataParser.h"
#include "foundation/VoskIniVariable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Find(CVoskUserDataParser& parser, const char* section, const char* key)
{
    const char* value = nullptr;
    std::uint32_t length = 0;
    if (!parser.FindValue(section, key, &value, &length, nullptr))
        return "<none>";
    return std::string(value, length);
}

TEST(VoskUserDataParserTest, FindsValuesInPlace)
{
    const char* text = "// node settings\r\n"
                       "[General]\r\n"
                       "Type = Tree   \r\n"
                       "\tScale=2 // not a comment here\r\n"
                       "[Other]  \n\n"
                       "Type=Rock\n"
                       "Empty=\n"
                       "Last=x";
    CVoskUserDataParser parser(text);
    // Blanks around the = and at the end of the line, the carriage return included, are not part
    // of the value.
    EXPECT_EQ(Find(parser, "General", "Type"), "Tree");
    EXPECT_EQ(Find(parser, "general", "TYPE"), "Tree");
    EXPECT_EQ(Find(parser, "General", "Scale"), "2 // not a comment here");
    EXPECT_EQ(Find(parser, "Other", "type"), "Rock");
    EXPECT_EQ(Find(parser, "Other", "Empty"), "");
    EXPECT_EQ(Find(parser, "Other", "Last"), "x");
    EXPECT_EQ(Find(parser, "General", "Typ"), "<none>");
    // A key only in a later section is not found in this one.
    EXPECT_EQ(Find(parser, "General", "Last"), "<none>");
    EXPECT_EQ(parser.GetErrorCount(), 0u);

    const char* value = nullptr;
    std::uint32_t length = 0;
    bool sectionFound = false;
    // An empty key finds no value, but the last argument still tells whether the section exists.
    EXPECT_FALSE(parser.FindValue("OTHER", "", &value, &length, &sectionFound));
    EXPECT_TRUE(sectionFound);
    EXPECT_FALSE(parser.FindValue("Missing", "Type", &value, &length, &sectionFound));
    EXPECT_FALSE(sectionFound);

    VoskString out;
    EXPECT_TRUE(parser.GetString("General", "Type", "dflt", out));
    EXPECT_STREQ(out.GetChars(), "Tree");
    // On a miss the default goes into out and the result is false.
    EXPECT_FALSE(parser.GetString("General", "Size", "dflt", out));
    EXPECT_STREQ(out.GetChars(), "dflt");
    EXPECT_TRUE(parser.ValueEquals("General", "Type", "tree", 0));
    EXPECT_FALSE(parser.ValueEquals("General", "Type", "tree", 1));
    EXPECT_FALSE(parser.ValueEquals("General", "Type", "Tre", 0));

    CVoskUserDataParser none(nullptr);
    EXPECT_EQ(Find(none, "General", "Type"), "<none>");
    EXPECT_EQ(none.GetErrorCount(), 0u);
}

// The quick test that lets a scan skip a text: true whenever the word could
// be a section, key or value of the text (any case), false only when absent.
TEST(VoskUserDataParserTest, TextMayHoldAWordInAnyCase)
{
    // The words here are in lower case; the texts vary. The blank in Graphical Wheel breaks the
    // match, and an empty word gives false.
    const struct {
        const char* text;
        const char* word;
        bool may;
    } cases[] = {
        {"[General]\r\nType=GraphicalWheel\r\n", "graphicalwheel", true},
        {"[general]\nGLOWABLE=1", "glowable", true},
        {"[General]\r\nType=Graphical Wheel\r\n", "graphicalwheel", false},
        {"[General]\r\nType=Wheel", "graphicalwheel", false},
        {"", "glowable", false},
        {nullptr, "glowable", false},
        {"[General]\r\nx=1", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CVoskUserDataParser::TextMayHold(c.text, c.word), c.may) << (c.text ? c.text : "null");
}

TEST(VoskUserDataParserTest, SyntaxErrorsStopTheScanAndAreCounted)
{
    struct Case {
        const char* text;
        const char* key; // looked up in [General]
        // Null when the key is found before the scan reaches the broken line.
        const char* error;
    };
    const Case cases[] = {
        {"Type=Tree", "Type", "Setting without section"},
        {"[]\nType=Tree", "Type", "Empty section name"},
        {"[General\nType=Tree", "Type", "Missing closing ']'"},
        {"[General]\n#Type=Tree", "Type", "Unexpected character"},
        {"[General]\nType\nSize=1", "Size", "Missing '='"},
        {"[General]\nSize=1\n[X]\n#", "Size", nullptr}, // found before the error
        {"[General]\nSize=1\nType\n", "Size", nullptr},
    };
    for (const Case& c : cases) {
        CVoskUserDataParser parser(c.text);
        // The total carries over from parser to parser, so only its increase can be checked.
        const std::uint32_t before = CVoskUserDataParser::GetTotalErrorCount();
        const std::string found = Find(parser, "General", c.key);
        if (c.error) {
            EXPECT_EQ(found, "<none>") << c.text;
            EXPECT_EQ(parser.GetErrorCount(), 1u) << c.text;
            EXPECT_EQ(CVoskUserDataParser::GetTotalErrorCount(), before + 1) << c.text;
            EXPECT_EQ(std::string(parser.GetLastError().GetChars()),
                      std::string("Syntax error in INI/UserData: ") + c.error);
        } else {
            EXPECT_EQ(found, "1") << c.text;
            EXPECT_EQ(parser.GetErrorCount(), 0u) << c.text;
        }
    }
}

TEST(VoskIniVariableTest, ExpandsReferencesOnce)
{
    CVoskIniVariableDefinition definition;
    VoskString text("a<<Night>>b");
    int unresolved = -1;
    // With no variables defined, the reference is not even counted as unresolved. The -1 above
    // proves that the count is written.
    EXPECT_EQ(definition.Expand(text, &unresolved), 0); // no variables yet
    EXPECT_EQ(unresolved, 0);

    definition.AddVariable(new CVoskIniVariable("Night", "1"));
    definition.AddVariable(new CVoskIniVariable("loop", "<<night>>"));
    definition.AddVariable(new CVoskIniVariable("NIGHT", "2")); // the first one stays
    definition.AddVariable(new CVoskIniVariable("nx", "N"));
    // NIGHT equals Night when case is ignored, so four adds leave three variables.
    EXPECT_EQ(definition.GetVariableCount(), 3u);

    struct Case {
        const char* in;
        const char* out;
        int replaced;
        int unresolved;
    };
    // A name runs from the first << to the next >>, so <<<nx>> asks for "<nx" and stays.
    // References with no match, no name or no closing >> are kept as written and counted as
    // unresolved, and the scan goes on behind them.
    const Case cases[] = {
        {"a<<Night>>b", "a1b", 1, 0},
        {"<<NIGHT>><<nx>><<night>>", "1N1", 3, 0},
        {"a<<day>>b", "a<<day>>b", 0, 1},
        {"a<<night", "a<<night", 0, 1},
        {"a<<>>b<<nx>>", "a<<>>bN", 1, 1},
        {"<<loop>>", "<<night>>", 1, 0}, // inserted text is not expanded again
        {"<<<nx>>", "<<<nx>>", 0, 1},
        {"plain", "plain", 0, 0},
    };
    for (const Case& c : cases) {
        VoskString s(c.in);
        EXPECT_EQ(definition.Expand(s, &unresolved), c.replaced) << c.in;
        EXPECT_STREQ(s.GetChars(), c.out) << c.in;
        EXPECT_EQ(unresolved, c.unresolved) << c.in;
    }

    // Removal goes by name, ignoring case, so a throwaway variable with an empty value serves as
    // the key. The counted pointer releases it afterwards.
    CVoskRCPtr<CVoskIniVariable> key(new CVoskIniVariable("NiGhT", ""));
    definition.RemoveVariable(key.Get());
    VoskString s("<<night>>");
    EXPECT_EQ(definition.Expand(s, &unresolved), 0);
    EXPECT_EQ(unresolved, 1);
    definition.RemoveVariable(key.Get()); // absent: nothing changes
    EXPECT_EQ(definition.GetVariableCount(), 2u);
}

TEST(VoskIniVariableTest, ManyVariables)
{
    // More variables than one byte can index, some sharing first characters.
    CVoskIniVariableDefinition definition;
    // Names run from v000 to v599 and values from [0] to [599], so each result shows which
    // variable was used.
    for (int i = 0; i < 600; ++i)
        definition.AddVariable(
            new CVoskIniVariable(VoskString::Format("v%03d", i), VoskString::Format("[%d]", i)));
    VoskString s("<<V000>><<v299>><<V599>>");
    int unresolved = 0;
    EXPECT_EQ(definition.Expand(s, &unresolved), 3);
    EXPECT_STREQ(s.GetChars(), "[0][299][599]");
    // Removes the 200 names whose number divides by 3, which leaves 400 and must not disturb
    // lookups of their neighbours.
    for (int i = 0; i < 600; i += 3) {
        CVoskRCPtr<CVoskIniVariable> key(new CVoskIniVariable(VoskString::Format("V%03d", i), ""));
        definition.RemoveVariable(key.Get());
    }
    EXPECT_EQ(definition.GetVariableCount(), 400u);
    // 0 and 597 divide by 3 and are gone; 1 and 598 remain.
    VoskString t("<<v000>><<v001>><<v597>><<v598>>");
    EXPECT_EQ(definition.Expand(t, &unresolved), 2);
    EXPECT_STREQ(t.GetChars(), "<<v000>>[1]<<v597>>[598]");
    EXPECT_EQ(unresolved, 2);
}

} // namespace
