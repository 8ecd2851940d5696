// Dialog templates as data: each dialog and each of its controls with its id,
// kind, text, style flags and rectangle in dialog units. The dialog layer
// builds its backend's controls from these tables, in table order, so the
// table order is also the tab order and the order of radio groups.
#pragma once

#include <cstddef>
#include <span>

namespace kelvorin::ui {

// Ids of the two standard buttons, which are also the two results of a modal
// run.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
// The two answers of a question box.
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;
// Id of controls that the program never addresses (labels, group boxes).
inline constexpr int kIdStatic = -1;

enum class ControlKind {
    DefaultPushButton,  // pressed by Enter when no other push button has the focus
    PushButton,
    StaticText,         // left-aligned label
    CentredText,        // centred label
    GroupBox,           // frame with a title, drawn behind the controls it surrounds
    AutoRadioButton,    // checks itself when clicked; exclusive within its group
    AutoCheckBox,       // a box that a click checks or clears
    EditBox,            // one line, scrolls horizontally, with a border
    SingleListBox,      // list box with one selected entry at most
    MultipleListBox,    // list box in which a click toggles an entry
    ProgressBar,        // a bar that fills as a task goes on
};

// Style flags of a control.
enum ControlFlags : unsigned {
    kNoFlags = 0,
    kStartsGroup = 1u << 0,  // the first control of a group (radio groups end before the next one)
    kYieldsHeight = 1u << 1, // may get shorter (it scrolls) when the dialog is taller than the screen
};

struct ControlResource {
    int id;
    ControlKind kind;
    const char* text;  // UTF-8
    int x, y, cx, cy;  // dialog units
    unsigned flags;
};

struct DialogResource {
    int id;
    const char* caption;   // UTF-8
    const char* fontFace;  // the face the template asks for
    int pointSize;
    int cx, cy;            // client size in dialog units
    std::span<const ControlResource> controls;
};

}  // namespace kelvorin::ui
