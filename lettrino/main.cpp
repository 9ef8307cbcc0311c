// Lettrino, the word-processing program: the framework's start-up with the word document windows.
//   lettrino [FILE]   opens FILE, else shows the home screen
#include "framework/app/ProgramStartup.h"
#include "lettrino/LTNWindowFactory.h"

int main(int argc, char** argv) {
  LTNWindowFactory factory;
  const ProgramDescription program{"Lettrino", "com.bramvel.lettrino", true};
  return runProgram(argc, argv, program, factory);
}
