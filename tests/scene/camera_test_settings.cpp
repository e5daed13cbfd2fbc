// The view settings the camera pictures change, set from a file apart (the settings records and the race start
// cannot share one file).
#include "shell/settings.h"

void camera_test_first_person(double height, double angle) {
  first_person_height_setting.value = height;
  first_person_angle_setting.value = angle;
}
