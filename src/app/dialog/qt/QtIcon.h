// The Qt backend's icon: a QIcon with the program icon at the usual sizes.
#pragma once

#include <QIcon>

#include "app/dialog/Dialog.h"

namespace kelvorin::ui {

struct Icon::Image {
    QIcon icon;
};

}  // namespace kelvorin::ui
