// Lanternarium, the presentation program: the framework's start-up with the presentation windows.
//   lanternarium [FILE]   opens FILE, else shows the home screen
#include "framework/app/ProgramStartup.h"
#include "lanternarium/LNTRWindowFactory.h"

int main(int argc, char** argv) {
  LNTRWindowFactory factory;
  const ProgramDescription program{"Lanternarium", "com.bramvel.lanternarium", false};
  return runProgram(argc, argv, program, factory);
}
