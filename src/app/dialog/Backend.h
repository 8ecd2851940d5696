// What the backends share with the common part of the dialog layer.
#pragma once

#include <string>
#include <vector>

namespace kelvorin::ui {

class Dialog;

// Every dialog object that exists, in the order of construction; the
// backends' constructors and destructors keep it.
std::vector<Dialog*>& DialogRegistry();

// The posted tasks: the backend wakes its event loop when one is queued,
// records its event loop's thread, and runs the tasks in its loop (true
// when any ran).
void WakeUiThread();
void MarkUiThread();
bool RunPostedTasks();

// The backend's way to show a folder in the file manager.
bool OpenFolderInFileManager(const std::string& narrowPath);

}  // namespace kelvorin::ui
