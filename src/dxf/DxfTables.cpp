#include "dxf/DxfTables.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "dxf/ClassificationCodes.h"
#include "dxf/DxfEntities.h"
#include "dxf/DxfGroups.h"

namespace kelvorin {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// One group of the copied part: its code (or -1 when the code line is not
// a group code) and the index of its code line.
struct Group {
    int code;
    std::string_view value;
    std::size_t line;
};

int GroupCodeOf(std::string_view line) {
    int code = -1;
    return ReadGroupCode(line, code) ? code : -1;
}

// A table of the template: where its head, its count and its end stand
// (group indices), and the first group of each of its entries.
struct Table {
    std::size_t head = kNone;
    std::size_t count = kNone;
    std::size_t end = kNone;
    std::vector<std::size_t> entries;
};

// The copied part as lines and groups, with the places the additions go.
class CopiedTables {
public:
    explicit CopiedTables(std::string_view copied) {
        std::size_t at = 0;
        while (at < copied.size()) {
            std::size_t end = copied.find("\r\n", at);
            if (end == std::string_view::npos) end = copied.size();
            lines_.push_back(copied.substr(at, end - at));
            at = end + 2;
        }
        for (std::size_t i = 0; i + 1 < lines_.size(); i += 2) groups_.push_back({GroupCodeOf(lines_[i]), lines_[i + 1], i});
        findTables();
    }

    const std::vector<std::string_view>& lines() const { return lines_; }
    const std::vector<Group>& groups() const { return groups_; }
    const Table& ltype() const { return ltype_; }
    const Table& layer() const { return layer_; }
    // The line of the group 0 "SECTION" that opens ENTITIES, or kNone.
    std::size_t entitiesLine() const { return entitiesLine_; }
    // The line of the group 0 "ENDSEC" of the template's BLOCKS section, or
    // kNone; and the names of its blocks.
    std::size_t blocksEndLine() const { return blocksEndLine_; }
    const std::set<std::string, std::less<>>& blockNames() const { return blockNames_; }

    // The value of group `code` within the entry that starts at group
    // `first` (up to the next group 0), or kNone.
    std::size_t find(std::size_t first, int code) const {
        for (std::size_t g = first + 1; g < groups_.size() && groups_[g].code != 0; ++g) {
            if (groups_[g].code == code) return g;
        }
        return kNone;
    }
    // The group after the entry that starts at `first`.
    std::size_t after(std::size_t first) const {
        std::size_t g = first + 1;
        while (g < groups_.size() && groups_[g].code != 0) ++g;
        return g;
    }
    std::size_t lineOf(std::size_t group) const { return group < groups_.size() ? groups_[group].line : lines_.size(); }

private:
    void findTables() {
        Table* table = nullptr;
        std::string_view entryType;
        bool inBlocks = false;
        for (std::size_t g = 0; g < groups_.size(); ++g) {
            const Group& group = groups_[g];
            if (group.code == 2 && group.value == "ENTITIES") {
                // The nearest group 0 before it opens the section.
                for (std::size_t k = g; k-- > 0;) {
                    if (groups_[k].code == 0) {
                        if (groups_[k].value == "SECTION") entitiesLine_ = groups_[k].line;
                        break;
                    }
                }
            }
            if (group.code == 2 && group.value == "BLOCKS" && g > 0 && groups_[g - 1].code == 0 &&
                groups_[g - 1].value == "SECTION") {
                inBlocks = true;
            }
            if (inBlocks && group.code == 0 && group.value == "ENDSEC") {
                blocksEndLine_ = group.line;
                inBlocks = false;
            }
            if (inBlocks && group.code == 0 && group.value == "BLOCK") {
                const std::size_t name = find(g, 2);
                if (name != kNone) blockNames_.emplace(groups_[name].value);
            }
            if (group.code != 0) continue;
            if (group.value == "TABLE" && g + 1 < groups_.size() && groups_[g + 1].code == 2) {
                entryType = groups_[g + 1].value;
                table = entryType == "LTYPE" ? &ltype_ : entryType == "LAYER" ? &layer_ : nullptr;
                // Only the first table of each type takes additions.
                if (table != nullptr && table->head != kNone) table = nullptr;
                if (table != nullptr) {
                    table->head = g;
                    table->count = find(g, 70);
                }
            } else if (group.value == "ENDTAB") {
                if (table != nullptr) table->end = g;
                table = nullptr;
            } else if (table != nullptr && group.value == entryType) {
                table->entries.push_back(g);
            }
        }
        // A table without its end takes no additions.
        if (ltype_.end == kNone) ltype_ = Table{};
        if (layer_.end == kNone) layer_ = Table{};
    }

    std::vector<std::string_view> lines_;
    std::vector<Group> groups_;
    Table ltype_;
    Table layer_;
    std::size_t entitiesLine_ = kNone;
    std::size_t blocksEndLine_ = kNone;
    std::set<std::string, std::less<>> blockNames_;
};

// What is written at a line: groups before it, or in its place.
struct Edit {
    std::size_t line;
    std::function<void(platform::TextWriter&)> write;
};

// The picture of a pattern for the LTYPE description: "__" a dash, "." a
// dot, " " a gap, three repeats.
std::string PatternPicture(const LineStyle& style) {
    std::string one;
    for (std::size_t i = 0; i < style.elementCount && i < kMaxLineStyleElements; ++i) {
        const double e = style.elements[i];
        one += e > 0.0 ? "__" : e < 0.0 ? " " : ".";
    }
    std::string picture = one + one + one;
    while (!picture.empty() && picture.back() == ' ') picture.pop_back();
    return picture;
}

// A dot is written as a dash as long as the line is wide (the printed dot's
// size): readers draw a dash of length 0 as nothing, or as a speck that
// does not grow with the zoom.
double ElementLength(const LineStyle& style, std::size_t i) {
    return style.elements[i] == 0.0 ? style.width : style.elements[i];
}

void WriteLinetypeEntry(const DxfOutputState& state, platform::TextWriter& out, const LineStyle& style) {
    const double unit = LinetypeUnit(state);
    const std::size_t count = style.elementCount < kMaxLineStyleElements ? style.elementCount : kMaxLineStyleElements;
    double total = 0.0;
    for (std::size_t i = 0; i < count; ++i) total += std::fabs(ElementLength(style, i));
    WriteGroup(out, 0, "LTYPE");
    WriteGroup(out, 2, DxfLinetypeName(style));
    WriteGroup(out, 70, "0");
    WriteGroup(out, 3, std::string(LinePatternName(style.pattern)) + " " + PatternPicture(style));
    WriteGroup(out, 72, "65");
    WriteGroup(out, 73, std::to_string(count));
    WriteRealGroup(out, 40, total * unit);
    for (std::size_t i = 0; i < count; ++i) WriteRealGroup(out, 49, ElementLength(style, i) * unit);
}

// A layer the template lacks, in the colour of its code's category.
void WriteLayerEntry(platform::TextWriter& out, int code, const char* linetype) {
    const ClassificationCode* known = FindClassificationCode(code);
    WriteGroup(out, 0, "LAYER");
    WriteGroup(out, 2, LayerName(code).view());
    WriteGroup(out, 70, "0");
    WriteGroup(out, 62, known != nullptr ? std::to_string(known->colourIndex) : std::string("7"));
    WriteGroup(out, 6, linetype);
}

void WriteBlock(const DxfOutputState& state, platform::TextWriter& out, int code) {
    const std::string name = SymbolBlockName(code);
    WriteGroup(out, 0, "BLOCK");
    WriteGroup(out, 8, "0");
    WriteGroup(out, 2, name);
    WriteGroup(out, 70, "0");
    WriteRealGroup(out, 10, 0.0);
    WriteRealGroup(out, 20, 0.0);
    WriteGroup(out, 3, name);
    static_cast<void>(WriteSymbolBlockEntities(state, out, code));
    WriteGroup(out, 0, "ENDBLK");
    WriteGroup(out, 8, "0");
}

// The patterned styles, each with its code.
std::vector<const LineStyle*> PatternedStyles() {
    std::size_t count = 0;
    const LineStyle* styles = LineStyles(&count);
    std::vector<const LineStyle*> patterned;
    for (std::size_t i = 0; i < count; ++i) {
        if (PatternedLineStyle(styles[i].code) != nullptr) patterned.push_back(&styles[i]);
    }
    return patterned;
}

// The count of a table raised by `added` (its value as the template writes
// it when that is not a number).
std::string RaisedCount(std::string_view value, std::size_t added) {
    std::string_view digits = value;
    while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
    long long n = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::string(value);
    return std::to_string(n + static_cast<long long>(added));
}

// The value line of a table's count group, raised by `added`.
Edit RaisedCountEdit(const Group& count, std::size_t added) {
    const std::string value = RaisedCount(count.value, added);
    return {count.line + 1, [value](platform::TextWriter& out) {
                out.write(value);
                out.put('\n');
            }};
}

// A whole table of `count` entries.
void WriteTable(platform::TextWriter& out, const char* type, std::size_t count,
                const std::function<void(platform::TextWriter&)>& writeEntries) {
    WriteGroup(out, 0, "TABLE");
    WriteGroup(out, 2, type);
    WriteGroup(out, 70, std::to_string(count));
    writeEntries(out);
    WriteGroup(out, 0, "ENDTAB");
}

void AddLinetypes(const DxfOutputState& state, const CopiedTables& tables, std::vector<Edit>& edits,
                  std::vector<Edit>& replacements) {
    const std::vector<Group>& groups = tables.groups();
    const std::vector<const LineStyle*> styles = PatternedStyles();

    // LTYPE: the styles the template does not define itself.
    const Table& ltype = tables.ltype();
    std::set<std::string_view> defined;
    for (std::size_t entry : ltype.entries) {
        const std::size_t name = tables.find(entry, 2);
        if (name != kNone) defined.insert(groups[name].value);
    }
    std::vector<const LineStyle*> added;
    for (const LineStyle* style : styles) {
        if (defined.count(DxfLinetypeName(*style)) == 0) added.push_back(style);
    }
    auto writeEntries = [&state, added](platform::TextWriter& out) {
        for (const LineStyle* style : added) WriteLinetypeEntry(state, out, *style);
    };
    if (ltype.head != kNone) {
        edits.push_back({tables.lineOf(ltype.end), writeEntries});
        if (ltype.count != kNone) replacements.push_back(RaisedCountEdit(groups[ltype.count], added.size()));
    } else {
        const std::size_t at = tables.layer().head != kNone ? tables.lineOf(tables.layer().head) : 0;
        const std::size_t count = added.size();
        edits.push_back({at, [writeEntries, count](platform::TextWriter& out) {
                             WriteTable(out, "LTYPE", count, writeEntries);
                         }});
    }

    // LAYER: each styled code's entry names its linetype.
    const Table& layer = tables.layer();
    std::set<int> named;
    for (std::size_t entry : layer.entries) {
        const std::size_t name = tables.find(entry, 2);
        if (name == kNone) continue;
        for (const LineStyle* style : styles) {
            if (groups[name].value != LayerName(style->code).view()) continue;
            named.insert(style->code);
            const std::string linetype = DxfLinetypeName(*style);
            auto value = [linetype](platform::TextWriter& out) {
                out.write(linetype);
                out.put('\n');
            };
            const std::size_t current = tables.find(entry, 6);
            if (current != kNone) {
                replacements.push_back({groups[current].line + 1, value});
            } else {
                edits.push_back({tables.lineOf(tables.after(entry)),
                                 [linetype](platform::TextWriter& out) { WriteGroup(out, 6, linetype); }});
            }
        }
    }
    std::vector<const LineStyle*> missing;
    for (const LineStyle* style : styles) {
        if (named.count(style->code) == 0) missing.push_back(style);
    }
    auto writeLayers = [missing](platform::TextWriter& out) {
        for (const LineStyle* style : missing) WriteLayerEntry(out, style->code, DxfLinetypeName(*style));
    };
    if (layer.head != kNone) {
        edits.push_back({tables.lineOf(layer.end), writeLayers});
        if (layer.count != kNone) replacements.push_back(RaisedCountEdit(groups[layer.count], missing.size()));
    } else {
        // After the LTYPE table, the template's or the one made above.
        const std::size_t at = ltype.head != kNone ? tables.lineOf(ltype.end + 1) : 0;
        const std::size_t count = missing.size();
        edits.push_back({at, [writeLayers, count](platform::TextWriter& out) {
                             WriteTable(out, "LAYER", count, writeLayers);
                         }});
    }
}

void AddBlocks(const DxfOutputState& state, const CopiedTables& tables, std::vector<Edit>& edits) {
    std::vector<int> codes;
    for (int code : state.blockCodes) {
        if (tables.blockNames().count(SymbolBlockName(code)) == 0) codes.push_back(code);
    }
    auto writeBlocks = [&state, codes](platform::TextWriter& out) {
        for (int code : codes) WriteBlock(state, out, code);
    };
    if (tables.blocksEndLine() != kNone) {
        edits.push_back({tables.blocksEndLine(), writeBlocks});
        return;
    }
    // Without an ENTITIES section head the template is no drawing; the
    // front ends refuse such a template before a run starts.
    if (tables.entitiesLine() == kNone) return;
    edits.push_back({tables.entitiesLine(), [writeBlocks](platform::TextWriter& out) {
                         WriteGroup(out, 0, "SECTION");
                         WriteGroup(out, 2, "BLOCKS");
                         writeBlocks(out);
                         WriteGroup(out, 0, "ENDSEC");
                     }});
}

}  // namespace

std::string SymbolBlockName(int code) { return "SYM-" + std::to_string(code); }

const char* DxfLinetypeName(const LineStyle& style) {
    // Each style's kind and size in the family of names: dashed, dotted,
    // one-dot chains (DASHDOT) and two-dot chains (DIVIDE), "2" for the
    // smaller and "X2" for the larger of a kind, HIDDEN for what lies below
    // ground.
    static constexpr struct {
        int code;
        const char* name;
    } kNames[] = {
        {1101, "DIVIDEX2"}, {1103, "DASHDOTX2"}, {1104, "DIVIDE"},   {1106, "DASHDOT"}, {2103, "DASHED"},
        {2106, "DASHED2"},  {2219, "HIDDEN"},    {6130, "DASHDOT2"}, {6301, "DOT"},     {7103, "DASHEDX2"},
    };
    for (const auto& entry : kNames) {
        if (entry.code == style.code) return entry.name;
    }
    return style.name;
}

const LineStyle* PatternedLineStyle(int code) {
    const LineStyle* style = FindLineStyle(code);
    if (style == nullptr || style->elementCount == 0) return nullptr;
    return style->pattern == LinePattern::kSolid || style->pattern == LinePattern::kDouble ? nullptr : style;
}

double LinetypeUnit(const DxfOutputState& state) {
    const double scale = state.mapScale > 0.0 ? state.mapScale : kDefaultMapScale;
    return scale / 1000.0 * state.relativeFactor;
}

void WriteStyledTables(const DxfOutputState& state, platform::TextWriter& out, std::string_view copied) {
    const CopiedTables tables(copied);
    std::vector<Edit> edits;
    std::vector<Edit> replacements;
    if (state.linetypes) AddLinetypes(state, tables, edits, replacements);
    if (state.blocks) AddBlocks(state, tables, edits);
    const std::vector<std::string_view>& lines = tables.lines();
    for (std::size_t i = 0; i <= lines.size(); ++i) {
        for (const Edit& edit : edits) {
            if (edit.line == i) edit.write(out);
        }
        if (i == lines.size()) break;
        bool replaced = false;
        for (const Edit& replacement : replacements) {
            if (replacement.line == i) {
                replacement.write(out);
                replaced = true;
                break;
            }
        }
        if (replaced) continue;
        out.write(lines[i]);
        out.put('\n');
    }
}

}  // namespace kelvorin
