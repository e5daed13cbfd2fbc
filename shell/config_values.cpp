// The plain values of the configuration file, at their defaults.
#include "shell/config_values.h"

config_values_record config_values = {640, 480, 0, 0, 1, 0, 0, 8, "rabbithill", {}};
