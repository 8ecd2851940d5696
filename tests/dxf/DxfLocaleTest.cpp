// The DXF bytes must not depend on the process locale: the same goldens are
// written under a locale whose decimal separator is a comma.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <locale>
#include <string>

#include "dxf/DxfEntities.h"
#include "dxf/DxfFrame.h"
#include "dxf/DxfTestSupport.h"
#include "platform/TextFile.h"

namespace kelvorin::test {

// Declared outside the unnamed namespace so that it has external linkage and can link to a
// definition in another source file.
void WriteAbsoluteEntitySample(const DxfOutputState& state_, platform::TextWriter& out);

namespace {

// Switches the C and C++ global locales to one with a decimal comma and back.
class CommaLocale {
public:
    CommaLocale() {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8",
                                 "es_ES.UTF-8", "it_IT.UTF-8", "ru_RU.UTF-8", "pt_BR.UTF-8"}) {
            // setlocale gives null for a locale that is not installed; the separator is checked
            // too, since the name alone does not prove a comma.
            if (std::setlocale(LC_ALL, name) != nullptr && *std::localeconv()->decimal_point == ',') {
                name_ = name;
                try {
                    // The constructor of std::locale throws for a name the C++ library does not
                    // accept; previous_ then stays classic and only the C locale is switched.
                    previous_ = std::locale::global(std::locale(name));
                } catch (const std::runtime_error&) {
                }
                return;
            }
        }
        // A candidate without a comma may still be set here, so the C locale is put back and name_
        // stays empty, which makes the test skip.
        std::setlocale(LC_ALL, "C");
    }
    ~CommaLocale() {
        std::setlocale(LC_ALL, "C");
        std::locale::global(previous_);
    }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    std::locale previous_ = std::locale::classic();
};

class DxfLocaleTest : public DxfTest {};

TEST_F(DxfLocaleTest, OutputUnderADecimalCommaLocaleIsUnchanged) {
    // Restored by the destructor on every way out, including the early returns of GTEST_SKIP and
    // the ASSERT macros.
    CommaLocale locale;
    if (locale.name().empty()) {
        GTEST_SKIP() << "no locale with a decimal comma is installed; on Debian: apt-get install locales && "
                        "localedef -i de_DE -f UTF-8 de_DE.UTF-8";
    }
    SCOPED_TRACE(locale.name());
    char probe[16];
    // Proves the switch took effect: 0.5 must print as "0,5", or matching the goldens would show
    // nothing about commas.
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    ASSERT_STREQ(probe, "0,5") << "the C library does not print with a comma";

    PutFile("Def/dxfhdr.txt", Golden("template-small.txt"));
    platform::StringTextWriter frame;
    ASSERT_EQ(WriteDxfHeader(state_, frame, SheetExtents{12345.6789, -0.5, 23456.0004, 3.14159}),
              DxfHeaderStatus::kDxfHeaderWritten);
    WriteDxfTrailer(frame);
    EXPECT_TRUE(SameBytes(frame.str(), Golden("frame-absolute.dxf")));

    platform::StringTextWriter entities;
    WriteAbsoluteEntitySample(state_, entities);
    EXPECT_TRUE(SameBytes(entities.str(), Golden("entities-absolute.dxf")));
}

}  // namespace
}  // namespace kelvorin::test
