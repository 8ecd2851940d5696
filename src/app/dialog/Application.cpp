// The backend-independent part of the application object; Run and
// Enable3dControls come from the backend.
#include "app/dialog/Application.h"

namespace kelvorin::ui {

namespace {

Application* instance = nullptr;

}  // namespace

Application::Application() { instance = this; }

Application::~Application() {
    if (instance == this) instance = nullptr;
}

Application* Application::Instance() { return instance; }

}  // namespace kelvorin::ui
