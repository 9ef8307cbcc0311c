// Cellarium, the spreadsheet program: the framework's start-up with the spreadsheet's windows.
//   cellarium [FILE]   opens FILE, else shows the home screen
#include "cellarium/CELWindowFactory.h"
#include "cellarium/DCELFile.h"
#include "framework/app/ProgramStartup.h"

int main(int argc, char** argv) {
  DCELFile::registerMetaTypes();
  CELWindowFactory factory;
  const ProgramDescription program{"Cellarium", "com.bramvel.cellarium"};
  return runProgram(argc, argv, program, factory);
}
