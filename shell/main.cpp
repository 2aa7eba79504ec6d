// Kestrune offline recovery tool: the desktop application.
#include "common/process_hardening.h"
#include "lib/run.h"

int main(int argc, char** argv) {
  kestrune::HardenProcess();
  return kestrune::shell::run(argc, argv);
}
