#include <iostream>

#include "cli/ConvertCommand.h"

int main(int argc, char** argv) {
    return kelvorin::cli::ConvertMain(argc, argv, std::cout, std::cerr, KELVORIN_VERSION);
}
