// Checks of the shipped tables template Def/dxfhdr.txt against what the
// frame and the entity writers rely on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Records.h"
#include "dxf/ClassificationCodes.h"
#include "dxf/DxfEntities.h"
#include "dxf/DxfGroups.h"
#include "dxf/DxfTestSupport.h"
#include "platform/Format.h"
#include "platform/TextFile.h"

namespace kelvorin::test {
namespace {

// One code line with the value line after it. The value keeps its blanks but not its CR LF.
struct Group {
    int code;
    std::string value;
};

// The groups of the copied part (up to the first line beginning with "#");
// fails the test on a code line that is not "%3d".
std::vector<Group> CopiedGroups(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    // Cuts at CR LF only, so a lone CR or LF stays inside its line. A last line without CR LF ends
    // at bytes.size(), and at then lies two past the end, which stops the loop.
    while (at < bytes.size()) {
        std::size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(at, end - at);
        if (!line.empty() && line[0] == '#') break;
        lines.push_back(line);
        at = end + 2;
    }
    EXPECT_EQ(lines.size() % 2, 0u) << "odd number of lines before the note";
    std::vector<Group> groups;
    // The bound i + 1 drops an unpaired last line, because the check above reports an odd count
    // without stopping the function.
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        const std::string& code = lines[i];
        int value = std::atoi(code.c_str());
        // Formatting the parsed number again catches wrong padding and stray characters: "0"
        // parses to 0 but formats as "  0", so the two differ.
        EXPECT_EQ(code, platform::IntString(value, 3)) << "code line " << i + 1;
        groups.push_back({value, lines[i + 1]});
    }
    return groups;
}

class DxfTemplateTest : public DxfTest {
protected:
    // Read as raw bytes, so that CR LF pairs stay visible to the checks. GoogleTest builds a new
    // fixture for each test, so each one starts from its own copy.
    std::string templ_ = ReadFileBytes(SourcePath("data/Def/dxfhdr.txt"));
};

TEST_F(DxfTemplateTest, HasCrLfLinesAndANoteThatEndsTheCopy) {
    ASSERT_FALSE(templ_.empty());
    // The two checks work in opposite directions, LF needing a CR before it and CR needing an LF
    // after it. Together they admit line ends only as whole pairs.
    for (std::size_t i = 0; i < templ_.size(); ++i) {
        if (templ_[i] == '\n') {
            ASSERT_TRUE(i > 0 && templ_[i - 1] == '\r') << "LF without CR at " << i;
        }
        if (templ_[i] == '\r') {
            ASSERT_TRUE(i + 1 < templ_.size() && templ_[i + 1] == '\n') << "lone CR at " << i;
        }
    }
    // The CR LF in the search text means that the note must start a line after the first one; a
    // "#" within a line does not count.
    EXPECT_NE(templ_.find("\r\n#"), std::string::npos);
    EXPECT_EQ(templ_.substr(templ_.size() - 2), "\r\n");
}

TEST_F(DxfTemplateTest, MeetsTheFrameContract) {
    std::vector<Group> g = CopiedGroups(templ_);
    // Stops here on a short list, since the indices g.size() - 2 and g.size() - 1 below would wrap
    // or miss.
    ASSERT_GE(g.size(), 4u);
    // Table entries first, then the end of TABLES, and last the head of the
    // ENTITIES section; nothing but an empty BLOCKS section may stand between
    // them, because GDAL's reader accepts nothing else there.
    EXPECT_EQ(g[0].code, 0);
    EXPECT_EQ(g[0].value, "TABLE");
    EXPECT_EQ(g[g.size() - 2].code, 0);
    EXPECT_EQ(g[g.size() - 2].value, "SECTION");
    EXPECT_EQ(g[g.size() - 1].code, 2);
    EXPECT_EQ(g[g.size() - 1].value, "ENTITIES");
    std::size_t tablesEnd = 0;
    // The first ENDSEC is taken as the end of TABLES, since an empty BLOCKS section would bring a
    // second one. tablesEnd stays 0 if there is none, and the assertion then stops the test.
    for (std::size_t i = 0; i < g.size(); ++i) {
        if (g[i].code == 0 && g[i].value == "ENDSEC") {
            tablesEnd = i;
            break;
        }
    }
    ASSERT_GT(tablesEnd, 0u);
    // Counts the groups strictly between that ENDSEC and the closing SECTION. With 10 groups and
    // ENDSEC at 4, SECTION is at 8 and 8 - 5 = 3 groups lie between: SECTION at 5, BLOCKS at 6,
    // ENDSEC at 7. An ENDSEC at or after the closing SECTION wraps to a huge number, which fails
    // as well.
    std::size_t between = g.size() - 2 - (tablesEnd + 1);
    EXPECT_TRUE(between == 0 || between == 3) << between << " groups between TABLES and ENTITIES";
    if (between == 3) {
        EXPECT_EQ(g[tablesEnd + 2].value, "BLOCKS");
        EXPECT_EQ(g[tablesEnd + 3].value, "ENDSEC");
    }
}

TEST_F(DxfTemplateTest, DefinesEveryLinetypeTheWritersNameAndAJapaneseBigFont) {
    std::vector<Group> g = CopiedGroups(templ_);
    std::set<std::string> linetypes;
    std::set<std::string> layers;
    std::string bigFont;
    for (std::size_t i = 0; i + 1 < g.size(); ++i) {
        // A table entry is recognised by a 0 group with its name in a code 2 group directly after
        // it; an entry with another group in between is not collected.
        if (g[i].code != 0 || g[i + 1].code != 2) continue;
        if (g[i].value == "LTYPE") linetypes.insert(g[i + 1].value);
        if (g[i].value == "LAYER") layers.insert(g[i + 1].value);
        if (g[i].value == "STYLE" && g[i + 1].value == "STANDARD") {
            // The entry's own groups run up to the next code 0, so a code 4 value of a following
            // style cannot be picked up.
            for (std::size_t j = i + 2; j < g.size() && g[j].code != 0; ++j) {
                if (g[j].code == 4) bigFont = g[j].value;
            }
        }
    }
    EXPECT_EQ(layers.count("0"), 1u);
    EXPECT_FALSE(bigFont.empty()) << "the STANDARD style needs a big font for two-byte text";

    // Every linetype an entity can name, as the writers name it.
    const PolylineVertex segment[] = {{0.0, 0.0}, {1.0, 1.0}};
    platform::StringTextWriter out;
    // The indices include a negative one and a gap up to 9, so that the names written for unusual
    // indices are checked against the template too.
    for (int index : {-1, 0, 1, 2, 3, 4, 5, 9}) WritePolyline(state_, out, 2, segment, 1, index);
    WriteLine(state_, out, 1, 0, 0, 1, 1);
    const std::string& bytes = out.str();
    std::set<std::string> named;
    // The code line "  6" with its CR LF is 5 bytes, so the name starts at at + 5 and runs to the
    // next CR LF. The set folds repeated names into one.
    for (std::size_t at = bytes.find("  6\r\n"); at != std::string::npos; at = bytes.find("  6\r\n", at + 1)) {
        std::size_t start = at + 5;
        named.insert(bytes.substr(start, bytes.find("\r\n", start) - start));
    }
    // Fixing the number of names keeps the loop below from passing on an empty or partial set.
    EXPECT_EQ(named.size(), 5u);
    for (const std::string& name : named) EXPECT_EQ(linetypes.count(name), 1u) << name << " is not in LTYPE";
}

// Every code of the code table has its layer, named as the entity writers
// name it, in its category's colour and with the linetype its entities use;
// the text style that layer styles name is there too.
TEST_F(DxfTemplateTest, HasALayerForEveryKnownCodeAndTheJapaneseTextStyle) {
    std::vector<Group> g = CopiedGroups(templ_);
    struct Layer {
        std::string colour;
        std::string linetype;
    };
    std::map<std::string, Layer> layers;
    std::set<std::string> styles;
    for (std::size_t i = 0; i + 1 < g.size(); ++i) {
        if (g[i].code != 0 || g[i + 1].code != 2) continue;
        if (g[i].value == "STYLE") styles.insert(g[i + 1].value);
        if (g[i].value != "LAYER") continue;
        // Indexing creates the entry at once, so a layer that lacks a colour or linetype group
        // stays in the map with an empty string and fails the comparisons below.
        Layer& layer = layers[g[i + 1].value];
        for (std::size_t j = i + 2; j < g.size() && g[j].code != 0; ++j) {
            if (g[j].code == 62) layer.colour = g[j].value;
            if (g[j].code == 6) layer.linetype = g[j].value;
        }
    }
    std::size_t count = 0;
    const ClassificationCode* codes = ClassificationCodes(&count);
    ASSERT_GT(count, 150u);
    // The lookups below find missing layers; this count also catches surplus ones, which those
    // lookups would never visit.
    EXPECT_EQ(layers.size(), count + 1) << "layer 0 and one layer per code";
    for (std::size_t i = 0; i < count; ++i) {
        const std::string name(LayerName(codes[i].code).view());
        auto it = layers.find(name);
        // Must be an assertion that stops the test, since the lines below dereference the
        // iterator.
        ASSERT_NE(it, layers.end()) << name;
        EXPECT_EQ(it->second.colour, std::to_string(codes[i].colourIndex)) << name;
        EXPECT_EQ(it->second.linetype, "CONTINUOUS") << name;
        EXPECT_NE(codes[i].category, CodeCategory::kOther) << name;
        EXPECT_EQ(codes[i].category, CategoryOfCode(codes[i].code)) << name << " lies outside its category's hundreds";
    }
    // A missing layer would be inserted here with an empty colour and fail the comparison. The
    // insertion is harmless because the size was compared earlier.
    EXPECT_EQ(layers["0-7101"].colour, "32") << "index contours stronger than the others";
    EXPECT_EQ(layers["0-7102"].colour, "42");
    EXPECT_EQ(styles, (std::set<std::string>{"STANDARD", "KST32B"}));
}

TEST(ClassificationCodesTest, FindsCodesAndFallsBackToTheirHundreds) {
    struct Case {
        int code;
        CodeCategory category;
        bool known;
    };
    // The known flag separates the table lookup from the category: 2199 has no entry and gives a
    // null pointer, yet still counts as a road, while 12, 9001 and -5 have neither entry nor
    // category.
    for (const Case c : {Case{2101, CodeCategory::kRoad, true}, Case{3001, CodeCategory::kBuilding, true},
                         Case{7101, CodeCategory::kContour, true}, Case{8173, CodeCategory::kAnnotation, true},
                         Case{2199, CodeCategory::kRoad, false}, Case{5199, CodeCategory::kWater, false},
                         Case{8999, CodeCategory::kAnnotation, false}, Case{12, CodeCategory::kOther, false},
                         Case{9001, CodeCategory::kOther, false}, Case{-5, CodeCategory::kOther, false}}) {
        EXPECT_EQ(CategoryOfCode(c.code), c.category) << c.code;
        EXPECT_EQ(FindClassificationCode(c.code) != nullptr, c.known) << c.code;
    }
    // The expected name is spelled as UTF-8 bytes, three for each of the four characters, so the
    // comparison does not depend on the compiler's character set.
    EXPECT_STREQ(FindClassificationCode(3001)->name, "\xe6\x99\xae\xe9\x80\x9a\xe5\xbb\xba\xe7\x89\xa9");  // 普通建物
    EXPECT_STREQ(CategoryName(CodeCategory::kVegetation), "vegetation");
}

}  // namespace
}  // namespace kelvorin::test
