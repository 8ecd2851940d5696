#include <iostream>

#include "cli/ConvertCommand.h"
#include "platform/Console.h"

int main(int argc, char** argv) {
    kelvorin::platform::UseConsoleForStandardStreams();
    return kelvorin::cli::ConvertMain(argc, argv, std::cout, std::cerr, KELVORIN_VERSION);
}
