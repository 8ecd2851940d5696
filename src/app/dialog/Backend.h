// What the backends share with the common part of the dialog layer.
#pragma once

#include <vector>

namespace kelvorin::ui {

class Dialog;

// Every dialog object that exists, in the order of construction; the
// backends' constructors and destructors keep it.
std::vector<Dialog*>& DialogRegistry();

}  // namespace kelvorin::ui
