// Where an installed logo program keeps its display driver and font files.
#pragma once

#include <string>

// The data folder of the running program's own install: the folder of its
// executable joined with the path from the install's bin folder to its data
// folder, which the build knows. So an install moved elsewhere as a whole
// still finds its files. Empty when that folder does not exist, as for a
// program in the build tree.
std::string installed_data_folder();
