/*
 * Checks in table form how a wildcard pattern is trimmed, given a kind and stored, and how that
 * kind then decides which names match. Rows in the first two tests each get a fresh CVoskWildCard,
 * so no row depends on the one before it. The last test changes the case rule on objects whose
 * patterns are already set.
 */
#include "foundation/VoskWildCard.h"

#include <gtest/gtest.h>

namespace {

TEST(VoskWildCard, ClassifiesPatterns)
{
    struct Case {
        const char* pattern;
        std::uint32_t kind;
        const char* stored;
    } cases[] = {
        {"", CVoskWildCard::KIND_NONE, ""},
        {" ", CVoskWildCard::KIND_NONE, ""},
        {"*", CVoskWildCard::KIND_ANY, "*"},
        {"  *\t", CVoskWildCard::KIND_ANY, "*"},
        {"Tree*", CVoskWildCard::KIND_PREFIX, "Tree"},
        {"*Tree", CVoskWildCard::KIND_CONTAINS, "Tree"},
        {"*Tree*", CVoskWildCard::KIND_CONTAINS, "Tree*"}, // a later '*' is an ordinary character
        {" Tree ", CVoskWildCard::KIND_EXACT, "Tree"},
        {"Tr*ee", CVoskWildCard::KIND_NONE, "Tr*ee"},
    };
    for (const Case& c : cases) {
        CVoskWildCard w;
        // In this table SetPattern fails just for KIND_NONE, yet the text is still stored: "Tr*ee"
        // is refused but GetPattern gives it back whole.
        EXPECT_EQ(w.SetPattern(c.pattern), c.kind != CVoskWildCard::KIND_NONE) << '"' << c.pattern << '"';
        EXPECT_EQ(w.GetKind(), c.kind) << '"' << c.pattern << '"';
        EXPECT_STREQ(w.GetPattern().GetChars(), c.stored);
    }
}

// A pattern of KIND_NONE matches nothing, itself included: "Tr*ee" fails against "Tr*ee", and the
// blank pattern fails against an empty name.
TEST(VoskWildCard, MatchesByKind)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"Tree*", "TreeBig", true},
        {"Tree*", "treeSmall", true},
        {"Tree*", "BigTree", false},
        {"Tree*", "Tre", false},
        {"*Tree", "BigTree", true},
        {"*Tree", "TreeBig", true},
        {"*Tree", "aTREEb", true},
        {"*Tree", "Tre", false},
        {"*Tree*", "BigTree*", true},
        {"*Tree*", "BigTree", false},
        {"Tree", "tree", true},
        {"Tree", "Trees", false},
        {"Tr*ee", "Tr*ee", false},
        {"Tr*ee", "Tree", false},
        {" ", "", false},
        {" ", " ", false},
        {"*", "", true},
        {"*", "Anything", true},
    };
    for (const Case& c : cases) {
        CVoskWildCard w(c.pattern);
        EXPECT_EQ(w.Match(c.name), c.match) << '"' << c.pattern << "\" on \"" << c.name << '"';
    }
}

TEST(VoskWildCard, CaseSensitiveWhenSet)
{
    CVoskWildCard prefix("Tree*"), contains("*Tree"), exact("Tree");
    // The flag must work without giving the pattern again before Match. Its default is checked
    // first, since the match table above relies on case being ignored.
    for (CVoskWildCard* w : {&prefix, &contains, &exact}) {
        EXPECT_FALSE(w->IsCaseSensitive());
        w->SetCaseSensitive(true);
    }
    EXPECT_TRUE(prefix.Match("TreeBig"));
    EXPECT_FALSE(prefix.Match("treeBig"));
    EXPECT_TRUE(contains.Match("BigTree"));
    EXPECT_FALSE(contains.Match("BigTREE"));
    EXPECT_TRUE(exact.Match("Tree"));
    EXPECT_FALSE(exact.Match("TREE"));
}

} // namespace
