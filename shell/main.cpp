// Kestrune offline recovery tool: the desktop application.
#include "lib/run.h"

int main(int argc, char** argv) { return kestrune::shell::run(argc, argv); }
