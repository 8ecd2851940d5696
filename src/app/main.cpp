/*
 * Hands the command line to one static application object.
 */
#include "app/ConvertApp.h"

namespace {

kelvorin::CConvertApp theApp;

}  // namespace

int main(int argc, char** argv) { return theApp.Run(argc, argv); }
