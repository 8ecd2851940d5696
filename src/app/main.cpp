/*
 * Start options can end the process before theApp runs.
 */
#include "app/ConvertApp.h"
#include "app/StartOptions.h"

namespace {

kelvorin::CConvertApp theApp;

}  // namespace

int main(int argc, char** argv) {
    // Any other status becomes the exit code.
    if (const int status = kelvorin::HandleStartOptions(argc, argv); status != kelvorin::kGoOnToDialogs) return status;
    return theApp.Run(argc, argv);
}
