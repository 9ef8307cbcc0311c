// Fixed folders of the device, each of which an environment variable holding an absolute path can
// point elsewhere, so that tests and CI use folders of their own.
#pragma once

// The variable's value when it holds an absolute path, else the fallback.
const char* BrmFolderFromEnvironment(const char* variable, const char* fallback);

// The shared folder under which the engines keep a user's working files: "/var/tmp", or
// OFFICINA_WORK_DIR.
const char* BrmWorkFolder();

// The folder of the engines' icons: "/usr/share/icons/ofc", or OFFICINA_ICON_DIR.
const char* BrmIconFolder();
