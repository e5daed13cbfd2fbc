// Trackside cameras: fixed cameras beside the track that follow the viewed rider, and the "cameras" file.
#pragma once
#include <cstdint>
#include "platform/growable_array.h"

constexpr int32_t CAMERA_GATE_TABLE = 256;  // one entry per timing gate number

struct trackside_camera {
  float x, y, z;        // position; y is the ground height at x, z plus the height given in the file
  float yaw, pitch;     // 0 when read; the trackside view keeps the camera's aim here
  float yaw_rate, pitch_rate;
  float fov;            // field of view in degrees (default 90); replaced by the zoom while autofov_size > 0
  float autofov_size;   // size the automatic zoom keeps in view; 0: no automatic zoom
};

// The camera index covering each gate number, -1 for none (an index may be one past the last camera).
extern int32_t trackside_camera_of_gate[CAMERA_GATE_TABLE];

// Empties trackside_camera_list (creating it when the entry point has not) and reads the cameras of name.
void trackside_cameras_load(const char* name);

extern growable_array trackside_camera_list;  // of trackside_camera, for the whole run (created by its first user)
